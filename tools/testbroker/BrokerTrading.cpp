/*
 * Plays the broker's order desk and account for the terminal, all held in TBrokerTrading and
 * served by handlers registered on the broker. It keeps orders, the book of resting records,
 * finished orders, open positions, the balance, the trade history and the account operations.
 * OnNewOrder reads a new order and either refuses it, fills it at once or books it. Fill and
 * Finish move records from Book to Finished and write each record into one order sync message,
 * while ApplyToPositions turns every fill into closed profit or a new position. Positions and
 * balance go out as message 48 after each fill and after each accepted login. With
 * BooksPerAccount, FollowAccount swaps the whole set of books when the login changes.
 */
#include "testbroker/BrokerTrading.h"

#include "connection/MsgCodes.h"
#include "platform/Clock.h"
#include "testbroker/BrokerMarket.h"
#include "testbroker/BrokerLogin.h"
#include "testbroker/TestBroker.h"
#include "platform/TradeFormat.h"

namespace {

// Money per unit of price per lot, as the broker values its positions.
Currency PointValueOf(const TWirePosition& p)
{
    // Only market 1 has lot sizes: a standard lot is worth 100000 per unit of price and a small
    // lot 10000. Every other market is worth 1.
    if (p.Market != 1)
        return CurrencyScale;
    return (p.Standard ? 100000 : 10000) * CurrencyScale;
}

// How a position's profit, in the symbol's quote currency, reaches the dollar account, as the broker tells it
// in message 48: a pair quoted in dollars needs nothing; a dollar pair (USDJPY) is divided by its own bid; a
// cross (EURJPY) by the bid of the dollar pair of its quote currency.
void SetConversion(TWirePosition& p)
{
    p.ConvKind = 0;
    p.ConvSymbol.clear();
    p.ConvUseBid = false;
    // For a cross, the conversion symbol is built as USD followed by the symbol's last three
    // letters.
    if (p.Market != 1 || p.Symbol.size() != 6 || p.Symbol.endsWith("USD"))
        return;
    p.ConvKind = 2;
    p.ConvSymbol = p.Symbol.startsWith("USD") ? p.Symbol : "USD" + p.Symbol.mid(3, 3);
    p.ConvUseBid = true;
}

TTradeManager::TTradeBuf SampleTrade(int id, unsigned char market, const char* symbol, int digits, unsigned char side,
                                     Currency open, Currency close, Currency profit, TDateTime openTime)
{
    TTradeManager::TTradeBuf t;
    t.Id = id;
    t.SubId = 1;
    t.Market = market;
    t.Symbol = symbol;
    t.Digits = digits;
    t.Side = side;
    t.Standard = true;
    t.Lots = 1;
    t.OpenPrice = open;
    t.ClosePrice = close;
    t.OpenTime = openTime;
    // Each sample trade lasts 0.125 day, three hours, and uses order ids 900 + 2 × id and the next
    // one, so trade 11 has 922 and 923.
    t.CloseTime = openTime + 0.125;
    t.ProfitLoss = profit;
    t.Commission = 5 * CurrencyScale;
    t.OpenOrder = 900 + 2 * id;
    t.CloseOrder = 901 + 2 * id;
    return t;
}

TAccountOpBuf SampleOp(int id, Currency before, Currency sum, TDateTime time, unsigned char type)
{
    // The balance after an operation is before plus sum. The samples chain 100000, 100620 and
    // 100170, each operation starting where the last one ended.
    return TAccountOpBuf{id, before, sum, before + sum, time, type};
}


} // namespace

