#pragma once
// The chart side of the test broker: history requests 24 and 28 answered with bars of the scripted
// symbols (plain or compact bodies), and the chart subscription (message 10) recorded.
#include "connection/IPString.h"
#include "platform/Types.h"

#include <QList>
#include <QObject>

class TTestBroker;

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

    // Bars answered: this many, the last one starting at End (a period start), every Step apart.
    int Bars = 120;
    TDateTime End = 0; // 0: the current minute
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

    // The reply to one request: code, Int id, Byte market, String symbol, String period, body.
    TIPString Reply(const TRequest& request) const;
    // The saw-tooth bars of a symbol around its table price.
    static TBrokerBar ScriptedBar(Currency price, int index, Currency step);
    // A body from the format byte on.
    static AnsiString PlainBody(TDateTime start, TDateTime step, const QList<TBrokerBar>& bars);
    static AnsiString CompactBody(TDateTime start, TDateTime step, const QList<TBrokerBar>& bars, int digits);
};

// Finds the broker's history script (made by the default handlers).
TBrokerHistory* BrokerHistory(TTestBroker& broker);
void RegisterHistoryHandlers(TTestBroker& broker);
