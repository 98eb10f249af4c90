#pragma once
// The chart side of the test broker: history requests 24 and 28 answered with bars of the scripted
// symbols (plain or compact bodies) over each symbol's trading time, a symbol it does not list with an
// empty reply, and the chart subscription (message 10) recorded.
#include "connection/IPString.h"
#include "platform/BreakTime.h"
#include "platform/Types.h"

#include <QList>
#include <QObject>

class TTestBroker;
struct TBrokerHoliday;

struct TBrokerBar
{
    Currency Open = 0, High = 0, Low = 0, Close = 0;
    int Volume = 0;
};

class TBrokerHistory : public QObject
{
    Q_OBJECT

public:
    explicit TBrokerHistory(TTestBroker* broker);

    // Bars answered: this many, every period of the symbol's trading time up to the one of End (the last
    // trading period at or before it); the days of a month chart.
    int Bars = 120;
    TDateTime End = 0; // 0: the broker's clock
    // The holidays whose records are flat (the broker's list).
    const QList<TBrokerHoliday>* Holidays = nullptr;
    bool Compact = false;
    // When set, every reply carries this body (from the format byte on) instead: malformed replies.
    AnsiString BodyOverride;

    struct TRequest
    {
        unsigned char Code = 0;
        AnsiString Login;
        unsigned char Market = 0;
        AnsiString Symbol;
        AnsiString FileName;
        AnsiString Period;
        int Id = 0;
        int Count = 0;
        TDateTime From = 0;
    };
    QList<TRequest> Requests;

    // One record of a reply: the time the terminal starts from for it, and the bar time it gives it.
    struct TSlot
    {
        TCandleTime Start;
        TCandleTime Time;
    };
    // The last `bars` trading periods up to `last` (from `from` on, when not 0) as the terminal numbers them.
    static QList<TSlot> TradingSlots(const TBreakTimeInf& breaks, int period, TDateTime last, int bars, TDateTime from);
    // The reply to one request: code, Int id, Byte market, String symbol, String period, body.
    TIPString Reply(const TRequest& request) const;
    // The saw-tooth bars of a symbol around a price (the one its quotes move around, `QuotedPrice`).
    static TBrokerBar ScriptedBar(Currency price, int index, Currency step);
    // The volume of bar `index`: 10 to 49, a minute's; a reply's bar holds that for each minute it spans.
    static int ScriptedVolume(int index);
    // A body from the format byte on.
    static AnsiString PlainBody(TDateTime start, TDateTime step, const QList<TBrokerBar>& bars);
    static AnsiString CompactBody(TDateTime start, TDateTime step, const QList<TBrokerBar>& bars, int digits);
};

// Finds the broker's history script (made by the default handlers).
TBrokerHistory* BrokerHistory(TTestBroker& broker);
void RegisterHistoryHandlers(TTestBroker& broker);
