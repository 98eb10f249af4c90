/*
 * Builds the test broker's scripted market: symbol lists made once in function-local statics, the
 * per-market byte layouts that carry them, and a saw-tooth quote stream. AppendSymbolTables groups
 * records by market, and AppendRecord or AppendDerivative picks each record's field order. A feed
 * step builds one item per BrokerSymbols entry, keeps those inside trading time, moves the trading
 * side's fill prices to them, then sends the batch. The clock reads a file-level fixed time set by
 * SetBrokerTime, or real UTC time while that is 0.
 */
#include "testbroker/BrokerMarket.h"

#include "connection/MsgCodes.h"
#include "platform/DateTime.h"
#include "testbroker/BrokerOptions.h"
#include "testbroker/BrokerSessions.h"
#include "testbroker/BrokerTrading.h"
#include "testbroker/TestBroker.h"

#include <QDateTime>
#include <QTimer>

namespace {

// Derives every price from the bid and one step: bid 10850 with step 1 gives ask 10853, high
// 10870, low 10830 and previous close 10845. CFDs (market 2) run 9:30 to 16:00, the others 0:15 to
// 22:00.
TBrokerSymbol Symbol(unsigned char market, const char* name, unsigned char id, int digits, const char* fileName,
                     const char* description, Currency bid, Currency step)
{
    TBrokerSymbol s;
    s.Market = market;
    s.Name = name;
    s.Id = id;
    s.Digits = digits;
    s.FileName = fileName;
    s.Description = description;
    s.OpenTime = EncodeTime(market == 2 ? 9 : 0, market == 2 ? 30 : 15, 0);
    s.CloseTime = EncodeTime(market == 2 ? 16 : 22, 0, 0);
    s.Bid = bid;
    s.Ask = bid + 3 * step;
    s.High = bid + 20 * step;
    s.Low = bid - 20 * step;
    s.PrevClose = bid - 5 * step;
    s.DBCSymbol = AnsiString(name) + ".DBC";
    s.LastTime = EncodeDateTime(2026, 12, 11, 21, 59, 0);
    s.ExportParam1 = id * 10;
    s.ExportParam2 = digits;
    return s;
}

// CurrencyScale is divided by ten once per digit, so 2 digits give CurrencyScale / 100. The loop
// stops at 1, so more digits than the scale holds still give a step of 1, never 0.
Currency StepOf(int digits)
{
    Currency step = CurrencyScale;
    for (int i = 0; i < digits && step > 1; ++i)
        step /= 10;
    return step;
}

// A session left at its defaults goes out as all zeros.
void AppendSession(TIPString& m, const TBrokerTradingHours& s)
{
    m.AddByte(s.On ? 1 : 0);
    m.AddByte(s.FridayClose ? 1 : 0);
    m.AddByte(s.Kind);
    m.AddDateTime(s.From);
    m.AddDateTime(s.To);
    m.AddDateTime(s.FridayEnd);
}

// The head of a symbol's record in every market but the options: name, id, digits, candle file and chart flag.
void AppendIdentity(TIPString& m, const TBrokerSymbol& s)
{
    m.AddString(s.Name);
    m.AddByte(s.Id);
    m.AddInt(s.Digits);
    m.AddString(s.FileName);
    m.AddByte(s.HasChart ? 1 : 0);
}

// Markets 3 to 5. An option record has its own short layout: an int 0 for digits, two empty
// strings, and only the first session, without its on flag and with the Friday end before the
// Friday-close flag. Then come the prices, open interest, time and DBC symbol.
void AppendDerivative(TIPString& m, const TBrokerSymbol& s)
{
    if (s.Market == 5) {
        m.AddString(s.Name);
        m.AddByte(s.Id);
        m.AddInt(0);
        m.AddString("");
        m.AddString("");
        m.AddDateTime(s.Session1.From);
        m.AddDateTime(s.Session1.To);
        m.AddByte(s.Session1.Kind);
        m.AddDateTime(s.Session1.FridayEnd);
        m.AddByte(s.Session1.FridayClose ? 1 : 0);
        m.AddCurr(s.Last);
        m.AddCurr(s.PrevClose);
        m.AddCurr(s.High);
        m.AddCurr(s.Low);
        m.AddInt(s.OpenInterest);
        m.AddDateTime(s.LastTime);
        m.AddString(s.DBCSymbol);
        return;
    }
    AppendIdentity(m, s);
    m.AddString(s.Description);
    m.AddString(s.Exchange);
    AppendSession(m, s.Session1);
    AppendSession(m, s.Session2);
    m.AddCurr(s.Last);
    if (s.Market == 4) {
        m.AddCurr(s.Bid);
        m.AddCurr(s.Ask);
    }
    m.AddCurr(s.High);
    m.AddCurr(s.Low);
    m.AddCurr(s.PrevClose);
    m.AddString(s.DBCSymbol);
    m.AddDateTime(s.LastTime);
    m.AddInt(s.ExportParam1);
    m.AddInt(s.ExportParam2);
    if (s.Market == 3)
        m.AddInt(s.Sector);
}

// Markets 0 to 2 share one layout. A CFD's description follows the chart flag, while composite and
// FX symbols send it after the DBC symbol.
void AppendRecord(TIPString& m, const TBrokerSymbol& s)
{
    if (s.Market >= 3) {
        AppendDerivative(m, s);
        return;
    }
    AppendIdentity(m, s);
    if (s.Market == 2) // the CFD block carries the description right after the chart flag
        m.AddString(s.Description);
    m.AddDateTime(s.OpenTime);
    m.AddDateTime(s.CloseTime);
    m.AddCurr(s.Bid);
    m.AddCurr(s.Ask);
    m.AddCurr(s.High);
    m.AddCurr(s.Low);
    m.AddCurr(s.PrevClose);
    m.AddString(s.DBCSymbol);
    if (s.Market != 2)
        m.AddString(s.Description);
    m.AddDateTime(s.LastTime);
    m.AddInt(s.ExportParam1);
    m.AddInt(s.ExportParam2);
}

// A non-negative fridayH also sets a Friday close at that whole hour; the default -1 leaves the
// Friday fields off.
TBrokerTradingHours Session(int fromH, int fromM, int toH, int toM, unsigned char kind, int fridayH = -1)
{
    TBrokerTradingHours s;
    s.On = true;
    s.Kind = kind;
    s.From = EncodeTime(fromH, fromM, 0);
    s.To = EncodeTime(toH, toM, 0);
    if (fridayH >= 0) {
        s.FridayClose = true;
        s.FridayEnd = EncodeTime(fridayH, 0, 0);
    }
    return s;
}

// The last price stands in as the bid, so high, low and previous close center on it: ES0305 (last
// 60125000, step 2500) gets 60175000, 60075000 and 60112500. Only indices keep a bid and ask, one
// step either side.
TBrokerSymbol Derivative(unsigned char market, const char* name, unsigned char id, int digits, const char* code,
                         const char* description, const char* exchange, Currency last, Currency step)
{
    TBrokerSymbol s = Symbol(market, name, id, digits, code, description, last, step);
    s.Exchange = exchange;
    s.Last = last;
    s.Bid = market == 4 ? last - step : 0;
    s.Ask = market == 4 ? last + step : 0;
    return s;
}

// A symbol that trades around the clock from Sunday evening to Friday evening.
TBrokerSymbol AllDay(TBrokerSymbol s)
{
    s.OpenTime = EncodeTime(0, 0, 0);
    s.CloseTime = EncodeTime(23, 59, 0);
    return s;
}

} // namespace

