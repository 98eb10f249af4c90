/*
 * Presents the main window to the trading windows through the TTradingHost interface, with each
 * call forwarded to the station's session, data, form registry or dialogs. RegisterTradingForms
 * finds or makes the station's single host child and installs factory lambdas that capture it, so
 * every trading window the registry creates shares that host. It also binds the Set Order menu
 * commands to the free OpenOrderTicket. That function looks the host up again, so it does nothing
 * until RegisterTradingForms has run.
 */
#include "connection/Session.h"
#include "mainwindow/StationTradingHost.h"

#include "connection/MsgCodes.h"
#include "connection/MsgReceiver.h"
#include "mainwindow/DataRouter.h"
#include "forms/PropForm.h"
#include "forms/SlimForm.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/HelpWindows.h"
#include "mainwindow/QuoteStation.h"
#include "market/QuoteManager.h"
#include "texts/LanManager.h"
#include "trading/AccountOpForm.h"
#include "trading/AccountOpManager.h"
#include "trading/ActiveOrdForm.h"
#include "trading/OpenPosForm.h"
#include "trading/OrdStatForm.h"
#include "trading/TradeManager.h"
#include "trading/TradeReportForm.h"
#include "trading/TradesForm.h"
#include "trading/OrdManager.h"
#include "trading/PosManager.h"
#include "trading/SetOrdForm.h"

#include <QTextEdit>

// The station is the QObject parent, so the host is deleted with the main window; every forwarder
// below relies on FStation being set.
TStationTradingHost::TStationTradingHost(TQuoteStation* station) : QObject(station), FStation(station)
{
    // The lookups in this file find the host by type, with an empty name, not by this object name.
    setObjectName(QStringLiteral("TradingHost"));
}

bool TStationTradingHost::HasService(int flag) const
{
    return FStation->Session().HasService(flag);
}

AnsiString TStationTradingHost::UserName() const
{
    return FStation->Session().UserName;
}

unsigned char TStationTradingHost::DefOrdType() const
{
    return FStation->DefOrdType;
}

unsigned char TStationTradingHost::Language() const
{
    // Falls back to language 0 while the global LanManager does not exist.
    return LanManager ? LanManager->Language : 0;
}

QString TStationTradingHost::SettingsPath() const
{
    return FStation->SettingsPath();
}

void TStationTradingHost::SendToServer(const TIPString& message)
{
    FStation->SendToServer(message);
}

void TStationTradingHost::QueueRequest(const TIPString& request)
{
    // Without a MsgReceiver the request is dropped silently; it is queued with an empty progress
    // closure.
    if (MsgReceiver)
        MsgReceiver->AddRequest(MsgRequest, TProgressClosure(), request);
}

void TStationTradingHost::CloseConnection()
{
    FStation->Session().CloseConnection();
}

int TStationTradingHost::MessageBox(const QString& text, const QString& caption, int icon, int buttons)
{
    return FStation->MessageBox(text, caption, icon, buttons);
}

void TStationTradingHost::HelpBox(const QString& caption, const QStringList& lines)
{
    // The help dialogs are made on first use; if HelpBoxForm is still null afterwards, nothing is
    // shown.
    if (!HelpBoxForm)
        FStation->CreateHelpDialogs();
    if (!HelpBoxForm)
        return;
    HelpBoxForm->SetLines(caption, lines);
    // Modal like the terminal's other boxes, without holding up the ticket that asked (it only informs).
    HelpBoxForm->open();
}

void TStationTradingHost::ShowProperties(int kind, std::function<void()> onChange)
{
    // The change callback is moved on to the properties form, which calls it as it sees fit.
    TPropForm::OpenFor(FStation, kind, std::move(onChange));
}

TSetOrdForm* TStationTradingHost::OpenOrderTicket()
{
    TFormRegistry& forms = FStation->Forms();
    // The ticket is opened first and then fetched as the registry's first form of that kind;
    // qobject_cast yields null when there is none, and callers check for that.
    forms.OpenForm(wkSetOrder, true);
    return qobject_cast<TSetOrdForm*>(forms.FirstForm(wkSetOrder));
}

void TStationTradingHost::OpenChart(unsigned char market, const AnsiString& symbol)
{
    // The chart opens with 0 and an empty TIPString for the station's further arguments.
    FStation->OpenChart(market, symbol, 0, TIPString());
}

