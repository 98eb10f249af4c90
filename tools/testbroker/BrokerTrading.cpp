#include "testbroker/BrokerTrading.h"

#include "connection/MsgCodes.h"
#include "platform/Clock.h"
#include "testbroker/BrokerMarket.h"
#include "testbroker/TestBroker.h"

namespace {

// Money per unit of price per lot, as the broker values its positions.
Currency PointValueOf(const TWirePosition& p)
{
    if (p.Market != 1)
        return CurrencyScale;
    return (p.Standard ? 100000 : 10000) * CurrencyScale;
}

} // namespace

TBrokerTrading::TBrokerTrading(TTestBroker* broker) : QObject(broker), FBroker(broker)
{
    // Fills at the scripted symbols' table prices until a test sets its own.
    for (const TBrokerSymbol& s : BrokerSymbols())
        SetPrice(s.Market, s.Name, s.Digits, s.Bid, s.Ask);
    broker->OnMessage(MsgNewOrder, [this](TBrokerSession& session, unsigned char, TIPString& message) {
        OnNewOrder(session, message, 0);
    });
    broker->OnMessage(MsgModifyOrder, [this](TBrokerSession& session, unsigned char, TIPString& message) {
        message.ReadString(); // login
        const int id = static_cast<int>(message.ReadInt());
        OnNewOrder(session, message, id);
    });
    broker->OnMessage(MsgCancelOrder, [this](TBrokerSession& session, unsigned char, TIPString& message) {
        OnCancel(session, message);
    });
    broker->OnRequest(MsgActiveOrders, [this](TBrokerSession&, TIPString&) {
        TIPString reply;
        reply.AddByte(MsgActiveOrders);
        for (const TOrder& o : Book)
            AddOrderRecord(reply, o);
        return QList<TIPString>{reply};
    });
    broker->OnRequest(MsgOrderStatistic, [this](TBrokerSession&, TIPString&) {
        TIPString reply;
        reply.AddByte(MsgOrderStatistic);
        for (const TOrder& o : Finished)
            AddOrderRecord(reply, o);
        return QList<TIPString>{reply};
    });
}

TBrokerTrading* TBrokerTrading::Of(TTestBroker& broker)
{
    return broker.findChild<TBrokerTrading*>(QString(), Qt::FindDirectChildrenOnly);
}

void TBrokerTrading::SetPrice(unsigned char market, const AnsiString& symbol, int digits, Currency bid, Currency ask)
{
    FPrices[qMakePair(int(market), symbol)] = TPrice{digits, bid, ask};
}

