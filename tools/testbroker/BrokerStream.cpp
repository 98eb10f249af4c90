/*
 * Records the terminal's quote and chart subscriptions as (market, id) pairs and streams the
 * scripted symbols' quotes back. TBrokerSubscriptions appends the pairs of each message and the
 * connection they came on to two lists together, and TBrokerStream reads them to narrow a step's
 * items. Each Step builds the items of its step number, drops those outside their symbol's trading
 * time and, when paced, those past their minute's share of volume. It then sends one quote batch
 * or, every PriceEvery-th step, one price batch.
 */
#include "testbroker/BrokerStream.h"

#include "testbroker/BrokerHistory.h"
#include "testbroker/BrokerOptions.h"
#include "testbroker/BrokerSessions.h"
#include "testbroker/TestBroker.h"

#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

constexpr unsigned char MsgChartSubscribe = 10;
constexpr unsigned char MsgSubscribe = 11;
constexpr unsigned char MsgPriceBatch = 17;

// Reads n pairs; false when the message ends before them or goes on after them.
bool ReadPairs(TIPString& msg, qint64 n, TBrokerPairs& pairs)
{
    // A count outside 0 to 4096 is refused before any byte is read. Pairs read before a failure
    // stay in pairs, so a short message still leaves its complete pairs behind.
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
    // Bytes left after the n-th pair also make the message malformed: with n = 1 and three bytes
    // the pair is read, but false comes back.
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
        if (q.Market == 4) {
            m.AddCurr(q.IndexBid);
            m.AddCurr(q.Ask);
        } else if (q.Market < 3) {
            // The spread goes out as one signed byte, so a spread of -2 becomes the byte 254.
            m.AddByte(static_cast<unsigned char>(static_cast<signed char>(q.Spread)));
        }
        m.AddCurr(q.TickHigh);
        m.AddCurr(q.TickLow);
    }
    return m;
}

TBrokerSubscriptions::TBrokerSubscriptions(TTestBroker* broker) : QObject(broker)
{
    broker->OnMessage(MsgSubscribe, [this](TBrokerSession& session, unsigned char, TIPString& msg) {
        TBrokerPairs pairs;
        // Message 11 carries the last index, not the count: a last index of 2 means three pairs. A
        // malformed list is still recorded with its session, so the two lists keep the same
        // length.
        if (!ReadPairs(msg, msg.ReadInt() + 1, pairs))
            ++Malformed;
        Quotes.append(pairs);
        QuoteSessions.append(session.Number());
        emit Subscribed();
    });
    broker->OnMessage(MsgChartSubscribe, [this](TBrokerSession& session, unsigned char, TIPString& msg) {
        TBrokerPairs pairs;
        if (!ReadPairs(msg, msg.ReadByte(), pairs))
            ++Malformed;
        Charts.append(pairs);
        ChartSessions.append(session.Number());
        emit Subscribed();
    });
}

bool TBrokerSubscriptions::LastQuotesOf(int session, TBrokerPairs& pairs) const
{
    // Quotes and QuoteSessions grow together, so the index of the session's last entry also picks
    // its pairs.
    const qsizetype at = QuoteSessions.lastIndexOf(session);
    pairs = at < 0 ? TBrokerPairs() : Quotes[at];
    return at >= 0;
}

TBrokerStream::TBrokerStream(TTestBroker* broker, const QList<TBrokerSymbol>& symbols)
    : QObject(broker), FBroker(broker), FSymbols(symbols), FTimer(new QTimer(this))
{
    // Each timer tick steps at the broker's current time; a direct call to Step chooses its own
    // time.
    connect(FTimer, &QTimer::timeout, this, [this] { Step(BrokerTimeNow()); });
}

QList<TBrokerQuote> TBrokerStream::Items(int step) const
{
    QList<TBrokerQuote> items;
    TBrokerPairs only = OnlySubscribed ? OnlySubscribed->LastQuotes() : TBrokerPairs();
    if (OnlySubscribed && PerConnection) {
        const TBrokerSession* session = FBroker->Session();
        // With no current connection, or before that connection sent a message 11, the step has no
        // items at all.
        if (!session || !OnlySubscribed->LastQuotesOf(session->Number(), only))
            return items;
    }
    int k = 0;
    for (const TBrokerSymbol& s : FSymbols) {
        // k counts every symbol, skipped or not, so a symbol's script position step + k stays the
        // same whatever the subscription filters out.
        ++k;
        if (OnlySubscribed && !only.contains(qMakePair(s.Market, s.Id)))
            continue;
        items.append(ScriptedQuote(s, step + k));
    }
    return items;
}

void TBrokerStream::Step(TDateTime time)
{
    QList<TBrokerQuote> items = Items(FStep);
    ++FStep;
    // A symbol trades only in its sessions.
    const QList<TBrokerHoliday>& holidays = BrokerOptions(*FBroker).Holidays;
    items.removeIf([this, time, &holidays](const TBrokerQuote& q) {
        for (const TBrokerSymbol& s : FSymbols)
            if (s.Market == q.Market && s.Id == q.Id)
                return !BrokerSessionOpen(s, time, holidays);
        // An item whose market and id match no listed symbol is kept.
        return false;
    });
    // FStep was already advanced, so steps count from 1 here: with PriceEvery 3 the third, sixth
    // and ninth steps send message 17. A step that ends up with no items still counts.
    const bool prices = PriceEvery > 0 && FStep % PriceEvery == 0;
    // A price batch moves the tables only, not the bars' volume.
    if (PaceVolume)
        Pace(items, time, !prices);
    if (items.isEmpty())
        return;
    FollowQuotes(*FBroker, FSymbols, items);
    FBroker->Send(prices ? PriceBatchMessage(time, items) : QuoteBatchMessage(time, items));
}

void TBrokerStream::Pace(QList<TBrokerQuote>& items, TDateTime time, bool counted)
{
    const qint64 ms = std::llround(time * 86400000.0);
    const qint64 minute = ms / 60000;
    const qint64 intoMinute = ms % 60000;
    items.removeIf([&](const TBrokerQuote& q) {
        // The pacing record is kept per symbol, and a new minute resets its count to zero.
        TPaced& paced = FPaced[q.Market * 256 + q.Id];
        if (paced.Minute != minute)
            paced = {minute, 0};
        // The minute's volume as the history numbers its bars, shifted per symbol as the quotes are.
        const int volume = TBrokerHistory::ScriptedVolume(static_cast<int>(minute % 40) + q.Market * 7 + q.Id);
        // Its share due by this point of the minute: one at its start, all of it in its last second.
        const qint64 due = std::min<qint64>(volume, volume * intoMinute / 60000 + 1);
        // With a volume of 12 and 30 seconds into the minute, due is 12 × 30000 / 60000 + 1 = 7,
        // so an eighth quote waits until later in the minute. A volume of 0 gives due 0 and drops
        // every quote of that minute.
        if (paced.Sent >= due)
            return true;
        // Price batches pass under the same limit but do not use up the share.
        if (counted)
            ++paced.Sent;
        return false;
    });
}

void TBrokerStream::Start(int batchesPerSecond)
{
    // The interval is in whole milliseconds: 3 batches per second gives 333 ms, and 1000 gives 1
    // ms.
    FTimer->start(1000 / std::clamp(batchesPerSecond, 1, 1000));
}

void TBrokerStream::Stop()
{
    FTimer->stop();
}
