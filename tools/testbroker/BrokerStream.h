#pragma once
// The streaming side of the test broker: quote batches (message 16) and short price batches (message 17)
// of a scripted symbol set at a chosen rate, and a record of the subscriptions the terminal sends
// (quotes, message 11; charts, message 10).
#include "testbroker/BrokerMarket.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>

class QTimer;
class TTestBroker;

using TBrokerPairs = QList<QPair<unsigned char, unsigned char>>;

// Message 17: Byte 17, DateTime batch time, then items of Byte market, Byte id and the market's prices:
// markets 0 to 2 Curr bid, Byte spread (signed, in price steps), Curr high, Curr low; futures and options
// Curr last, high, low; indices Curr last, bid, ask, high, low.
TIPString PriceBatchMessage(TDateTime time, const QList<TBrokerQuote>& prices);

// Every subscription the terminal sent, in order, read into (market, id) pairs.
class TBrokerSubscriptions : public QObject
{
    Q_OBJECT

public:
    explicit TBrokerSubscriptions(TTestBroker* broker);
    QList<TBrokerPairs> Quotes; // message 11: Int last index, pairs
    QList<TBrokerPairs> Charts; // message 10: Byte count, pairs
    // The number of the connection (TBrokerMessage::Session) each of them came on.
    QList<int> QuoteSessions;
    QList<int> ChartSessions;
    // The pairs of the last quote subscription (empty before the first).
    TBrokerPairs LastQuotes() const { return Quotes.isEmpty() ? TBrokerPairs() : Quotes.last(); }
    // The pairs of the last quote subscription of one connection; false when it sent none.
    bool LastQuotesOf(int session, TBrokerPairs& pairs) const;
    // Malformed subscriptions (the count disagrees with the pairs that follow).
    int Malformed = 0;

signals:
    void Subscribed();
};

// Streams the scripted symbols: each step one batch with one item per symbol that trades at the batch's
// time; every PriceEvery-th step (0: never) is a message 17 instead of a message 16. Tests call Step;
// Start runs it on a timer.
class TBrokerStream : public QObject
{
    Q_OBJECT

public:
    explicit TBrokerStream(TTestBroker* broker, const QList<TBrokerSymbol>& symbols = BrokerSymbols());
    int PriceEvery = 0;
    // The terminal counts a live bar's volume in quotes: paced, a symbol quotes in each minute of the
    // batches' time as often as a history bar of the broker holds volume, spread over the minute, whatever
    // the rate. Off, every trading symbol is in every step (tests that follow each quote).
    bool PaceVolume = false;
    // Only the symbols of the last quote subscription, when one is set.
    TBrokerSubscriptions* OnlySubscribed = nullptr;
    // With OnlySubscribed: only what the current connection subscribed, nothing before its first message 11,
    // as a server that keeps a subscription per connection.
    bool PerConnection = false;

    void Step(TDateTime time);
    // batchesPerSecond from 1 to 1000.
    void Start(int batchesPerSecond);
    void Stop();
    int Steps() const { return FStep; }
    // The items of step n, as Step sends them while every symbol trades.
    QList<TBrokerQuote> Items(int step) const;

private:
    // Drops the items whose symbol has had its share of the minute; counts the rest when they make volume.
    void Pace(QList<TBrokerQuote>& items, TDateTime time, bool counted);

    TTestBroker* FBroker;
    QList<TBrokerSymbol> FSymbols;
    QTimer* FTimer;
    int FStep = 0;
    // Per symbol (market * 256 + id): the minute paced and the quotes sent in it.
    struct TPaced
    {
        qint64 Minute = -1;
        int Sent = 0;
    };
    QHash<int, TPaced> FPaced;
};
