#pragma once
// The market side of the test broker: a small scripted set of symbols of the six markets, their symbol
// tables as the login answer (message 1, after the services text and the server time), message 18 and,
// for options, message 19 carry them, the futures attributes (messages 43, 97, 98, 99), and their quotes
// as message 16 batches, step by step or on a timer.
#include "connection/IPString.h"
#include "platform/Types.h"

#include <QList>
#include <QObject>

class QTimer;
class TTestBroker;

// A trading session of a future, an index or (without its on flag) an option.
struct TBrokerTradingHours
{
    bool On = false;
    bool FridayClose = false;
    unsigned char Kind = 0;
    TDateTime From = 0;
    TDateTime To = 0;
    TDateTime FridayEnd = 0;
};

struct TBrokerSymbol
{
    unsigned char Market = 0; // 0 CMP, 1 FX, 2 CFD, 3 FUT, 4 INF, 5 OPT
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
    // Futures, indices and options.
    AnsiString Exchange;
    unsigned char Sector = 0;
    Currency Last = 0;
    TBrokerTradingHours Session1;
    TBrokerTradingHours Session2;
    int OpenInterest = 0;
    // Futures attributes of messages 43, 97, 98, 99.
    bool TradeAllowed1 = true;
    bool TradeAllowed2 = true;
    int OptionCount = 0;
    Currency PointValue = 0;
    bool HasOptions = false;
};

// One item of message 16 (and 17). Markets 0 to 2: bid, tick high, tick low, spread. Futures: Bid is the
// last price. Indices: Bid the last value, then IndexBid and Ask. Options: Bid the last price, TickHigh and
// TickLow the day's high and low, PrevClose, OpenInterest, QuoteTime.
struct TBrokerQuote
{
    unsigned char Market = 0;
    unsigned char Id = 0;
    Currency Bid = 0;
    Currency TickHigh = 0;
    Currency TickLow = 0;
    int Spread = 0; // minimal price steps, sent as a signed byte
    Currency IndexBid = 0;
    Currency Ask = 0;
    Currency PrevClose = 0;
    int OpenInterest = 0;
    TDateTime QuoteTime = 0;
};

// The scripted symbols: two composite, three FX and two CFD symbols.
const QList<TBrokerSymbol>& BrokerSymbols();
// Three futures, two indices and three options.
const QList<TBrokerSymbol>& BrokerDerivatives();
// Both lists: what the demo login serves.
const QList<TBrokerSymbol>& AllBrokerSymbols();

// [Byte market][Byte count][the market's records] for each of the markets 0 to 5 that the list holds.
void AppendSymbolTables(TIPString& message, const QList<TBrokerSymbol>& symbols);
// Message 1: Byte 1, String services, DateTime server time, then the symbol tables.
TIPString LoginAcceptedMessage(const AnsiString& services, TDateTime serverTime,
                               const QList<TBrokerSymbol>& symbols = BrokerSymbols());
// Message 18: Byte 18, then the symbol tables.
TIPString SymbolTablesMessage(const QList<TBrokerSymbol>& symbols = BrokerSymbols());
// Message 19: Byte 19, then the option block of the list.
TIPString OptionSymbolsMessage(const QList<TBrokerSymbol>& symbols = BrokerDerivatives());
// Messages 43, 97, 98 and 99 over the futures of the list, in table order.
QList<TIPString> FuturesAttributeMessages(const QList<TBrokerSymbol>& symbols = BrokerDerivatives());
// Message 16: Byte 16, DateTime batch time, then the items.
TIPString QuoteBatchMessage(TDateTime time, const QList<TBrokerQuote>& quotes);
// Keeps the broker's fill prices on the quotes it sends, so that a market order fills at the price the
// terminal shows: the bid, and the ask worked out as the terminal does (the bid and the spread's price steps;
// an index's own ask). Futures and options keep their table prices.
void FollowQuotes(TTestBroker& broker, const QList<TBrokerSymbol>& symbols, const QList<TBrokerQuote>& quotes);
// Step n of the scripted stream: one item per scripted symbol, the bid moving up and down around its
// table price.
QList<TBrokerQuote> ScriptedQuotes(int step);
// The price a symbol's quotes and history move around: the last price of futures, indices and options (a
// future's table bid is 0), the bid of the others.
Currency QuotedPrice(const TBrokerSymbol& symbol);
// One symbol's item at a point of the saw-tooth: the bid (or last) -3..+3 price steps around its table price,
// the tick high and low two steps off, a spread of three steps. Callers shift the point per symbol.
TBrokerQuote ScriptedQuote(const TBrokerSymbol& symbol, int point);
// The broker's clock: the current time as the server sends it (UTC), for the login, the history and the
// batches sent on a timer; a test may set it.
TDateTime BrokerTimeNow();
void SetBrokerTime(TDateTime time); // 0: the real clock again

// Streams the scripted quotes to the broker's current connection: one batch per Step(), or one per
// interval once started (for trying the terminal by hand; tests call Step()). A symbol's quotes go out only
// inside its trading time.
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
