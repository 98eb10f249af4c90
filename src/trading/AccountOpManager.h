#pragma once
// TAccountOpManager: the journal of the account's balance operations (closed trades, cancelled orders,
// option openings and closings, back-office bookings) as messages 82 and 83 report them, each kept once by
// its id, newest first, at most 399. Created once by the main window at start-up, reachable through the
// global `AccountOpManager`.
#include "connection/IPString.h"
#include "platform/SlotArray.h"
#include "platform/ChangeHooks.h"
#include "platform/Types.h"

#include <array>

class QFont;
class TTradingEnv;

enum TAccountOpType : unsigned char
{
    aoTradeClosed = 0,
    aoOrderCanceled = 2,
    aoOptionOpen = 3,
    aoOptionClose = 4,
    aoBackOffice01 = 5,
    aoBackOffice02 = 6,
};

struct TAccountOpBuf
{
    int Id = 0;
    Currency PrevBalance = 0;
    Currency Sum = 0;
    Currency PostBalance = 0;
    TDateTime Time = 0;
    unsigned char OpType = 0;
};

class TAccountOpManager
{
public:
    // 400 records of which the last served as the work record: the journal has always held 399.
    static constexpr int Capacity = 399;
    static constexpr int Columns = 5;

    TAccountOpManager();
    virtual ~TAccountOpManager();
    TAccountOpManager(const TAccountOpManager&) = delete;
    TAccountOpManager& operator=(const TAccountOpManager&) = delete;

    // Messages 82 and 83: ReadOps, then SortByTime, then the windows are told.
    void SyncOps(TIPString message);
    // Keeps the operations whose id is new; a known id keeps its stored values.
    void ReadOps(TIPString& body);
    // Newest first; operations of equal time keep their order.
    void SortByTime();
    // Five cells: balance before, sum, balance after, time, type text.
    TIPString GetGridRow(int index);
    static AnsiString TypeText(unsigned char type);
    void MeasureColumns(const QFont& font, int* widths);
    void MeasureRowHeight(const QFont& font, int& height);
    // Empties the journal (start of a login).
    void Clear();
    // The neighbours' seam; the running terminal's by default.
    void SetEnv(TTradingEnv* env);

    int LastIndex = -1;
    TSlotArray<TAccountOpBuf, Capacity> Items;

    // The windows' refresh hooks: told once after every message 82 or 83.
    TChangeHooks<> ChangeHooks;

private:
    TTradingEnv* FEnv;
};

extern TAccountOpManager* AccountOpManager;