TBrokerTrading::TBrokerTrading(TTestBroker* broker) : QObject(broker), FBroker(broker)
{
    // Fills at the scripted symbols' table prices until a test sets its own.
    for (const TBrokerSymbol& s : BrokerSymbols())
        SetPrice(s.Market, s.Name, s.Digits, s.Bid, s.Ask);
    // The account's balance and positions (message 48) once a login is accepted, not only after a fill: a
    // new user sees the balance in the status bar at once.
    broker->AfterLogin.push_back([this](TBrokerSession& session) {
        // The login just accepted is the last one seen. Its books are switched in before the
        // positions go out, so the balance sent is that account's.
        const QList<TBrokerLoginSeen>& seen = BrokerLogin(*FBroker).Seen;
        if (!seen.isEmpty())
            FollowAccount(seen.last().Login);
        session.Send(PositionsMessage());
    });
    broker->OnMessage(MsgNewOrder, [this](TBrokerSession& session, unsigned char, TIPString& message) {
        OnNewOrder(session, message, 0);
    });
    broker->OnMessage(MsgModifyOrder, [this](TBrokerSession& session, unsigned char, TIPString& message) {
        message.ReadString(); // login
        // After the login and the order id, the rest goes to OnNewOrder, which reads the new
        // order's layout from its own login field on.
        const int id = static_cast<int>(message.ReadInt());
        OnNewOrder(session, message, id);
    });
    broker->OnMessage(MsgCancelOrder, [this](TBrokerSession& session, unsigned char, TIPString& message) {
        OnCancel(session, message);
    });
    broker->OnRequest(MsgActiveOrders, [this](TBrokerSession&, TIPString&) {
        TIPString reply;
        reply.AddByte(MsgActiveOrders);
        // Active orders are every record in the book, each OCO leg as its own record. This request
        // is not counted in Requests.
        for (const TOrder& o : Book)
            AddOrderRecord(reply, o);
        return QList<TIPString>{reply};
    });
    broker->OnRequest(MsgOrderStatistic, [this](TBrokerSession&, TIPString&) {
        ++Requests[MsgOrderStatistic];
        TIPString reply;
        reply.AddByte(MsgOrderStatistic);
        // Finished holds refused, executed and deleted orders in the order they ended.
        for (const TOrder& o : Finished)
            AddOrderRecord(reply, o);
        return QList<TIPString>{reply};
    });

    // 8 and 9 December 2025.
    const TDateTime day = 46000.375;
    Trades = {SampleTrade(11, 1, "EURUSD", 4, sdBuy, 10850, 10912, 620 * CurrencyScale, day),
              SampleTrade(12, 1, "GBPUSD", 4, sdSell, 12710, 12755, -450 * CurrencyScale, day + 0.1),
              SampleTrade(13, 2, "IBM", 2, sdBuy, 2405000, 2431000, 260 * CurrencyScale, day + 1)};
    Trades[1].Reason = 1;
    AccountOps = {SampleOp(71, 100000 * CurrencyScale, 620 * CurrencyScale, day + 0.125, aoTradeClosed),
                  SampleOp(72, 100620 * CurrencyScale, -450 * CurrencyScale, day + 0.225, aoTradeClosed),
                  SampleOp(73, 100170 * CurrencyScale, 5000 * CurrencyScale, day + 0.5, aoBackOffice01)};
    // The trade, operation and report requests are each counted under their message code in
    // Requests.
    auto count = [this](unsigned char code) { ++Requests[code]; };
    broker->OnRequest(MsgTrades, [this, count](TBrokerSession&, TIPString&) {
        count(MsgTrades);
        TIPString reply;
        reply.AddByte(MsgTrades);
        for (const TTradeManager::TTradeBuf& t : Trades)
            AddTradeRecord(reply, t);
        return QList<TIPString>{reply};
    });
    broker->OnRequest(MsgAccountOps, [this, count](TBrokerSession&, TIPString&) {
        count(MsgAccountOps);
        TIPString reply;
        reply.AddByte(MsgAccountOps);
        reply.AddInt(AccountOps.size());
        for (const TAccountOpBuf& op : AccountOps)
            AddAccountOpRecord(reply, op);
        return QList<TIPString>{reply};
    });
    broker->OnRequest(MsgTradeReport, [this, count](TBrokerSession&, TIPString& request) {
        count(MsgTradeReport);
        request.ReadString(); // login
        request.ReadByte();   // period: the broker reports the two dates whatever it is
        const TDateTime from = request.ReadDateTime();
        const TDateTime to = request.ReadDateTime();
        return QList<TIPString>{TradeReport(from, to)};
    });
}

