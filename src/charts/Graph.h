#pragma once
// The series of every symbol of one chart window in one period, in the order of the window's symbols,
// with the history decoder and the update queue of that period.
#include "charts/ChartDataDecoder.h"
#include "charts/ChartFrame.h"

#include <memory>
#include <utility>
#include <vector>

struct TQuote;
class TIPString;

using TSeriesList = std::vector<std::pair<TCandles*, TChartInf*>>;

class TGraph
{
public:
    TGraph(const TChartEnv* env, TIntervType period, const std::vector<TChartInf>& symbols);
    ~TGraph();
    TGraph(const TGraph&) = delete;
    TGraph& operator=(const TGraph&) = delete;

    void AddSymbol(const TChartInf& symbol);
    void RemoveSymbol(unsigned char market, const AnsiString& symbol);
    void AlignSeries(int position); // 1-based
    void GetExtInfs(std::vector<TChartInf>& symbols);
    // False: the block did not connect to the cache; the series is empty and waits, request it anew.
    bool OnHistoryReply(TIntervType period, TIPString& reply, const TChartInf& header);
    // Empties the series and makes them wait, but those of symbols the session does not serve.
    void ClearSeries();
    // A series waiting for a symbol the session does not serve waits no more: it keeps the bars it has and
    // follows the first series' times. True when one stopped waiting.
    bool StopUnserved();
    // Each series of a market the charts may show waits for the server's bars from its last bar on, its
    // bars kept until they come; one too short to be worth it waits for the whole history. A symbol the
    // session does not serve keeps its bars and waits for nothing.
    void AskNewerBars();
    void GetSeries(TSeriesList& list);
    int GetBarCount() const;
    TCandles* GetCandles(unsigned char market, const AnsiString& symbol);
    TCandle GetLastCandle(unsigned char market, const AnsiString& symbol);
    void OnQuote(const TQuote& q);
    // The quotes of one batch, all of the batch time `time`: the period start is worked out once.
    void OnQuotes(const TCandleTime& time, const TQuote* const* quotes, std::size_t count);
    void OnCandle(unsigned char market, const AnsiString& symbol, const TCandle& c);
    void OpenBarsTo(const TCandleTime& t);
    // The break tables of every series again, after the symbol tables arrived with their session times.
    void LoadBreaks();
    TUpdateQueue& GetUpdates() { return Updates; }
    // The symbol of a queue entry; null when its series has been removed.
    TChartInf* FindInfo(std::uint64_t handle);

    TIntervType Period;
    std::vector<std::unique_ptr<TChartFrame>> Frames;
    TChartDataDecoder Decoder;
    TUpdateQueue Updates;

private:
    // Aligns every series after the first that waits for nothing; only those of symbols not served.
    void AlignOthers(bool unservedOnly);
    TChartFrame* Find(unsigned char market, const AnsiString& symbol) const;
    const TChartEnv* FEnv;
};
