// The main window's handlers of the server's data messages and the subscriptions built from its windows.
#include "mainwindow/QuoteStation.h"

#include "mainwindow/DataRouter.h"
#include "mainwindow/FormRegistry.h"
#include "market/DBCSignal.h"
#include "market/QuoteManager.h"
#include "trading/OrdManager.h"
#include "trading/PosManager.h"

TDataRouter& TQuoteStation::Data()
{
    if (!FDataRouter) {
        FDataRouter = std::make_shared<TDataRouter>(&Forms());
        TDataRouter& r = *FDataRouter;
        r.Send = [this](TIPString message) { SendToServer(message); };
        r.IsOnline = [this] { return ConnectionState == csOnline; };
        r.UserName = [this] { return UserName; };
        r.ServerTime = &ServerTime;
        r.RestartClock = [this] {
            TickTimer.SetEnabled(false);
            TickTimer.SetEnabled(true);
        };
        r.AlarmSoundFile = HomeFile("/Alarm.wav");
    }
    // The stores are made at the first show and may be remade; take them as they are now.
    TDataRouter& r = *FDataRouter;
    r.Quotes = QuoteManager;
    r.Positions = PosManager;
    r.Orders = OrdManager;
    r.LocalFeed = DBCSignal;
    return r;
}

void TQuoteStation::OnQuoteBatch(TIPString& message) { Data().OnQuoteBatch(message); }
void TQuoteStation::OnPriceBatch(TIPString& message) { Data().OnPriceBatch(message); }
void TQuoteStation::OnHistoryData(unsigned char code, TIPString& message) { Data().OnHistoryData(code, message); }
void TQuoteStation::OnChartCandles(TIPString& message) { Data().OnChartCandles(message); }
void TQuoteStation::OnSyncOrders(TIPString& message) { Data().OnSyncOrders(message); }
void TQuoteStation::OnSyncAlarms(TIPString& message) { Data().OnSyncAlarms(message); }
void TQuoteStation::OnSyncPositions(TIPString& message) { Data().OnSyncPositions(message); }
void TQuoteStation::OnOptionData(TIPString& message) { Data().OnOptionData(message); }
void TQuoteStation::SubscribeCharts() { Data().SubscribeCharts(); }
void TQuoteStation::UpdateSubscriptions() { Data().UpdateSubscriptions(); }
void TQuoteStation::OpenOptionTable(const AnsiString& symbol, bool refresh) { Data().OpenOptionTable(symbol, refresh); }
void TQuoteStation::CreateOptionTable(const AnsiString& name, TIPString message) { Data().CreateOptionTable(name, message); }
void TQuoteStation::ReceiveReportTexts(TIPString& message) { Data().ReceiveReportTexts(message); }
void TQuoteStation::ReceiveTradeReport(unsigned char code, TIPString& message) { Data().ReceiveTradeReport(code, message); }
void TQuoteStation::ReceiveTraderStats(TIPString& message) { Data().ReceiveTraderStats(message); }
void TQuoteStation::RefreshOptionForms() { Data().RefreshOptionForms(); }
void TQuoteStation::RefillOptionForms() { Data().RefillOptionForms(); }
int TQuoteStation::SelectedPositionId() { return Data().SelectedPositionId(); }
void TQuoteStation::RefreshActiveOrders() { Data().RefreshActiveOrders(); }
void TQuoteStation::RefreshChartTradeItems() { Data().RefreshChartTradeItems(); }

void TQuoteStation::MarkNewsArrived()
{
    if (!HasFormOfKind(wkNewsManager))
        NewsArrivedMark = true;
}
