#pragma once
// TPosManager: the account's open positions and figures as the server last reported them (message 48),
// revalued after every quote. Created once by the main window at start-up, reachable through the global
// `PosManager`.
#include "connection/IPString.h"
#include "platform/SlotArray.h"
#include "platform/ChangeHooks.h"
#include "platform/Types.h"

#include <array>
#include <bitset>
#include <functional>
#include <vector>

class QFont;
struct TQuote;
class TQuoteBatch;
class TQuoteManager;
class TTradingEnv;

class TPosManager
{
public:
    static constexpr int Capacity = 200;
    static_assert(Capacity <= 256, "the quote index holds positions as bytes");

    // What a revaluation reads and writes comes first, in the first three cache lines of the record.
    struct alignas(64) TPosBuf
    {
        unsigned char Market = 0;
        unsigned char Side = 0;
        unsigned char ConvKind = 0;
        bool ConvUseBid = false;
        // The conversion symbol begins with "USD": the profit is divided by its rate.
        bool ConvPerUsd = false;
        bool Standard = false;
        bool Changed = false;
        bool Valued = false;
        int Digits = 0;
        int Lots = 0;
        // Where the symbol and the conversion symbol stand in their tables, and the prices and server day
        // the position was last valued at: a quote that changes none of them leaves it as it is.
        int Slot = -1;
        int ConvSlot = -1;
        Currency OpenPrice = 0;
        Currency ClosePrice = 0;
        Currency PointValue = 0;
        Currency SwapRate = 0;
        Currency CommissionRate = 0;
        Currency Swap = 0;
        Currency Commission = 0;
        Currency Points = 0;
        Currency Profit = 0;
        Currency Total = 0;
        TDateTime OpenTime = 0;
        Currency ValuedConvBid = 0;
        Currency ValuedConvAsk = 0;
        qint64 ValuedDay = 0;
        int Id = 0;
        int SubId = 0;
        AnsiString Symbol;
        int Margin = 0;
        AnsiString ConvSymbol;
        // The record keys of the symbol and of the conversion symbol (TTradingEnv::RecordKey), to find the
        // positions a batch quotes, and the slots they were looked up at: looked up again when a slot moves.
        int SymbolRecord = -1;
        int ConvRecord = -1;
        int RecordSlot = -1;
        int ConvRecordSlot = -1;
    };

    explicit TPosManager(TQuoteManager* quoteManager = nullptr);
    ~TPosManager();
    TPosManager(const TPosManager&) = delete;
    TPosManager& operator=(const TPosManager&) = delete;

    // Message 48: the figures and the complete list of positions.
    void SyncPositions(TIPString body);
    // After a quote batch that updated symbols: the positions whose prices or server day moved are revalued,
    // then the totals and the order; the windows are told once.
    void OnQuotes();
    // The same after the batch of these quotes: while the environment can tell that no price changed
    // otherwise since the last valuation, only the positions of the quoted symbols are looked at.
    void OnQuotes(const TQuoteBatch& batch);
    void Recalc();
    void UpdateClosePrices();
    void CalcProfit();
    void CalcTotals();
    void SortByOpenTime();
    // Empties the list (start of a login).
    void Clear();
    // The five account figures to zero (disconnect); the positions stay.
    void ClearFigures();

    TIPString GetGridRow(int index);
    TIPString GetChartPositionMarks(unsigned char market, const AnsiString& symbol);
    void MeasureColumns(const QFont& font, int* widths);
    void MeasureRowHeight(const QFont& font, int& height);

    // The windows' refresh hooks: 0 after message 48 (refill every row), 1 after quotes (changed rows).
    TChangeHooks<int> ChangeHooks;
    // The neighbours' seam; the running terminal's by default.
    void SetEnv(TTradingEnv* env);

    TQuoteManager* QuoteManager = nullptr;
    Currency Balance = 0;
    int UsedMargin = 0;
    Currency FreeMargin = 0;
    Currency ProfitLoss = 0;
    Currency Equity = 0;
    int LastIndex = -1;
    TSlotArray<TPosBuf, Capacity> Items;

private:
    bool ReadPosition(TIPString& body, TPosBuf& pos);
    void CalcPosition(TPosBuf& pos, TDateTime serverTime, Currency convBid, Currency convAsk);
    // Bid and ask of a symbol, through the slot kept for it while it still holds the symbol.
    void PricesOf(unsigned char market, const AnsiString& symbol, int& slot, Currency& bid, Currency& ask);
    // Close price and conversion prices of a position as the tables have them now.
    void CurrentPrices(TPosBuf& p, Currency& close, Currency& convBid, Currency& convAsk);
    // Revalues a position unless its prices and the server day are those it was last valued at.
    void Revalue(TPosBuf& p, TDateTime serverTime, qint64 day);
    // The sum of the totals, and the ProfitLoss, FreeMargin and Equity that follow from it.
    void SetTotals(__int128 sum);
    // After every position was valued in its place: the record keys and the index of the quoted positions.
    void KeepQuoteKeys(qint64 day);
    // Revalues the positions whose records or conversion records the batch quoted, each once, and those
    // whose records the environment cannot tell; answers the change of the sum of the totals.
    __int128 RevalueQuoted(const TQuoteBatch& batch, TDateTime serverTime, qint64 day);
    // Per record key, the positions of that symbol or conversion symbol: FByRecord[FRecordFirst[key]] up to
    // the next key's first; good while FIndexValid: every position valued on FIndexDay, the list and its
    // order unchanged since. FEveryBatch: the positions whose records are unknown.
    std::vector<int> FRecordFirst;
    std::vector<unsigned char> FByRecord;
    std::vector<unsigned char> FEveryBatch;
    std::bitset<Capacity> FTouched;
    bool FIndexValid = false;
    qint64 FIndexDay = 0;
    int FIndexCount = 0;
    __int128 FTotalSum = 0;
    // The price counters of the environment after the last valuation; unknown until then.
    bool FCounted = false;
    qint64 FQuoteItems = 0;
    qint64 FOtherChanges = 0;

    TTradingEnv* Env;
};

extern TPosManager* PosManager;
