// The main window's handlers of the server's data messages and the subscriptions built from its windows.
#include "mainwindow/QuoteStation.h"

#include "charts/GraphSymbolAdderForm.h"
#include "charts/HistorySubscriberForm.h"
#include "connection/MsgCodes.h"
#include "connection/Session.h"
#include "mainwindow/DataRouter.h"
#include "forms/StationIcons.h"
#include "trading/AccountOpManager.h"
#include "trading/AlarmManager.h"
#include "mainwindow/FormRegistry.h"
#include "forms/FormSeams.h"
#include "forms/WindowKind.h"
#include "market/DBCSignal.h"
#include "market/QuoteManager.h"
#include "market/SymbTable.h"
#include "market/SymbTableEditForm.h"
#include "market/SymbolTreeForm.h"
#include "trading/OrdManager.h"
#include "trading/PosManager.h"
#include "trading/SetAlarmForm.h"
#include "trading/TradeManager.h"

#include <QAction>
#include <QDialog>

// Builds the router on the first call only, so later calls return the same object. Its hooks reach
// the session through Session(), which is made at its own first use; ServerTime points at the
// session's field rather than holding a copy.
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
        // Gives -1 while SymbTables is still null, since the quote tables are made with the
        // managers.
        r.QuoteTableLast = [this] { return SymbTables ? SymbTables->LastIndex() : -1; };
    }
    return *FDataRouter;
}

void TQuoteStation::HookStores()
{
    // The stores are handed over before the router's own HookStores, so it hooks the current
    // managers; PosManager and QuoteManager may be null and are then skipped below.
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
            // Every other change code of the quote store is ignored here.
            if (code == MsgSymbolTables) {
                ShowBalance();
                SymbolTablesReplaced();
            }
        });
}

void TQuoteStation::SymbolTablesReplaced()
{
    // Order tickets are reached through the registry's seams. The alarm and table editors are
    // looked for only among the window's direct children, and only the first one found is told.
    for (TSetOrderFormSeam* ticket : Forms().SeamsOf<TSetOrderFormSeam>(wkSetOrder))
        ticket->SymbolTablesReplaced();
    if (auto* editor = findChild<TSetAlarmForm*>(QString(), Qt::FindDirectChildrenOnly))
        editor->SymbolTablesReplaced();
    // The dialogs filled when they were shown, and the docked symbol tree.
    if (HistorySubscriberForm)
        HistorySubscriberForm->SymbolTablesReplaced();
    if (auto* editor = findChild<TSymbTableEditForm*>(QString(), Qt::FindDirectChildrenOnly))
        editor->SymbolTablesReplaced();
    // Symbol-adder dialogs are picked out of all direct-child dialogs by their type.
    for (QDialog* dialog : findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly))
        if (auto* adder = dynamic_cast<TGraphSymbolAdderForm*>(dialog))
            adder->SymbolTablesReplaced();
    // Hidden symbol trees are left as they are; a visible one is invalidated before it is rebuilt.
    for (TSymbolTreeForm* tree : findChildren<TSymbolTreeForm*>())
        if (tree->isVisible()) {
            tree->Invalidate();
            tree->Build();
        }
}

void TQuoteStation::MarkNewsArrived()
{
    // The icon changes only while no news window is open.
    if (!HasFormOfKind(wkNewsManager))
        SetNewsImage(miNewsArrived);
}

void TQuoteStation::SetNewsImage(int image)
{
    // The image is stored even when the News command does not exist yet, so NewsImage() still
    // reports it.
    FNewsImage = image;
    if (QAction* action = Command("NewsItem"))
        action->setIcon(MainImage(image));
}
