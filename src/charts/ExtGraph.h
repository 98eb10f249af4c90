#pragma once
// The chart data of one chart window: its symbols (at most four), its current period, one TGraph per
// period shown so far, and the visible range of bars (TGraphWin).
#include "charts/Graph.h"

#include <map>
#include <memory>
#include <vector>

using TGraphMap = std::map<TIntervType, std::unique_ptr<TGraph>>;

// Which bars of the current period the chart control shows, and the scroll and zoom arithmetic.
class TGraphWin
{
public:
    TGraphWin(TGraphMap* graphs, TIntervType* period) : FGraphs(graphs), FPeriod(period) {}
    virtual ~TGraphWin() = default;

    int GetBarCount() const;
    int GetFirst() const { return First; }
    int GetEnd() const { return First + Count; }
    int GetCount() const { return Count; }
    bool IsAtEnd() const { return GetBarCount() - Count == First; }

    void SetCount(int n);
    void IncCount();
    void DecCount();
    void ScrollToEnd();
    void Scroll(unsigned char command);
    int GetScrollMax() const;
    int GetScrollPos() const;
    void SetScrollPos(int position);
    int GetMaxCount() const;
    void Resize(int width, bool force);
    void SaveView();
    void RestoreView();
    void SetRange(int first, int last)
    {
        First = first;
        Count = last - first;
    }
    void AssignCount(int n) { Count = n; }

    // The zoom step in bars ([Settings] ChartWinCountInc); a step below 1 is taken as 1.
    void SetZoomStep(int step) { FZoomStep = step; }
    int ZoomStep() const { return FZoomStep < 1 ? 1 : FZoomStep; }

    int First = 0;
    int Count = 60;
    bool ViewSaved = false;
    int SavedFirst = 0;
    int SavedCount = 0;
    int LastWidth = 0;

private:
    int ZoomAmount() const;

    TGraphMap* FGraphs;
    TIntervType* FPeriod;
    int FZoomStep = 20;
};

class TExtGraph : public TGraphWin
{
public:
    explicit TExtGraph(const TChartEnv& env);
    ~TExtGraph() override;
    TExtGraph(const TExtGraph&) = delete;
    TExtGraph& operator=(const TExtGraph&) = delete;

    void AddSymbol(const TChartInf& symbol);
    void RemoveSymbol(unsigned char market, const AnsiString& symbol);
    void RemoveAllSymbols();
    void SelectPeriod(TIntervType period);
    const std::vector<TChartInf>& GetSymbols() const { return Symbols; }
    // Counts the changes of the symbol list.
    unsigned SymbolsRevision() const { return FSymbolsRevision; }
    // Counts the changes that can leave a series' last bar behind the time: symbols, period, history.
    unsigned SeriesRevision() const { return FSeriesRevision; }
    int GetSymbolCount() const { return static_cast<int>(Symbols.size()); }
    TIntervType GetPeriod() const { return Period; }
    AnsiString GetSymbolsText() const;
    bool IsComplete() const;

    bool OnHistoryReply(TIntervType period, TIPString& reply, const TChartInf& header);
    void OnCandle(TIntervType period, unsigned char market, const TCandle& candle, const AnsiString& symbol);
    void OnQuote(const TQuote& q);
    void OnQuotes(const TCandleTime& time, const TQuote* const* quotes, std::size_t count);
    void OnMinute(const TCandleTime& t);
    void ClearSeries();
    // The current period's series of symbols the session does not serve wait no more (TGraph::StopUnserved).
    bool StopUnserved();
    // Whether the session serves none of the symbol's bars or quotes (TChartEnv::IsUnserved).
    bool IsUnserved(const TChartInf& symbol) const { return FEnv.IsUnserved(symbol.Market, symbol.Symbol); }
    // Every period's series wait for the server's bars after their last one (TGraph::AskNewerBars).
    void AskNewerBars();
    void GetSeries(TSeriesList& list);
    TCandles* GetCandles(unsigned char market, const AnsiString& symbol);
    TCandle GetLastCandle(unsigned char market, const AnsiString& symbol);
    // The current period's queue; an entry's symbol is found with FindInfo.
    TUpdateQueue* GetUpdates();
    void ClearUpdates();
    // The symbol of a queue entry of the current period; null when its series is gone (skip the entry).
    TChartInf* FindInfo(std::uint64_t handle);
    TGraph* CurrentGraph() const;

    TIntervType Period = itM1;
    std::vector<TChartInf> Symbols;
    TGraphMap Graphs;

private:
    TChartEnv FEnv;
    unsigned FSymbolsRevision = 0;
    unsigned FSeriesRevision = 0;
};
