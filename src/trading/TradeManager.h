#pragma once
// TTradeManager: the account's settled trades as message 58 reports them, at most 1,000, each known by its
// pair of numbers (Id, SubId). A trade received again replaces its record in place; a new one is appended;
// the server never shortens the list. The store sorts itself for the settled trades window, renders its
// rows, measures its columns and names the close reasons (the trade report uses them too). Created once by
// the main window at start-up, reachable through the global `TradeManager`.
#include "connection/IPString.h"
#include "platform/SlotArray.h"
#include "forms/FormSeams.h"
#include "platform/Types.h"

#include <array>

class QFont;
class TLanManager;
class TQuoteManager;
class TTradingEnv;

class TTradeManager : public TTradeSeam
{
public:
    static constexpr int Capacity = 1000;
    static constexpr int Columns = 14;

    // One settled trade, in the order of its wire record (message 58 and the trade report's reply).
    struct TTradeBuf
    {
        int Id = 0;
        int SubId = 0;
        unsigned char Market = 0;
        AnsiString Symbol;
        int Digits = 0;
        unsigned char Side = 0;
        bool Standard = false;
        int Lots = 0;
        Currency OpenPrice = 0;
        Currency ClosePrice = 0;
        TDateTime OpenTime = 0;
        TDateTime CloseTime = 0;
        unsigned char Reason = 0;
        Currency ProfitLoss = 0;
        Currency Commission = 0;
        Currency Swap = 0;
        int OpenOrder = 0;
        int CloseOrder = 0;
    };

    explicit TTradeManager(TQuoteManager* quoteManager = nullptr, TLanManager* lang = nullptr);
    ~TTradeManager() override;
    TTradeManager(const TTradeManager&) = delete;
    TTradeManager& operator=(const TTradeManager&) = delete;

    // Message 58: every record replaces the trade with its Id and SubId or is appended.
    void SyncTrades(TIPString body) override;
    // Reads one wire record; false (and nothing read into `trade`) when the body ends inside it.
    static bool ReadTrade(TIPString& body, TTradeBuf& trade);
    // Orders the list by a key of the settled trades grid: 2 x column + direction (1 descending).
    // Keys of other columns leave the order as it is; equal records keep their order.
    void Sort(unsigned char key);
    // The first key of a grid column (its ascending key); -1 for a column that does not sort.
    static int SortKeyOf(int column);
    // The fourteen cells of the settled trades grid.
    TIPString GetGridRow(int index);
    AnsiString ReasonText(unsigned char reason);
    AnsiString SideText(unsigned char side);
    AnsiString LotKindText(bool standard);
    void MeasureColumns(const QFont& font, int* widths);
    void MeasureRowHeight(const QFont& font, int& height);
    // Empties the list (start of a login).
    void Clear();
    // The neighbours' seam; the running terminal's by default.
    void SetEnv(TTradingEnv* env);
    TTradingEnv& Env() const { return *FEnv; }

    int LastIndex = -1;
    TSlotArray<TTradeBuf, Capacity> Items;
    TQuoteManager* QuoteManager = nullptr;
    TLanManager* LanManager = nullptr;

private:
    TTradingEnv* FEnv;
};

extern TTradeManager* TradeManager;