TIPString TBrokerTrading::TradeReport(TDateTime from, TDateTime to) const
{
    // Layout: report time, the two requested dates, base balance, trade count, volume, average
    // time, profit percentage, risk, margin calls, largest profit and loss percentages, per-symbol
    // totals, operations, trades and finished orders.
    TIPString m;
    m.AddByte(MsgTradeReport);
    m.AddDateTime(AppClock().Now());
    m.AddDateTime(from);
    m.AddDateTime(to);
    const Currency base = 100000 * CurrencyScale;
    m.AddCurr(base);
    m.AddInt(Trades.size());
    // Volume is a flat 100000 per trade, so the three samples give 300000.
    m.AddCurr(static_cast<Currency>(Trades.size()) * 100000 * CurrencyScale); // volume of the positions
    m.AddInt(135);                                                            // average time, minutes
    Currency profit = 0;
    for (const TTradeManager::TTradeBuf& t : Trades)
        profit += t.ProfitLoss;
    // Profit as a percentage of the base: the samples sum to 620 − 450 + 260 = 430, and 430 × 100
    // / 100000 gives 0.43.
    m.AddCurr(CurrQuotient(CurrTimes(profit, 100), base));
    m.AddInt(2);                       // risk
    m.AddInt(0);                       // margin calls
    m.AddCurr(62 * CurrencyScale / 100); // largest profit, %
    m.AddCurr(-45 * CurrencyScale / 100);
    // Distinct symbols are listed in the order of their first trade, each with its trade count and
    // summed profit; with the samples, EURUSD has 1 trade and 620.
    QList<AnsiString> symbols;
    for (const TTradeManager::TTradeBuf& t : Trades)
        if (!symbols.contains(t.Symbol))
            symbols << t.Symbol;
    m.AddInt(symbols.size());
    for (const AnsiString& symbol : symbols) {
        int n = 0;
        Currency result = 0;
        for (const TTradeManager::TTradeBuf& t : Trades)
            if (t.Symbol == symbol) {
                ++n;
                result += t.ProfitLoss;
            }
        m.AddString(symbol);
        m.AddInt(n);
        m.AddCurr(result);
    }
    m.AddInt(AccountOps.size());
    for (const TAccountOpBuf& op : AccountOps)
        AddAccountOpRecord(m, op, false);
    m.AddInt(Trades.size());
    for (const TTradeManager::TTradeBuf& t : Trades)
        AddTradeRecord(m, t);
    m.AddInt(Finished.size());
    for (const TOrder& o : Finished)
        AddReportOrderRecord(m, o);
    return m;
}

TBrokerTrading* TBrokerTrading::Of(TTestBroker& broker)
{
    // Returns null before RegisterTradingHandlers has made the object; only direct children are
    // searched.
    return broker.findChild<TBrokerTrading*>(QString(), Qt::FindDirectChildrenOnly);
}

void TBrokerTrading::FollowAccount(const AnsiString& login)
{
    // The first login only records its name and keeps the current books, so it owns the samples.
    // Example: A logs in, then B, so A's books are parked and B starts empty at NewAccountBalance;
    // when A returns, A's books come back and B's are parked.
    if (BooksPerAccount && !FAccount.isEmpty() && login != FAccount) {
        FParked.insert(FAccount, {Book, Finished, Positions, Trades, AccountOps, Balance});
        TAccountBook next;
        next.Balance = NewAccountBalance;
        // A parked book takes precedence over the fresh one, and it is removed from FParked so it
        // is not restored twice.
        next = FParked.value(login, next);
        FParked.remove(login);
        Book = next.Book;
        Finished = next.Finished;
        Positions = next.Positions;
        Trades = next.Trades;
        AccountOps = next.AccountOps;
        Balance = next.Balance;
    }
    FAccount = login;
}

void TBrokerTrading::SetPrice(unsigned char market, const AnsiString& symbol, int digits, Currency bid, Currency ask)
{
    // A later price for the same market and symbol replaces the earlier one.
    FPrices[qMakePair(int(market), symbol)] = TPrice{digits, bid, ask};
}