const QList<TBrokerSymbol>& BrokerSymbols()
{
    // Every market has a symbol that trades around the clock, so that a chart moves at any hour of the
    // week; the others keep daily breaks.
    static const QList<TBrokerSymbol> symbols = {
        AllDay(Symbol(0, "EURUSDCMP", 1, 4, "EURUSDCMP", "Euro / US dollar, composite", 10850 * 1, 1)),
        Symbol(0, "GDUSDCMP", 2, 2, "GDUSDCMP", "Gold, composite", 20450000, 100),
        Symbol(1, "EURUSD", 1, 4, "EURUSD", "Euro / US dollar", 10852, 1),
        AllDay(Symbol(1, "USDJPY", 5, 2, "USDJPY", "US dollar / Japanese yen", 1512300, 100)),
        Symbol(1, "GDUSD", 7, 2, "GDUSD", "Gold", 20451000, 100),
        Symbol(2, "IBM", 3, 2, "IBM_US", "International Business Machines", 2251500, 100),
        AllDay(Symbol(2, "MSFT", 4, 2, "MSFT_US", "Microsoft", 4302500, 100)),
    };
    return symbols;
}

const QList<TBrokerSymbol>& BrokerDerivatives()
{
    static const QList<TBrokerSymbol> symbols = [] {
        TBrokerSymbol es = Derivative(3, "ES0305", 11, 2, "ES", "E-mini S&P 500 March", "CME", 60125000, 2500);
        es.Sector = 4;
        es.Session1 = Session(8, 30, 15, 15, 0, 14);
        es.Session2 = Session(15, 15, 8, 30, 1); // overnight: with the day session, around the clock
        es.HasOptions = true;
        es.OptionCount = 3;
        es.PointValue = 500000;
        TBrokerSymbol cl = Derivative(3, "CL0405", 12, 2, "CL", "Crude oil April", "NYMEX", 712500, 100);
        cl.Sector = 1;
        cl.Session1 = Session(9, 0, 14, 30, 0);
        cl.PointValue = 10000000;
        TBrokerSymbol gc = Derivative(3, "GC0605", 13, 1, "GC", "Gold June", "COMEX", 26505000, 1000);
        gc.Sector = 7;
        gc.Session1 = Session(8, 20, 13, 30, 0);
        gc.Session2 = Session(14, 0, 7, 0, 1);
        gc.TradeAllowed2 = false;
        TBrokerSymbol dj = Derivative(4, "DJI", 21, 2, "DJI", "Dow Jones Industrial Average", "NYSE", 438505000, 100);
        dj.Session1 = Session(9, 30, 16, 0, 0);
        TBrokerSymbol nq = Derivative(4, "COMPX", 22, 2, "COMPX", "Nasdaq Composite", "NASDAQ", 198201000, 100);
        nq.Session1 = Session(0, 0, 23, 59, 0); // around the clock
        QList<TBrokerSymbol> list = {es, cl, gc, dj, nq};
        const char* options[] = {"@ES0305C6000", "@ES0305P6000", "@ES0305C6100"};
        const Currency lasts[] = {1850000, 1320000, 1175000};
        for (int i = 0; i < 3; ++i) {
            // Options get ids 31 to 33, four digits, no candle file, description or exchange, and
            // open interest 1200, 1500 and 1800.
            TBrokerSymbol o = Derivative(5, options[i], static_cast<unsigned char>(31 + i), 4, "", "", "", lasts[i], 500);
            o.Session1 = Session(8, 30, 15, 15, 0, 14);
            o.OpenInterest = 1200 + 300 * i;
            list.append(o);
        }
        return list;
    }();
    return symbols;
}

