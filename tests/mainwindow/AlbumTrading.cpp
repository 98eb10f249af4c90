// The album's rows of the trading windows: the order ticket set up four ways, the active orders window
// with both grids and the open positions window, after a few orders went to the local test broker.
#include "connection/Session.h"
#include "mainwindow/Album.h"

#include "forms/WindowKind.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationTradingHost.h"
#include "trading/OrdManager.h"
#include "trading/OrderTicket.h"
#include "trading/PosManager.h"
#include "trading/SetOrdForm.h"
#include "support/TestEnv.h"

#include <QRadioButton>
#include <QTest>

namespace {

// The order is sent only when BuildOrderBody reports no error. A failed body is dropped without
// notice, and the wait that follows then runs out.
void SendOrder(TAlbumContext& c, TTicketFields f)
{
    TIPString body;
    if (BuildOrderBody(f, c.Station->Session().UserName, body) == TTicketError::None)
        c.Station->SendToServer(NewOrderMessage(body));
}

// A market buy that opens a position, a resting limit, an OCO pair and an if-done order on the limit.
bool EnsureOrders(TAlbumContext& c)
{
    if (!OrdManager || !PosManager)
        return false;
    // A last index of 0 or more means orders already exist. The four orders are therefore sent
    // once and reused by every later row.
    if (OrdManager->ActiveLast >= 0)
        return true;
    // Away from EURUSD, whose chart row counts the trade items the broker lists for it.
    TTicketFields buy;
    buy.Symbol = "GDUSD";
    buy.SizeClass = 1;
    buy.LotsText = "2";
    buy.Side = 0;
    buy.Type = 0;
    SendOrder(c, buy);
    // Each later order starts as a copy of the market buy and changes only the fields it needs.
    TTicketFields limit = buy;
    limit.Symbol = "USDJPY";
    limit.Type = 1;
    limit.PriceText = "150.00";
    SendOrder(c, limit);
    TTicketFields oco = buy;
    // The OCO pair is a single message: a sell limit at 440.00 with a second leg set by DSide,
    // DType and DPriceText.
    oco.Market = 2;
    oco.Symbol = "MSFT";
    oco.Side = 1;
    oco.Type = 1;
    oco.PriceText = "440.00";
    oco.Oco = true;
    oco.DSide = 1;
    oco.DType = 2;
    oco.DPriceText = "420.00";
    SendOrder(c, oco);
    // The wait lasts until the active list's last index reaches 3 and at least one position is
    // listed, the one opened by the market buy.
    if (!WaitFor([] { return OrdManager->ActiveLast >= 3 && PosManager->LastIndex >= 0; }, 10000))
        return false;
    // The id of the last active USDJPY order is kept, and it stays 0 if none is found. That id is
    // the parent of the if-done order below.
    int limitId = 0;
    for (int i = 0; i <= OrdManager->ActiveLast; ++i)
        if (OrdManager->ActiveOrders[i].Symbol == "USDJPY")
            limitId = OrdManager->ActiveOrders[i].Id;
    TTicketFields ifDone = buy;
    ifDone.Symbol = "USDJPY";
    ifDone.Side = 1;
    ifDone.Type = 1;
    ifDone.PriceText = "153.00";
    // ParentText carries the limit's id, so the sell at 153.00 is sent as an if-done order on that
    // limit.
    ifDone.ParentText = QByteArray::number(limitId);
    SendOrder(c, ifDone);
    return WaitFor([] { return OrdManager->IfDoneLast >= 0; }, 10000);
}

TSetOrdForm* Ticket(TAlbumContext& c)
{
    // The trading host is looked up among the station's children. Without it no ticket opens, and
    // TicketFrame returns null.
    auto* host = c.Station->findChild<TStationTradingHost*>();
    return host ? host->OpenOrderTicket() : nullptr;
}

QWidget* TicketFrame(TSetOrdForm* ticket)
{
    if (!ticket)
        return nullptr;
    // ShowFrame is called before Frame is returned, so the captured widget has already been laid
    // out as shown.
    ticket->ShowFrame();
    return ticket->Frame();
}

TAlbumRegistration MarketRow({"SetOrderMarket", [](TAlbumContext& c) -> QWidget* {
                                  TSetOrdForm* t = Ticket(c);
                                  if (t)
                                      t->SetupOrder(2, 1, "EURUSD", 1, 1, true, 0, 0);
                                  return TicketFrame(t);
                              }});

TAlbumRegistration LimitRow({"SetOrderLimit", [](TAlbumContext& c) -> QWidget* {
                                 TSetOrdForm* t = Ticket(c);
                                 if (t) {
                                     t->SetupOrder(1, 2, "IBM", 0, 1, true, 0, 0);
                                     // The radio buttons are clicked after SetupOrder, so their
                                     // handlers bring the ticket to a limit buy.
                                     t->RBLimit->click();
                                     t->RBBuy->click();
                                 }
                                 return TicketFrame(t);
                             }});

TAlbumRegistration OcoRow({"SetOrderOCO", [](TAlbumContext& c) -> QWidget* {
                               if (!EnsureOrders(c))
                                   return nullptr;
                               TSetOrdForm* t = Ticket(c);
                               // The ticket is set up against the first listed position, on the
                               // opposite side: a position with side 0 gets 1, any other side gets
                               // 0.
                               if (t && PosManager && PosManager->LastIndex >= 0) {
                                   const TPosManager::TPosBuf& p = PosManager->Items[0];
                                   t->SetupOcoForPosition(3, p.Market, p.Symbol, p.Side == 0 ? 1 : 0, p.Lots,
                                                          p.Standard, p.Id, 0);
                               }
                               return TicketFrame(t);
                           }});

TAlbumRegistration IfDoneRow({"SetOrderIfDone", [](TAlbumContext& c) -> QWidget* {
                                  if (!EnsureOrders(c))
                                      return nullptr;
                                  TSetOrdForm* t = Ticket(c);
                                  if (t)
                                      for (int i = 0; OrdManager && i <= OrdManager->ActiveLast; ++i) {
                                          const TOrder& o = OrdManager->ActiveOrders[i];
                                          if (o.Status != osActive || o.Type != otLimit || o.RightLeg)
                                              continue;
                                          TListedOrder listed;
                                          listed.Id = o.Id;
                                          listed.Market = o.Market;
                                          listed.Symbol = o.Symbol;
                                          listed.Digits = o.Digits;
                                          listed.Standard = o.Standard;
                                          listed.Leg1 = {o.Type, o.Side, o.Lots, o.Price};
                                          t->SetupIfDoneOco(1, listed);
                                          break;
                                      }
                                  return TicketFrame(t);
                              }});

// Both list windows open only after EnsureOrders succeeds, so their grids hold the orders and the
// position sent above.
TAlbumRegistration ActiveOrdersRow({"ActiveOrders", [](TAlbumContext& c) {
                                        return EnsureOrders(c) ? AlbumOpenForm(c, wkActiveOrders) : nullptr;
                                    }});

TAlbumRegistration OpenPositionsRow({"OpenPositions", [](TAlbumContext& c) {
                                         return EnsureOrders(c) ? AlbumOpenForm(c, wkOpenPositions) : nullptr;
                                     }});

} // namespace
