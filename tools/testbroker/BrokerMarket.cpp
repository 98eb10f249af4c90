#include "testbroker/BrokerMarket.h"

#include "connection/MsgCodes.h"
#include "platform/DateTime.h"
#include "testbroker/TestBroker.h"

#include <QDateTime>
#include <QTimer>

namespace {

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

Currency StepOf(int digits)
{
    Currency step = CurrencyScale;
    for (int i = 0; i < digits && step > 1; ++i)
        step /= 10;
    return step;
}

void AppendRecord(TIPString& m, const TBrokerSymbol& s)
{
    m.AddString(s.Name);
    m.AddByte(s.Id);
    m.AddInt(s.Digits);
    m.AddString(s.FileName);
    m.AddByte(s.HasChart ? 1 : 0);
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

} // namespace

const QList<TBrokerSymbol>& BrokerSymbols()
{
    static const QList<TBrokerSymbol> symbols = {
        Symbol(0, "EURUSDCMP", 1, 4, "EURUSDCMP", "Euro / US dollar, composite", 10850 * 1, 1),
        Symbol(0, "GDUSDCMP", 2, 2, "GDUSDCMP", "Gold, composite", 20450000, 100),
        Symbol(1, "EURUSD", 1, 4, "EURUSD", "Euro / US dollar", 10852, 1),
        Symbol(1, "USDJPY", 5, 2, "USDJPY", "US dollar / Japanese yen", 1512300, 100),
        Symbol(1, "GDUSD", 7, 2, "GDUSD", "Gold", 20451000, 100),
        Symbol(2, "IBM", 3, 2, "IBM_US", "International Business Machines", 2251500, 100),
        Symbol(2, "MSFT", 4, 2, "MSFT_US", "Microsoft", 4302500, 100),
    };
    return symbols;
}

void AppendSymbolTables(TIPString& message, const QList<TBrokerSymbol>& symbols)
{
    for (unsigned char market = 0; market <= 2; ++market) {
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

TIPString QuoteBatchMessage(TDateTime time, const QList<TBrokerQuote>& quotes)
{
    TIPString m;
    m.AddByte(MsgQuoteBatch);
    m.AddDateTime(time);
    for (const auto& q : quotes) {
        m.AddByte(q.Market);
        m.AddByte(q.Id);
        m.AddCurr(q.Bid);
        m.AddCurr(q.TickHigh);
        m.AddCurr(q.TickLow);
        m.AddByte(static_cast<unsigned char>(static_cast<signed char>(q.Spread)));
    }
    return m;
}

TBrokerQuote ScriptedQuote(const TBrokerSymbol& s, int point)
{
    const Currency unit = StepOf(s.Digits);
    TBrokerQuote q;
    q.Market = s.Market;
    q.Id = s.Id;
    q.Bid = s.Bid + ((point % 7) - 3) * unit;
    q.TickHigh = q.Bid + 2 * unit;
    q.TickLow = q.Bid - 2 * unit;
    q.Spread = 3;
    return q;
}

QList<TBrokerQuote> ScriptedQuotes(int step)
{
    // Shifted per symbol, so that the symbols do not move together.
    QList<TBrokerQuote> quotes;
    int k = 0;
    for (const auto& s : BrokerSymbols())
        quotes.append(ScriptedQuote(s, step + k++));
    return quotes;
}

TDateTime BrokerTimeNow()
{
    return QDateTime::currentDateTimeUtc().toMSecsSinceEpoch() / 86400000.0 + 25569.0;
}

TBrokerQuoteFeed::TBrokerQuoteFeed(TTestBroker* broker) : QObject(broker), FBroker(broker), FTimer(new QTimer(this))
{
    connect(FTimer, &QTimer::timeout, this, [this] { Step(BrokerTimeNow()); });
}

void TBrokerQuoteFeed::Step(TDateTime time)
{
    FBroker->Send(QuoteBatchMessage(time, ScriptedQuotes(FStep)));
    ++FStep;
}

void TBrokerQuoteFeed::Start(int intervalMs)
{
    FTimer->start(intervalMs);
}

void TBrokerQuoteFeed::Stop()
{
    FTimer->stop();
}
