#include "testbroker/BrokerStream.h"

#include "testbroker/TestBroker.h"

#include <QDateTime>
#include <QTimer>
#include <algorithm>

namespace {

constexpr unsigned char MsgChartSubscribe = 10;
constexpr unsigned char MsgSubscribe = 11;
constexpr unsigned char MsgPriceBatch = 17;

Currency StepUnit(int digits)
{
    Currency step = CurrencyScale;
    for (int i = 0; i < digits && step > 1; ++i)
        step /= 10;
    return step;
}

// Reads n pairs; false when the message ends before them or goes on after them.
bool ReadPairs(TIPString& msg, qint64 n, TBrokerPairs& pairs)
{
    if (n < 0 || n > 4096)
        return false;
    for (qint64 i = 0; i < n; ++i) {
        if (msg.IsEmpty())
            return false;
        const unsigned char market = msg.ReadByte();
        if (msg.IsEmpty())
            return false;
        pairs.append({market, msg.ReadByte()});
    }
    return msg.IsEmpty();
}

} // namespace

TIPString PriceBatchMessage(TDateTime time, const QList<TBrokerQuote>& prices)
{
    TIPString m;
    m.AddByte(MsgPriceBatch);
    m.AddDateTime(time);
    for (const auto& q : prices) {
        m.AddByte(q.Market);
        m.AddByte(q.Id);
        m.AddCurr(q.Bid);
        m.AddByte(static_cast<unsigned char>(static_cast<signed char>(q.Spread)));
        m.AddCurr(q.TickHigh);
        m.AddCurr(q.TickLow);
    }
    return m;
}

TBrokerSubscriptions::TBrokerSubscriptions(TTestBroker* broker) : QObject(broker)
{
    broker->OnMessage(MsgSubscribe, [this](TBrokerSession&, unsigned char, TIPString& msg) {
        TBrokerPairs pairs;
        if (!ReadPairs(msg, msg.ReadInt() + 1, pairs))
            ++Malformed;
        Quotes.append(pairs);
        emit Subscribed();
    });
    broker->OnMessage(MsgChartSubscribe, [this](TBrokerSession&, unsigned char, TIPString& msg) {
        TBrokerPairs pairs;
        if (!ReadPairs(msg, msg.ReadByte(), pairs))
            ++Malformed;
        Charts.append(pairs);
        emit Subscribed();
    });
}

TBrokerStream::TBrokerStream(TTestBroker* broker, const QList<TBrokerSymbol>& symbols)
    : QObject(broker), FBroker(broker), FSymbols(symbols), FTimer(new QTimer(this))
{
    connect(FTimer, &QTimer::timeout, this, [this] {
        // Server time is UTC, as in the login answer.
        Step(QDateTime::currentDateTimeUtc().toMSecsSinceEpoch() / 86400000.0 + 25569.0);
    });
}

QList<TBrokerQuote> TBrokerStream::Items(int step) const
{
    QList<TBrokerQuote> items;
    const TBrokerPairs only = OnlySubscribed ? OnlySubscribed->LastQuotes() : TBrokerPairs();
    int k = 0;
    for (const TBrokerSymbol& s : FSymbols) {
        ++k;
        if (OnlySubscribed && !only.contains(qMakePair(s.Market, s.Id)))
            continue;
        // A saw-tooth of -3..+3 price steps, shifted per symbol.
        const Currency unit = StepUnit(s.Digits);
        const int offset = ((step + k) % 7) - 3;
        TBrokerQuote q;
        q.Market = s.Market;
        q.Id = s.Id;
        q.Bid = s.Bid + offset * unit;
        q.TickHigh = q.Bid + 2 * unit;
        q.TickLow = q.Bid - 2 * unit;
        q.Spread = 3;
        items.append(q);
    }
    return items;
}

void TBrokerStream::Step(TDateTime time)
{
    const QList<TBrokerQuote> items = Items(FStep);
    ++FStep;
    if (items.isEmpty())
        return;
    const bool prices = PriceEvery > 0 && FStep % PriceEvery == 0;
    FBroker->Send(prices ? PriceBatchMessage(time, items) : QuoteBatchMessage(time, items));
}

void TBrokerStream::Start(int batchesPerSecond)
{
    FTimer->start(1000 / std::clamp(batchesPerSecond, 1, 1000));
}

void TBrokerStream::Stop()
{
    FTimer->stop();
}
