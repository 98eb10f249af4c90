// The main window's handlers of the server's data messages and the subscriptions built from its windows.
#include "mainwindow/QuoteStation.h"

#include "connection/MsgCodes.h"
#include "connection/Session.h"
#include "mainwindow/DataRouter.h"
#include "forms/StationIcons.h"
#include "trading/AccountOpManager.h"
#include "trading/AlarmManager.h"
#include "mainwindow/FormRegistry.h"
#include "market/DBCSignal.h"
#include "market/QuoteManager.h"
#include "market/SymbTable.h"
#include "trading/OrdManager.h"
#include "trading/PosManager.h"
#include "trading/TradeManager.h"

#include <QAction>

TDataRouter& TQuoteStation::Data()
{
    if (!FDataRouter) {
        FDataRouter = std::make_shared<TDataRouter>(&Forms());
        TDataRouter& r = *FDataRouter;
        r.Send = [this](TIPString message) { Session().SendToServer(message); };
        r.IsOnline = [this] { return Session().IsOnline(); };
        r.UserName = [this] { return Session().UserName; };
        r.ServerTime = &Session().ServerTime;
        r.RestartClock = [this] {
            Session().TickTimer.SetEnabled(false);
            Session().TickTimer.SetEnabled(true);
        };
        r.AlarmSoundFile = HomeFile("/Alarm.wav");
        r.QuoteTableLast = [this] { return SymbTables ? SymbTables->LastIndex() : -1; };
    }
    return *FDataRouter;
}

void TQuoteStation::HookStores()
{
    TDataRouter& r = Data();
    r.Quotes = QuoteManager;
    r.Positions = PosManager;
    r.Orders = OrdManager;
    r.AccountOps = AccountOpManager;
    r.Trades = TradeManager;
    r.Alarms = AlarmManager;
    r.LocalFeed = DBCSignal;
    r.HookStores();
    // The account figures of the status bar follow the positions, and are shown once the symbol tables came.
    if (PosManager)
        PosManager->ChangeHooks.Add([this](int) { BalanceChanged(); });
    if (QuoteManager)
        QuoteManager->ChangeHooks.Add([this](int code) {
            if (code == MsgSymbolTables)
                ShowBalance();
        });
}

void TQuoteStation::MarkNewsArrived()
{
    if (!HasFormOfKind(wkNewsManager))
        SetNewsImage(miNewsArrived);
}

void TQuoteStation::SetNewsImage(int image)
{
    FNewsImage = image;
    if (QAction* action = Command("NewsItem"))
        action->setIcon(MainImage(image));
}
