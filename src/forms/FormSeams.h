#pragma once
// What the main window asks of the windows of each kind, and of the stores whose subsystems reach it
// through narrow calls. A window class derives from TChildForm and from the seam of its kind; the main
// window finds it by kind and talks to it through the seam. Tests record these calls with doubles.
#include "platform/Candle.h"
#include "connection/IPString.h"
#include "connection/MsgReceiver.h"
#include "platform/CandleTime.h"
#include "platform/QuoteBatch.h"
#include "platform/Quote.h"

#include <cstddef>
#include <utility>
#include <vector>

// wkChart (the chart window).
class TChartFormSeam
{
public:
    virtual ~TChartFormSeam() = default;
    virtual void OnQuote(const TQuote& quote) = 0;
    // The symbols whose quotes the chart takes, as (market, name), and a count that changes whenever they
    // change, so that the quote road files them again only then. False: the chart takes every quote.
    virtual bool QuotedSymbols(std::vector<std::pair<unsigned char, AnsiString>>&) const { return false; }
    virtual unsigned SymbolsRevision() const { return 0; }
    // One quote batch: its time as chart time, worked out once for every chart, and the quotes of the
    // batch that are of the chart's symbols (none at all: the batch time still opens the chart's bars).
    virtual void OnQuoteBatch(const TCandleTime&, const TQuote* const* quotes, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
            OnQuote(*quotes[i]);
    }
    // The id its history requests carry; distinct per window.
    virtual int RequestId() const = 0;
    virtual void OnHistoryReply(TIPString& msg, unsigned char code) = 0;
    virtual void OnCandleUpdate(unsigned char period, unsigned char market, const TCandle& candle,
                                const AnsiString& name) = 0;
    // Appends Byte market, Byte id of its symbols to the chart subscription while n < 254.
    virtual void CollectSymbols(TIPString& list, int& n) = 0;
    // (market, symbol id) of every symbol of the chart, in the chart's order.
    virtual std::vector<std::pair<unsigned char, int>> GetChartInfs() const = 0;
    virtual void DrawTradeItems() = 0;
    virtual void ReloadStudyDefaults() = 0;
    // The symbol tables arrived with the session times, or the holidays changed: the live bars take their
    // breaks anew.
    virtual void OnSymbolTables() {}
    // A new session is ready (after a reconnection, another login or the first one): the chart asks for
    // the bars it missed while no session was up.
    virtual void OnSessionReady() {}
    // The progress callback its history requests were queued with, removed when the window closes.
    virtual TProgressClosure HistoryCallback() = 0;
};

// wkQuoteTable .. wkQuoteTableLast (the quote table windows).
class TQuoteFormSeam
{
public:
    virtual ~TQuoteFormSeam() = default;
    // The quotes a quote batch updated.
    virtual void UpdateSymbols(const TQuoteBatch& batch) = 0;
    virtual void UpdateSymbol(unsigned char market, const AnsiString& name) = 0;
    // Clears the scratch and appends Byte market, Byte id for every row of its table.
    virtual void WriteSubscription(TIPString& scratch) = 0;
};

// wkOptionTable and wkActiveOptionTable.
class TOptionFormSeam
{
public:
    virtual ~TOptionFormSeam() = default;
    virtual AnsiString UnderlyingName() const = 0;
    virtual void FillGrid(int mode) = 0;
    virtual void LoadTable(TIPString msg) = 0;
};

// wkOpenPositions.
class TOpenPosFormSeam
{
public:
    virtual ~TOpenPosFormSeam() = default;
    // 0 all rows, 1 changed rows only.
    virtual void FillGrid(int mode) = 0;
    // Id of the position in the selected row, -1 when none.
    virtual int SelectedPositionId() const = 0;
};

// wkSetOrder (the order ticket): prepares a new ticket. Modes: 0 a blank ticket for the market; 1 symbol
// and price; 2 symbol, side and price (a quote table's bid or ask); 3 the closing order of a position.
// A price of 0 takes the symbol's current bid (side 1) or ask.
class TSetOrderFormSeam
{
public:
    virtual ~TSetOrderFormSeam() = default;
    virtual void SetupOrder(unsigned char mode, unsigned char market, const AnsiString& symbol, unsigned char side,
                            int lots, bool standard, int positionId, Currency price) = 0;
    // The stores listed anew: the positions (message 48), the orders (messages 40, 41).
    virtual void PositionsChanged() {}
    virtual void OrdersChanged() {}
    // The session's symbol tables were replaced.
    virtual void SymbolTablesReplaced() {}
};

// wkTradeReport.
class TTradeReportFormSeam
{
public:
    virtual ~TTradeReportFormSeam() = default;
    virtual void BuildReport(unsigned char code, TIPString msg) = 0;
};

// wkBrowser.
class TBrowserFormSeam
{
public:
    virtual ~TBrowserFormSeam() = default;
    virtual void NavigatePost(const AnsiString& address, const AnsiString& postData) = 0;
};

// The price alarms (message 88 and the local test of every quote).
class TAlarmSeam
{
public:
    virtual ~TAlarmSeam() = default;
    // True when the quote set off a local alarm.
    virtual bool CheckQuote(const TQuote& quote) = 0;
    // The last CheckQuote fired an alarm that had not fired before (the rest only fired again).
    virtual bool FiredAnew() const = 0;
    virtual void SyncAlarms(TIPString msg) = 0;
};

// The history manager window: replies 28 with request id 0.
class THistorySeam
{
public:
    virtual ~THistorySeam() = default;
    virtual void OnHistoryData(TIPString& msg) = 0;
};

// The trade list (message 58).
class TTradeSeam
{
public:
    virtual ~TTradeSeam() = default;
    virtual void SyncTrades(TIPString msg) = 0;
};