const TBrokerTrading::TPrice* TBrokerTrading::PriceOf(unsigned char market, const AnsiString& symbol) const
{
    auto it = FPrices.constFind(qMakePair(int(market), symbol));
    // The pointer is into FPrices, so it may not survive the next SetPrice.
    return it == FPrices.constEnd() ? nullptr : &it.value();
}

void TBrokerTrading::OnNewOrder(TBrokerSession& session, TIPString& message, int replaceId)
{
    const TDateTime now = AppClock().Now();
    TOrder o;
    message.ReadString(); // login
    o.ParentId = static_cast<int>(message.ReadInt());
    o.ParentRightLeg = message.ReadByte() != 0;
    o.PositionId = static_cast<int>(message.ReadInt());
    o.Market = message.ReadByte();
    o.Symbol = message.ReadString();
    o.Standard = message.ReadByte() != 0;
    o.Lots = static_cast<int>(message.ReadInt());
    o.Side = message.ReadByte();
    o.Type = message.ReadByte();
    TOrder right;
    // Limit, stop and trailing orders carry one price, and an OCO order carries a second leg after
    // the first; a market order carries no price.
    if (o.Type == otLimit || o.Type == otStop || o.Type == otTrailing) {
        o.Price = message.ReadCurr();
    } else if (o.Type == otOCO) {
        o.Price = message.ReadCurr();
        message.ReadByte(); // first leg's own type
        // The right leg copies the left one, then takes its own lots, side and price. Both legs
        // later share one id and are told apart by RightLeg.
        right = o;
        right.RightLeg = true;
        right.Lots = static_cast<int>(message.ReadInt());
        right.Side = message.ReadByte();
        right.Price = message.ReadCurr();
        message.ReadByte(); // second leg's own type
    }
    const TPrice* price = PriceOf(o.Market, o.Symbol);
    // Digits come from the price table, or are 4 when the symbol has no price.
    o.Digits = right.Digits = price ? price->Digits : 4;

    TIPString out;
    out.AddByte(MsgSyncOrders);
    // A change only re-prices records already in the book under that id, leaving their type, side
    // and symbol as they were. An unknown id sends a sync message with no records.
    if (replaceId != 0) {
        // A change re-prices the resting legs of the order; the terminal lists the new price as a new record.
        for (TOrder& listed : Book) {
            if (listed.Id != replaceId)
                continue;
            // In an OCO change the right leg takes the second leg's price and lots; every other
            // record takes the first leg's.
            listed.Price = listed.RightLeg && o.Type == otOCO ? right.Price : o.Price;
            listed.Lots = listed.RightLeg && o.Type == otOCO ? right.Lots : o.Lots;
            AddOrderRecord(out, listed);
        }
        session.Send(out);
        return;
    }

    // Both legs share the new id, so NextOrderId grows by one per order, not per leg.
    o.Id = right.Id = NextOrderId++;
    bool parentRests = false;
    // The order waits only when its parent still rests in the book on the leg it names; a parent
    // that is gone or never existed leaves it active at once.
    for (const TOrder& listed : Book)
        if (o.ParentId != 0 && listed.Id == o.ParentId && listed.RightLeg == o.ParentRightLeg)
            parentRests = true;
    o.IfDone = right.IfDone = parentRests;

    // A market order whose parent is still resting is booked like a pending order instead of being
    // filled.
    if (o.Type == otMarket && !parentRests) {
        // With no price, or a zero bid or ask, the order is refused and goes straight to Finished.
        if (!price || price->Bid == 0 || price->Ask == 0) {
            o.Comment = "No price";
            o.FinalTime = now;
            Finish(o, osRefused, out);
            session.Send(out);
            return;
        }
        // The sync message lists the order as in process before its execution records. A buy fills
        // at the ask and a sell at the bid.
        o.Status = osProcess;
        AddOrderRecord(out, o);
        o.ActiveTime = now;
        Fill(o, o.Side == sdBuy ? price->Ask : price->Bid, out);
        session.Send(out);
        session.Send(PositionsMessage());
        return;
    }
    // Pending orders rest in Book, and an OCO order books both legs, each with its own record.
    o.Status = right.Status = parentRests ? osWaiting : osActive;
    o.ActiveTime = right.ActiveTime = now;
    Book.append(o);
    AddOrderRecord(out, o);
    if (o.Type == otOCO) {
        Book.append(right);
        AddOrderRecord(out, right);
    }
    session.Send(out);
}

