#pragma once
// THistoryManager: the history subscription (up to 100 symbols and the M1, M5 and D1 switches, kept in
// "hister.dat"), the freshness of each pair's candle file, the download chain that fetches the pairs one
// request at a time, and the export cursor that hands the candle files to the outside charting program.
// Created once by the main window at start-up, reachable through the global `HistoryManager`.
#include "charts/ChartEnv.h"
#include "connection/MsgReceiver.h"
#include "platform/Candle.h"

#include <QString>
#include <QTimer>
#include <array>
#include <functional>

class TQuoteManager;

// What the history needs of the main window.
struct THistoryEnv
{
    TChartEnv Chart;                         // home folder, clock, break tables, system log
    std::function<AnsiString()> UserName;    // the login
    std::function<bool()> HistoryService;    // service History granted: the whole subscription is used
    std::function<TDateTime()> ServerTime;   // the server clock; 0 before the first one arrived
    std::function<void(const AnsiString&)> WindowLog; // a line of the history manager window's log
    std::function<void()> ChainChanged;      // a download chain started, advanced or ended
    std::function<bool()> CanRequest;        // online: a request can reach the server
};

class THistoryManager
{
public:
    static constexpr int MaxSymbols = 100;
    static constexpr int PeriodCount = 3;
    // Without the History service only the first four subscribed symbols are fetched or exported.
    static constexpr int MiniSymbolLimit = 3;

    struct TSymb
    {
        unsigned char Market = 0;
        AnsiString Symbol;
        std::array<bool, PeriodCount> Ready {};
        // The saved-at time of each candle file's head (0: no file), so that freshness is judged again
        // without reading every file.
        std::array<TDateTime, PeriodCount> SavedAt {};
    };

    THistoryManager(TQuoteManager* quoteManager, TMsgReceiver* msgReceiver, THistoryEnv env);
    ~THistoryManager();
    THistoryManager(const THistoryManager&) = delete;
    THistoryManager& operator=(const THistoryManager&) = delete;

    void LoadSubscription();
    bool SaveSubscription();
    bool IsSubscribed(unsigned char market, const AnsiString& symbol) const;
    void Clear();
    void Add(unsigned char market, const AnsiString& symbol);
    static AnsiString MarketPrefix(unsigned char market);
    static int PeriodSlot(TIntervType period);
    static int ExportPeriodCode(int periodIndex);
    static TIntervType PeriodOfSlot(int periodIndex);
    bool UseOf(int periodIndex) const;

    // The candle file was written at the local time savedAt; it is measured against the local clock (the
    // server clock runs in another zone), and nothing is fresh before the first server clock.
    bool IsFileFresh(TIntervType period, TDateTime savedAt) const;
    void CheckReady();
    // The candle file of a pair; empty when the quote manager does not list the symbol or its file name is
    // not one plain folder name.
    QString CandleFilePath(unsigned char market, const AnsiString& symbol, int periodIndex) const;

    // The download chain. StartUpdate is refused (false, nothing sent) while a chain runs; otherwise it
    // restarts the cursor at the first pair. True when a request was sent.
    bool StartUpdate(int candleCount);
    bool RequestNext();
    // A chain runs while its request waits in the queue; a dropped or timed-out request ends it.
    bool IsRunning() const;
    // The end of the connection empties the queue: the chain's request gets no reply, and the chain ends
    // as if none had come, so that no reply of a later connection goes on with it.
    void ConnectionEnded();
    // The chain stopped because the request queue was full: it did not finish.
    bool WasRefused() const { return FRefused; }
    // A reply 28 with request id 0, positioned after the id. Only the reply to the request under way is
    // taken: it is merged into the pair's candle file, logged, and the next pair is asked for. False when
    // the reply was not the one awaited.
    bool OnHistoryData(TIPString& body);

    // The export cursor: false and the pair's results when one was found, true at the end.
    bool FirstExport(QString& path, unsigned char& market, int& periodCode, AnsiString& exportName,
                     AnsiString& symbol);
    bool NextExport(QString& path, unsigned char& market, int& periodCode, AnsiString& exportName,
                    AnsiString& symbol);

    TQuoteManager* QuoteManager;
    TMsgReceiver* MsgReceiver;
    int CandleCount = 1000;
    int LastIndex = -1;
    std::array<TSymb, MaxSymbols> Symbs;
    bool UseM1 = true;
    bool UseM5 = true;
    bool UseD1 = true;
    int ExportSymb = 0;
    int ExportPeriod = 0;
    int UpdateSymb = 0;
    int UpdatePeriod = 0;
    bool Reload = false;
    int SymbLimit = -1;

    const THistoryEnv& Env() const { return FEnv; }
    // The log line of a finished download.
    AnsiString FinishLine() const { return TimeText() + ": Update is finised\r\n"; }

private:
    // The pair whose reply the chain waits for.
    struct TPending
    {
        unsigned char Market = 0;
        AnsiString Symbol;
        int PeriodIndex = 0;
        TDateTime From = 0;
    };

    QString SubscriptionPath() const;
    int ComputeSymbLimit() const;
    TDateTime Now() const;
    // Saved-at time and last bar time of a candle file; false when missing, empty or cut.
    bool ReadFileHead(const QString& path, TDateTime& savedAt) const;
    bool PairInfo(unsigned char market, const AnsiString& symbol, TChartInf& info) const;
    // The bars of a pair's candle file; false when it is missing or holds none.
    bool LoadCandles(const TPending& pair, TCandles& bars) const;
    void ReadSavedAt(TSymb& entry, int period) const;
    void JudgeReady();
    bool SendRequest(const TSymb& entry, int periodIndex, TDateTime from);
    void Log(const AnsiString& text) const;
    AnsiString TimeText() const;
    void OnRequestProgress(int done, int total);
    // The request under way was answered, and no reply 28 for it went on with the chain: the server sent
    // nothing for the pair (a symbol it does not list answers with an empty reply).
    void CheckAnswered();
    AnsiString NoBarsLine() const;
    void EndChain(const AnsiString& line);
    void NotifyChain() const;

    THistoryEnv FEnv;
    bool FRunning = false;
    bool FRefused = false; // the last request found the queue full
    TPending FPending;
    TProgressClosure FProgress;
    // Requests sent, and the one whose last part was seen when the check was armed.
    unsigned FRequestSerial = 0;
    unsigned FAnsweredSerial = 0;
    // Armed by each part of the chain's reply; runs once the reply's messages have been dispatched.
    QTimer FAnswerCheck;
};

extern THistoryManager* HistoryManager;