const QList<TBrokerSymbol>& AllBrokerSymbols()
{
    static const QList<TBrokerSymbol> symbols = BrokerSymbols() + BrokerDerivatives();
    return symbols;
}

void AppendSymbolTables(TIPString& message, const QList<TBrokerSymbol>& symbols)
{
    // A market's symbols are counted first so that the count byte can precede its records, which
    // keep list order. A market with none is left out, header included.
    for (unsigned char market = 0; market < 6; ++market) {
        int count = 0;
        for (const auto& s : symbols)
            count += s.Market == market ? 1 : 0;
        if (count == 0)
            continue;
        message.AddByte(market);
        message.AddByte(static_cast<unsigned char>(count));
        for (const auto& s : symbols)
            if (s.Market == market)
                AppendRecord(message, s);
    }
}

TIPString LoginAcceptedMessage(const AnsiString& services, TDateTime serverTime, const QList<TBrokerSymbol>& symbols)
{
    TIPString m;
    m.AddByte(MsgLoginAccepted);
    m.AddString(services);
    m.AddDateTime(serverTime);
    AppendSymbolTables(m, symbols);
    return m;
}

TIPString SymbolTablesMessage(const QList<TBrokerSymbol>& symbols)
{
    TIPString m;
    m.AddByte(MsgSymbolTables);
    AppendSymbolTables(m, symbols);
    return m;
}