bool TBrokerTrading::FillOrder(int id, bool rightLeg)
{
    for (const TOrder& listed : Book) {
        // Waiting if-done records are not filled here. The first matching record is filled, and
        // Fill deletes its OCO partner.
        if (listed.Id != id || listed.RightLeg != rightLeg || listed.IfDone)
            continue;
        const TPrice* price = PriceOf(listed.Market, listed.Symbol);
        if (!price)
            return false;
        TIPString out;
        out.AddByte(MsgSyncOrders);
        // Fill takes a copy, because it removes the record from Book while the loop's reference
        // still points into it; the loop returns right after.
        Fill(listed, listed.Side == sdBuy ? price->Ask : price->Bid, out);
        FBroker->Send(out);
        FBroker->Send(PositionsMessage());
        return true;
    }
    return false;
}

bool TBrokerTrading::ClosePosition(int id)
{
    for (const TWirePosition& p : Positions) {
        if (p.Id != id)
            continue;
        const TPrice* price = PriceOf(p.Market, p.Symbol);
        if (!price)
            return false;
        TOrder close;
        close.PositionId = id;
        // The closing order takes the opposite side and all the lots, so closing a buy sells at
        // the bid. No order record is made. Its market and symbol stay empty: ApplyToPositions
        // matches by PositionId and has no lots left over for a new position.
        close.Side = p.Side == sdBuy ? sdSell : sdBuy;
        close.Lots = p.Lots;
        ApplyToPositions(close, close.Side == sdSell ? price->Bid : price->Ask);
        FBroker->Send(PositionsMessage());
        return true;
    }
    return false;
}

void TBrokerTrading::Fill(TOrder order, Currency price, TIPString& out)
{
    const TDateTime now = AppClock().Now();
    order.ExecPrice = price;
    order.FinalTime = now;
    // A market order already has its active time, and an order filled from the book keeps the time
    // it became active.
    if (order.ActiveTime == 0)
        order.ActiveTime = now;
    // Finish moves this record from Book to Finished first. The loop below walks a copy of Book
    // because each Finish removes from the list.
    Finish(order, osExecuted, out);
    // The other leg of an OCO order is cancelled by the fill.
    for (const TOrder& listed : QList<TOrder>(Book))
        if (listed.Id == order.Id && listed.RightLeg != order.RightLeg)
            Finish(listed, osDeleted, out);
    // Orders waiting for this one become active.
    for (TOrder& listed : Book) {
        // Only children of this leg wake up, since an if-done order names its parent's id and leg.
        // They become active but are not filled.
        if (listed.IfDone && listed.ParentId == order.Id && listed.ParentRightLeg == order.RightLeg) {
            listed.IfDone = false;
            listed.Status = osActive;
            listed.ActiveTime = now;
            AddOrderRecord(out, listed);
        }
    }
    // Positions change last, after every order record of the fill is in the message.
    ApplyToPositions(order, price);
}

void TBrokerTrading::Finish(TOrder order, unsigned char status, TIPString& out)
{
    order.Status = status;
    if (order.FinalTime == 0)
        order.FinalTime = AppClock().Now();
    // Walks from the back so that removeAt leaves the indices still to visit in place; every
    // record with this id and leg is removed.
    for (int i = Book.size() - 1; i >= 0; --i)
        if (Book[i].Id == order.Id && Book[i].RightLeg == order.RightLeg)
            Book.removeAt(i);
    // A record that was never in the book, such as a refused market order, still lands in
    // Finished.
    Finished.append(order);
    AddOrderRecord(out, order);
}