const TBrokerTrading::TPrice* TBrokerTrading::PriceOf(unsigned char market, const AnsiString& symbol) const
{
    auto it = FPrices.constFind(qMakePair(int(market), symbol));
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
    if (o.Type == otLimit || o.Type == otStop || o.Type == otTrailing) {
        o.Price = message.ReadCurr();
    } else if (o.Type == otOCO) {
        o.Price = message.ReadCurr();
        message.ReadByte(); // first leg's own type
        right = o;
        right.RightLeg = true;
        right.Lots = static_cast<int>(message.ReadInt());
        right.Side = message.ReadByte();
        right.Price = message.ReadCurr();
        message.ReadByte(); // second leg's own type
    }
    const TPrice* price = PriceOf(o.Market, o.Symbol);
    o.Digits = right.Digits = price ? price->Digits : 4;

    TIPString out;
    out.AddByte(MsgSyncOrders);
    if (replaceId != 0) {
        // A change re-prices the resting legs of the order; the terminal lists the new price as a new record.
        for (TOrder& listed : Book) {
            if (listed.Id != replaceId)
                continue;
            listed.Price = listed.RightLeg && o.Type == otOCO ? right.Price : o.Price;
            listed.Lots = listed.RightLeg && o.Type == otOCO ? right.Lots : o.Lots;
            AddOrderRecord(out, listed);
        }
        session.Send(out);
        return;
    }

    o.Id = right.Id = NextOrderId++;
    bool parentRests = false;
    for (const TOrder& listed : Book)
        if (o.ParentId != 0 && listed.Id == o.ParentId && listed.RightLeg == o.ParentRightLeg)
            parentRests = true;
    o.IfDone = right.IfDone = parentRests;

    if (o.Type == otMarket && !parentRests) {
        if (!price || price->Bid == 0 || price->Ask == 0) {
            o.Comment = "No price";
            o.FinalTime = now;
            Finish(o, osRefused, out);
            session.Send(out);
            return;
        }
        o.Status = osProcess;
        AddOrderRecord(out, o);
        o.ActiveTime = now;
        Fill(o, o.Side == sdBuy ? price->Ask : price->Bid, out);
        session.Send(out);
        session.Send(PositionsMessage());
        return;
    }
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
        if (listed.Id != id || listed.RightLeg != rightLeg || listed.IfDone)
            continue;
        const TPrice* price = PriceOf(listed.Market, listed.Symbol);
        if (!price)
            return false;
        TIPString out;
        out.AddByte(MsgSyncOrders);
        Fill(listed, listed.Side == sdBuy ? price->Ask : price->Bid, out);
        FBroker->Send(out);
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
    if (order.ActiveTime == 0)
        order.ActiveTime = now;
    Finish(order, osExecuted, out);
    // The other leg of an OCO order is cancelled by the fill.
    for (const TOrder& listed : QList<TOrder>(Book))
        if (listed.Id == order.Id && listed.RightLeg != order.RightLeg)
            Finish(listed, osDeleted, out);
    // Orders waiting for this one become active.
    for (TOrder& listed : Book) {
        if (listed.IfDone && listed.ParentId == order.Id && listed.ParentRightLeg == order.RightLeg) {
            listed.IfDone = false;
            listed.Status = osActive;
            listed.ActiveTime = now;
            AddOrderRecord(out, listed);
        }
    }
    ApplyToPositions(order, price);
}

void TBrokerTrading::Finish(TOrder order, unsigned char status, TIPString& out)
{
    order.Status = status;
    if (order.FinalTime == 0)
        order.FinalTime = AppClock().Now();
    for (int i = Book.size() - 1; i >= 0; --i)
        if (Book[i].Id == order.Id && Book[i].RightLeg == order.RightLeg)
            Book.removeAt(i);
    Finished.append(order);
    AddOrderRecord(out, order);
}

void TBrokerTrading::ApplyToPositions(const TOrder& order, Currency price)
{
    int lots = order.Lots;
    for (int i = 0; i < Positions.size() && order.PositionId != 0; ++i) {
        TWirePosition& p = Positions[i];
        if (p.Id != order.PositionId || p.Side == order.Side)
            continue;
        const int closed = qMin(lots, p.Lots);
        const Currency diff = p.Side == sdBuy ? price - p.OpenPrice : p.OpenPrice - price;
        Balance += static_cast<Currency>(static_cast<__int128>(diff) * PointValueOf(p) / CurrencyScale * closed);
        p.Lots -= closed;
        lots -= closed;
        if (p.Lots == 0)
            Positions.removeAt(i);
        break;
    }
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
    Positions.append(p);
}

TIPString TBrokerTrading::PositionsMessage() const
{
    TIPString m;
    m.AddByte(MsgSyncPositions);
    m.AddCurr(Balance);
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
    TIPString out;
    out.AddByte(MsgSyncOrders);
    for (const TOrder& listed : QList<TOrder>(Book))
        if (listed.Id == id || (listed.IfDone && listed.ParentId == id))
            Finish(listed, osDeleted, out);
    session.Send(out);
}

void RegisterTradingHandlers(TTestBroker& broker)
{
    if (!TBrokerTrading::Of(broker))
        new TBrokerTrading(&broker);
}