TIPString OptionSymbolsMessage(const QList<TBrokerSymbol>& symbols)
{
    QList<TBrokerSymbol> options;
    for (const auto& s : symbols)
        if (s.Market == 5)
            options.append(s);
    TIPString m;
    m.AddByte(MsgOptionSymbols);
    AppendSymbolTables(m, options);
    return m;
}

// The four messages run in parallel, so the n-th value in each belongs to the n-th future of the
// list. Each future adds one value to each message, except the session flags, which get two bytes,
// one per session.
QList<TIPString> FuturesAttributeMessages(const QList<TBrokerSymbol>& symbols)
{
    TIPString flags, counts, points, sessions;
    flags.AddByte(MsgOptionFlags);
    counts.AddByte(MsgOptionCounts);
    points.AddByte(MsgPointValues);
    sessions.AddByte(MsgSessionFlags);
    for (const auto& s : symbols) {
        if (s.Market != 3)
            continue;
        flags.AddByte(s.HasOptions ? 1 : 0);
        counts.AddInt(s.OptionCount);
        points.AddCurr(s.PointValue);
        sessions.AddByte(s.TradeAllowed1 ? 1 : 0);
        sessions.AddByte(s.TradeAllowed2 ? 1 : 0);
    }
    return {flags, counts, points, sessions};
}

void AppendQuoteItem(TIPString& m, const TBrokerQuote& q)
{
    m.AddByte(q.Market);
    m.AddByte(q.Id);
    m.AddCurr(q.Bid);
    m.AddCurr(q.TickHigh);
    m.AddCurr(q.TickLow);
    switch (q.Market) {
    case 3: break;
    case 4:
        m.AddCurr(q.IndexBid);
        m.AddCurr(q.Ask);
        break;
    case 5:
        m.AddCurr(q.PrevClose);
        m.AddInt(q.OpenInterest);
        m.AddDateTime(q.QuoteTime);
        break;
    // The spread is cast through signed char, so a spread of -2 goes out as the byte 254.
    default: m.AddByte(static_cast<unsigned char>(static_cast<signed char>(q.Spread)));
    }
}

TIPString QuoteBatchMessage(TDateTime time, const QList<TBrokerQuote>& quotes)
{
    TIPString m;
    m.AddByte(MsgQuoteBatch);
    m.AddDateTime(time);
    for (const auto& q : quotes)
        AppendQuoteItem(m, q);
    return m;
}

void FollowQuotes(TTestBroker& broker, const QList<TBrokerSymbol>& symbols, const QList<TBrokerQuote>& quotes)
{
    // A broker without a trading side has no fill prices to keep.
    TBrokerTrading* trading = TBrokerTrading::Of(broker);
    if (!trading)
        return;
    for (const TBrokerQuote& q : quotes)
        for (const TBrokerSymbol& s : symbols) {
            // Market and id must both match, since ids repeat across markets (EURUSDCMP and EURUSD
            // are both 1).
            if (s.Market != q.Market || s.Id != q.Id || s.Market == 3 || s.Market == 5)
                continue;
            // EURUSD (4 digits) with the scripted spread of 3 gets the bid plus 3 * StepOf(4).
            const Currency ask = s.Market == 4 ? q.Ask : q.Bid + q.Spread * StepOf(s.Digits);
            trading->SetPrice(s.Market, s.Name, s.Digits, q.Bid, ask);
        }
}