void TBrokerTrading::ApplyToPositions(const TOrder& order, Currency price)
{
    int lots = order.Lots;
    // Only an order that names a position can close lots, and only against the opposite side; only
    // the first such position is touched.
    for (int i = 0; i < Positions.size() && order.PositionId != 0; ++i) {
        TWirePosition& p = Positions[i];
        if (p.Id != order.PositionId || p.Side == order.Side)
            continue;
        const int closed = qMin(lots, p.Lots);
        const Currency diff = p.Side == sdBuy ? price - p.OpenPrice : p.OpenPrice - price;
        // Profit is the price move times the point value times the lots closed. It is widened to
        // 128 bits so the product of two scaled values cannot overflow. A standard market-1 lot
        // closed 0.0062 up gives 0.0062 × 100000 = 620.
        Currency amount = static_cast<Currency>(static_cast<__int128>(diff) * PointValueOf(p) / CurrencyScale * closed);
        if (p.ConvKind == 2) {
            // The profit in the quote currency, taken into dollars at the conversion pair's bid.
            const TPrice* conversion = PriceOf(1, p.ConvSymbol);
            // A dollar pair converts at its own closing price and a cross at its conversion pair's
            // bid; with no such price the profit becomes 0. Example: 1500 in the quote currency at
            // a rate of 150 gives 10.
            const Currency rate = p.ConvSymbol == p.Symbol ? price : conversion ? conversion->Bid : 0;
            amount = rate > 0 ? static_cast<Currency>(static_cast<__int128>(amount) * CurrencyScale / rate) : 0;
        }
        Balance += amount;
        p.Lots -= closed;
        lots -= closed;
        // A fully closed position is removed, and the loop stops at once, so the removal shifts no
        // position still to be checked.
        if (p.Lots == 0)
            Positions.removeAt(i);
        break;
    }
    // Lots left over open a position on the order's side. Selling 3 lots against a 2-lot buy
    // closes 2 and opens a 1-lot sell at the same price.
    if (lots <= 0)
        return;
    TWirePosition p;
    p.Id = NextPositionId++;
    p.Market = order.Market;
    p.Symbol = order.Symbol;
    p.Digits = order.Digits;
    p.Lots = lots;
    p.Side = order.Side;
    p.Standard = order.Standard;
    p.OpenPrice = price;
    p.OpenTime = AppClock().Now();
    // Each new position gets its conversion set from its own symbol.
    SetConversion(p);
    Positions.append(p);
}

TIPString TBrokerTrading::PositionsMessage() const
{
    TIPString m;
    m.AddByte(MsgSyncPositions);
    m.AddCurr(Balance);
    // Used margin is in whole money units. MarginPerLot is divided by the scale before the lots
    // multiply it, so any fraction of a unit per lot is dropped.
    qint64 used = 0;
    for (const TWirePosition& p : Positions)
        used += MarginPerLot / CurrencyScale * p.Lots;
    m.AddInt(used);
    for (const TWirePosition& p : Positions) {
        TWirePosition w = p;
        w.MarginPerLot = MarginPerLot;
        w.PointValue = PointValueOf(p); // profit already in the account currency; no swap, no commission
        AddPositionRecord(m, w);
    }
    return m;
}

void TBrokerTrading::OnCancel(TBrokerSession& session, TIPString& message)
{
    message.ReadString(); // login
    const int id = static_cast<int>(message.ReadInt());
    // Cancelling deletes both legs with the id and every waiting order whose parent it is, on
    // whichever leg. Book is walked as a copy because Finish removes from it. An unknown id sends
    // a sync message with no records.
    TIPString out;
    out.AddByte(MsgSyncOrders);
    for (const TOrder& listed : QList<TOrder>(Book))
        if (listed.Id == id || (listed.IfDone && listed.ParentId == id))
            Finish(listed, osDeleted, out);
    session.Send(out);
}

void RegisterTradingHandlers(TTestBroker& broker)
{
    // Makes the trading object once per broker; a second call keeps the first object and its
    // handlers.
    if (!TBrokerTrading::Of(broker))
        new TBrokerTrading(&broker);
}
