#pragma once
// The trading side of the test broker, as a simple broker would run it: a market order is accepted,
// filled at the current price and becomes a position (or closes the position it names); a limit, stop or
// trailing order (and each leg of an OCO order) rests as active, an order attached to another waits as
// if-done until its parent fills; changes re-price, cancels delete. Every change goes to the terminal as
// message 40 records, and every fill as a new message 48; requests 41 and 42 answer the order lists, 58 the
// settled trades, 82 the account operations and 52 a trade report made of them.
#include "connection/IPString.h"
#include "platform/Types.h"
#include "testbroker/TradingWire.h"
#include "trading/OrdManager.h"

#include <QList>
#include <QMap>
#include <QObject>

class TTestBroker;
class TBrokerSession;

class TBrokerTrading : public QObject
{
    Q_OBJECT

public:
    explicit TBrokerTrading(TTestBroker* broker);
    // The broker's trading side, created with its default handlers.
    static TBrokerTrading* Of(TTestBroker& broker);

    // Prices the broker fills at, the scripted symbols' table prices at first; a symbol without a price
    // refuses market orders.
    void SetPrice(unsigned char market, const AnsiString& symbol, int digits, Currency bid, Currency ask);
    // Fills a resting order (both legs' order id; the leg given) at the current price, as the market
    // would when it reaches the order.
    bool FillOrder(int id, bool rightLeg = false);
    // Closes a position at the current price on the server's own account (a stop-out) and sends the
    // positions anew.
    bool ClosePosition(int id);

    TIPString PositionsMessage() const;
    // The trade report (message 52) of a period, made of the settled trades, the account operations and
    // the orders that reached a final state.
    TIPString TradeReport(TDateTime from, TDateTime to) const;

    Currency Balance = 100000 * CurrencyScale;
    Currency MarginPerLot = 1000 * CurrencyScale;
    int NextOrderId = 1001;
    int NextPositionId = 501;
    // Resting orders (active and if-done) and every order that reached a final state.
    QList<TOrder> Book;
    QList<TOrder> Finished;
    // Open positions; their margin and point value are filled in as they are sent.
    QList<TWirePosition> Positions;
    // The account's history: a few settled trades and account operations to begin with.
    QList<TTradeManager::TTradeBuf> Trades;
    QList<TAccountOpBuf> AccountOps;
    // Requests taken, by inner code.
    QMap<int, int> Requests;
    // Off: every login trades on the one book above. On: each login has a book of its own; the login
    // before the switch keeps the book above, another starts with no orders, positions, trades or account
    // operations and the balance below. A login's book comes back at its next login.
    bool BooksPerAccount = false;
    Currency NewAccountBalance = 50000 * CurrencyScale;

private:
    struct TAccountBook
    {
        QList<TOrder> Book;
        QList<TOrder> Finished;
        QList<TWirePosition> Positions;
        QList<TTradeManager::TTradeBuf> Trades;
        QList<TAccountOpBuf> AccountOps;
        Currency Balance = 0;
    };
    // The book of `login`, logged in now, takes the place of the last login's.
    void FollowAccount(const AnsiString& login);
    AnsiString FAccount;
    QMap<AnsiString, TAccountBook> FParked;

    struct TPrice
    {
        int Digits = 4;
        Currency Bid = 0;
        Currency Ask = 0;
    };
    void OnNewOrder(TBrokerSession& session, TIPString& message, int replaceId);
    void OnCancel(TBrokerSession& session, TIPString& message);
    // Fills the order at the price and sends what follows from it; the records go into `out`.
    void Fill(TOrder order, Currency price, TIPString& out);
    void Finish(TOrder order, unsigned char status, TIPString& out);
    void ApplyToPositions(const TOrder& order, Currency price);
    const TPrice* PriceOf(unsigned char market, const AnsiString& symbol) const;

    TTestBroker* FBroker;
    QMap<QPair<int, AnsiString>, TPrice> FPrices;
};

// Installs the trading handlers (messages 40, 45, 47; requests 41, 42, 52, 58, 82).
void RegisterTradingHandlers(TTestBroker& broker);