Currency QuotedPrice(const TBrokerSymbol& symbol)
{
    return symbol.Market >= 3 ? symbol.Last : symbol.Bid;
}

TBrokerQuote ScriptedQuote(const TBrokerSymbol& s, int point)
{
    const Currency unit = StepOf(s.Digits);
    TBrokerQuote q;
    q.Market = s.Market;
    q.Id = s.Id;
    // (point % 7) - 3 runs from -3 to +3: point 0 gives -3 steps, point 3 the table price, point 6
    // +3, and point 7 -3 again.
    q.Bid = QuotedPrice(s) + ((point % 7) - 3) * unit;
    q.TickHigh = q.Bid + 2 * unit;
    q.TickLow = q.Bid - 2 * unit;
    q.Spread = 3;
    q.IndexBid = q.Bid - unit;
    q.Ask = q.Bid + unit;
    if (s.Market == 5) {
        // An option item carries the day's high and low.
        q.TickHigh = s.High;
        q.TickLow = s.Low;
        q.PrevClose = s.PrevClose;
        q.OpenInterest = s.OpenInterest + point % 5;
        q.QuoteTime = s.LastTime;
    }
    return q;
}

QList<TBrokerQuote> ScriptedQuotes(int step)
{
    // Shifted per symbol, so that the symbols do not move together.
    QList<TBrokerQuote> quotes;
    // Symbol i at step n sits at point n + i. Items keep BrokerSymbols order, which Step relies on
    // to pair them with their symbols.
    int k = 0;
    for (const auto& s : BrokerSymbols())
        quotes.append(ScriptedQuote(s, step + k++));
    return quotes;
}

namespace {

TDateTime FixedBrokerTime = 0;

} // namespace

TDateTime BrokerTimeNow()
{
    if (FixedBrokerTime != 0)
        return FixedBrokerTime;
    // Milliseconds since the Unix epoch divided by milliseconds per day give days; adding 25569
    // shifts them into TDateTime's day numbering.
    return QDateTime::currentDateTimeUtc().toMSecsSinceEpoch() / 86400000.0 + 25569.0;
}

void SetBrokerTime(TDateTime time)
{
    FixedBrokerTime = time;
}

TBrokerQuoteFeed::TBrokerQuoteFeed(TTestBroker* broker) : QObject(broker), FBroker(broker), FTimer(new QTimer(this))
{
    connect(FTimer, &QTimer::timeout, this, [this] { Step(BrokerTimeNow()); });
}

void TBrokerQuoteFeed::Step(TDateTime time)
{
    // The step advances even when nothing is sent, so the saw-tooth keeps moving through closed
    // hours.
    const QList<TBrokerQuote> all = ScriptedQuotes(FStep);
    ++FStep;
    const QList<TBrokerHoliday>& holidays = BrokerOptions(*FBroker).Holidays;
    QList<TBrokerQuote> open;
    for (int i = 0; i < all.size() && i < BrokerSymbols().size(); ++i)
        if (BrokerSessionOpen(BrokerSymbols()[i], time, holidays))
            open.append(all[i]);
    if (open.isEmpty())
        return;
    // Fill prices move before the batch goes out, so they already match a quote by the time the
    // terminal sees it.
    FollowQuotes(*FBroker, BrokerSymbols(), open);
    FBroker->Send(QuoteBatchMessage(time, open));
}

void TBrokerQuoteFeed::Start(int intervalMs)
{
    FTimer->start(intervalMs);
}

void TBrokerQuoteFeed::Stop()
{
    FTimer->stop();
}
