#pragma once
// TOrdManager: the account's orders as the server reports them (messages 40, 41, 42): pending if-done
// orders, active orders and the statistic of final states. Created once by the main window at start-up,
// reachable through the global `OrdManager`.
#include "connection/IPString.h"
#include "platform/SlotArray.h"
#include "platform/ChangeHooks.h"
#include "platform/Types.h"

#include <array>
#include <functional>
#include <vector>

class QFont;
class TQuoteManager;
class TLanManager;
class TTradingEnv;

enum TOrderType : unsigned char
{
    otMarket = 0,
    otLimit = 1,
    otStop = 2,
    otOCO = 3,
    otTrailing = 4,
};

enum TOrderSide : unsigned char
{
    sdBuy = 0,
    sdSell = 1,
};

enum TOrderStatus : unsigned char
{
    osSend = 0,
    osProcess = 1,
    osActive = 10,
    osDeleting = 12,
    osWaiting = 13,
    osExecuted = 20,
    osDeleted = 25,
    osRefused = 26,
    osSplitted = 27,
};

// One order record (one leg of an OCO order). Its key is (Id, RightLeg).
struct TOrder
{
    int Id = 0;
    int ParentId = 0;
    int PositionId = 0;
    bool IfDone = false;
    bool ParentRightLeg = false;
    bool Standard = false;
    unsigned char Type = 0;
    unsigned char Market = 0;
    int Digits = 0;
    AnsiString Symbol;
    int Lots = 0;
    unsigned char Side = 0;
    Currency Price = 0;
    unsigned char Status = 0;
    Currency ExecPrice = 0;
    TDateTime ActiveTime = 0;
    TDateTime FinalTime = 0;
    AnsiString Comment;
    bool RightLeg = false;
};

class TOrdManager
{
public:
    static constexpr int IfDoneCapacity = 100;
    static constexpr int ActiveCapacity = 100;
    static constexpr int StatCapacity = 1000;

    // The order entry window's report callback: (status, text, order id).
    using TReplyHandler = std::function<void(unsigned char status, const AnsiString& text, int id)>;

    explicit TOrdManager(TQuoteManager* quoteManager = nullptr, TLanManager* lang = nullptr);
    ~TOrdManager();
    TOrdManager(const TOrdManager&) = delete;
    TOrdManager& operator=(const TOrdManager&) = delete;

    // Message 40: merge the records into the lists.
    void SyncOrders(TIPString body);
    // Message 41: the complete lists.
    void OnActiveOrders(TIPString body);
    // Message 42: final states added to the statistic.
    void OnOrderStatistic(TIPString body);
    // Reads one wire record; false (and nothing changed) when the body ends inside the record.
    bool ReadOrder(TIPString* body, TOrder* order);
    void SetActiveStatus(int id, unsigned char status);
    // Empties the three lists (start of a login).
    void Clear();

    void TypeText(unsigned char code, AnsiString* text);
    void SideText(unsigned char code, AnsiString* text);
    void StatusText(unsigned char code, AnsiString* text);
    void LotKindText(bool standard, AnsiString* text);

    void GetActiveRow(int index, TIPString* row);
    void GetIfDoneRow(int index, TIPString* row);
    void GetStatRow(int index, TIPString* row);
    void GetColumnWidths(const QFont& font, int* widths);
    void GetRowHeight(const QFont& font, int* height);
    void SortStatistic(unsigned char key);
    void GetChartOrderMarks(unsigned char market, const AnsiString& symbol, TIPString* marks);

    // Two records of one order: their prices' first six printed characters are equal.
    static bool SamePrice(const TOrder& a, const TOrder& b);

    // The windows' refresh hooks: told once after the store took a message, with its code (40, 41 or 42).
    TChangeHooks<int> ChangeHooks;
    // The neighbours' seam; the running terminal's by default.
    void SetEnv(TTradingEnv* env);

    TLanManager* Lang = nullptr;
    AnsiString LastComment;
    int IfDoneLast = -1;
    TSlotArray<TOrder, IfDoneCapacity> IfDoneOrders;
    int ActiveLast = -1;
    TSlotArray<TOrder, ActiveCapacity> ActiveOrders;
    int StatLast = -1;
    TSlotArray<TOrder, StatCapacity> StatOrders;
    TQuoteManager* QuoteManager = nullptr;
    int WatchedId = 0;
    // While WatchedId is 0, the first new record that passes it becomes the followed one (none: any).
    std::function<bool(const TOrder&)> WatchMatch;
    // Set for a change of order WatchedId: the first new record that passes WatchMatch, under that id or a
    // new one, becomes the followed one.
    bool WatchReplacement = false;
    TReplyHandler ReplyHandler;

private:
    void AddToStatistic(const TOrder& order);
    void NotifyOrder(const TOrder& order);
    void PlayFillSound(const TOrder& order);
    void RemoveIfDone(int id);
    void CellTexts(const TOrder& order, TIPString* row);
    void Merge(TIPString& body);
    AnsiString PriceText(const TOrder& order, Currency price) const;

    TTradingEnv* Env;
};

extern TOrdManager* OrdManager;