int TStationTradingHost::SelectedPositionId()
{
    return FStation->Data().SelectedPositionId();
}

void TStationTradingHost::RefreshActiveOrders()
{
    // A repaint only: the rows' colours follow the selected position.
    for (TChildForm* form : FStation->Forms().Forms(wkActiveOrders))
        if (auto* orders = qobject_cast<TActiveOrdForm*>(form))
            orders->SGActiveOrd()->viewport()->update();
}

std::array<AnsiString, 5> TStationTradingHost::ReportTexts() const
{
    // Returned by value, so callers get their own copy of the five texts.
    return FStation->Data().ReportTexts;
}

AnsiString TStationTradingHost::AlarmEmailAddress() const
{
    return FStation->Session().AlarmEmail;
}

AnsiString TStationTradingHost::AlarmSmsNumber() const
{
    return FStation->Session().AlarmSmsNumber;
}

void TStationTradingHost::RefreshAlarms()
{
    // Every open alarms window is refreshed through the registry.
    FStation->Forms().RefreshForms(wkAlarms);
}

TStationTradingHost* RegisterTradingForms(TQuoteStation& station, TFormRegistry& forms)
{
    // Searches direct children only. A second call finds the host made by the first, so the
    // station keeps one host however often this runs.
    auto* host = station.findChild<TStationTradingHost*>(QString(), Qt::FindDirectChildrenOnly);
    if (!host)
        host = new TStationTradingHost(&station);
    // Each creator captures the host pointer and narrows the registry's int kind to unsigned char.
    forms.SetCreator(wkSetOrder, [host](int kind) -> TChildForm* {
        // The global managers are read when a window is created, not when the creator is
        // registered.
        return new TSetOrdForm(host, LanManager, QuoteManager, PosManager, OrdManager, static_cast<unsigned char>(kind));
    });
    forms.SetCreator(wkActiveOrders, [host](int kind) -> TChildForm* {
        return new TActiveOrdForm(static_cast<unsigned char>(kind), OrdManager, LanManager, host);
    });
    forms.SetCreator(wkOpenPositions, [host](int kind) -> TChildForm* {
        return new TOpenPosForm(static_cast<unsigned char>(kind), PosManager, LanManager, host);
    });
    forms.SetCreator(wkTrades, [host](int kind) -> TChildForm* {
        return new TTradesForm(static_cast<unsigned char>(kind), TradeManager, LanManager, host);
    });
    forms.SetCreator(wkOrderStats, [host](int kind) -> TChildForm* {
        return new TOrdStatForm(static_cast<unsigned char>(kind), OrdManager, LanManager, host);
    });
    forms.SetCreator(wkTradeReport, [host](int kind) -> TChildForm* {
        return new TTradeReportForm(static_cast<unsigned char>(kind), LanManager, TradeManager, OrdManager, host);
    });
    forms.SetCreator(wkAccountOps, [host](int kind) -> TChildForm* {
        return new TAccountOpForm(static_cast<unsigned char>(kind), AccountOpManager, LanManager, host);
    });
    // The Set Order items of the Trading menu and of each market menu: a ticket for that market (the row's tag).
    for (const char* name : {"SetOrder", "SetOrdFX", "SetOrdCFD", "SetOrdFUT", "SetOrdOPT"})
        station.SetCommandHandler(name, [&station](int tag) {
            // The menu row's tag becomes the market; mode, side and price are 0 and the symbol is
            // empty, giving a blank ticket for that market.
            OpenOrderTicket(station, 0, static_cast<unsigned char>(tag), AnsiString(), 0, 0);
        });
    return host;
}

void OpenOrderTicket(TQuoteStation& station, unsigned char mode, unsigned char market, const AnsiString& symbol,
                     unsigned char side, Currency price)
{
    // Without a host, or when TradingGranted refuses the market, no ticket opens and nothing is
    // reported.
    auto* host = station.findChild<TStationTradingHost*>(QString(), Qt::FindDirectChildrenOnly);
    if (!host || !TradingGranted(*host, market))
        return;
    // A null ticket from the host is skipped; otherwise the symbol, side and price are applied
    // with the fixed values 1, true and 0 for SetupOrder's other arguments.
    if (TSetOrdForm* ticket = host->OpenOrderTicket())
        ticket->SetupOrder(mode, market, symbol, side, 1, true, 0, price);
}
