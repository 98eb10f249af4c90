#pragma once
// The market side of the test broker: a small scripted set of composite, FX and CFD symbols, their symbol
// tables as the login answer (message 1, after the services text and the server time) and message 18
// carry them, and their quotes as message 16 batches, step by step or on a timer.
#include "connection/IPString.h"
#include "platform/Types.h"

#include <QList>
#include <QObject>

class QTimer;
class TTestBroker;

struct TBrokerSymbol
{
    unsigned char Market = 0; // 0 CMP, 1 FX, 2 CFD
    AnsiString Name;
    unsigned char Id = 0;
    int Digits = 0;
    AnsiString FileName;
    bool HasChart = true;
    AnsiString Description;
    TDateTime OpenTime = 0;
    TDateTime CloseTime = 0;
    Currency Bid = 0;
    Currency Ask = 0;
    Currency High = 0;
    Currency Low = 0;
    Currency PrevClose = 0;
    AnsiString DBCSymbol;
    TDateTime LastTime = 0;
    int ExportParam1 = 0;
    int ExportParam2 = 0;
};

// One item of message 16 for markets 0 to 2.
struct TBrokerQuote
{
    unsigned char Market = 0;
    unsigned char Id = 0;
    Currency Bid = 0;
    Currency TickHigh = 0;
    Currency TickLow = 0;
    int Spread = 0; // minimal price steps, sent as a signed byte
};

// The scripted symbols: two composite, three FX and two CFD symbols.
const QList<TBrokerSymbol>& BrokerSymbols();

// [Byte market][Byte count][the market's records] for each of the markets 0, 1, 2 that the list holds.
void AppendSymbolTables(TIPString& message, const QList<TBrokerSymbol>& symbols);
// Message 1: Byte 1, String services, DateTime server time, then the symbol tables.
TIPString LoginAcceptedMessage(const AnsiString& services, TDateTime serverTime,
                               const QList<TBrokerSymbol>& symbols = BrokerSymbols());
// Message 18: Byte 18, then the symbol tables.
TIPString SymbolTablesMessage(const QList<TBrokerSymbol>& symbols = BrokerSymbols());
// Message 16: Byte 16, DateTime batch time, then the items.
TIPString QuoteBatchMessage(TDateTime time, const QList<TBrokerQuote>& quotes);
// Step n of the scripted stream: one item per scripted symbol, the bid moving up and down around its
// table price.
QList<TBrokerQuote> ScriptedQuotes(int step);
// One symbol's item at a point of the saw-tooth: the bid -3..+3 price steps around its table price, the
// tick high and low two steps off, a spread of three steps. Callers shift the point per symbol.
TBrokerQuote ScriptedQuote(const TBrokerSymbol& symbol, int point);
// The current time as the server sends it (UTC), for the batches sent on a timer.
TDateTime BrokerTimeNow();

// Streams the scripted quotes to the broker's current connection: one batch per Step(), or one per
// interval once started (for trying the terminal by hand; tests call Step()).
class TBrokerQuoteFeed : public QObject
{
    Q_OBJECT

public:
    explicit TBrokerQuoteFeed(TTestBroker* broker);
    // Sends step n at the given server time and moves on to the next step.
    void Step(TDateTime time);
    void Start(int intervalMs);
    void Stop();
    int NextStep() const { return FStep; }

private:
    TTestBroker* FBroker;
    QTimer* FTimer;
    int FStep = 0;
};
