#include "mainwindow/StationSessionHost.h"

#include "charts/HistoryManager.h"
#include "connection/Session.h"
#include "forms/FormSeams.h"
#include "forms/WindowKind.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/ConnectInfoForm.h"
#include "mainwindow/DataRouter.h"
#include "mainwindow/PasswordDlg.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationHistory.h"
#include "mainwindow/StationTraderChat.h"
#include "market/DBCSignal.h"
#include "market/QuoteForm.h"
#include "market/QuoteManager.h"
#include "platform/FileUtil.h"
#include "trading/AccountOpManager.h"
#include "trading/AlarmManager.h"
#include "trading/OrdManager.h"
#include "trading/PosManager.h"
#include "trading/SetAlarmForm.h"
#include "trading/SetOrdForm.h"
#include "trading/TradeReportForm.h"
#include "newschat/ChatForm.h"
#include "newschat/SlimBrowserForm.h"
#include "trading/TradeManager.h"

#include <QAction>
#include <QCheckBox>
#include <QMessageBox>
#include <QStatusBar>

QString TStationSessionHost::SettingsPath() const
{
    return FStation->SettingsPath();
}

void TStationSessionHost::AddSysLog(const AnsiString& text)
{
    FStation->AddSysLog(text);
}

void TStationSessionHost::SetStatusPanel(int panel, const AnsiString& text)
{
    FStation->SetStatusPanel(panel, text);
}

void TStationSessionHost::RepaintStatus()
{
    if (FStation->statusBar())
        FStation->statusBar()->repaint();
}

void TStationSessionHost::UpdateControls()
{
    FStation->UpdateControls();
}

TSessionHost::TLoginDetails TStationSessionHost::LoginDetails() const
{
    TLoginDetails details;
    details.ProxyType = PasswordDlg ? PasswordDlg->ProxyType : 0;
    details.ConfigVersion = FStation->ConfigVersion;
    details.ChatOn = FStation->ChatMode == 0;
    return details;
}

namespace {

// An account is a login on a server: the same login on another server (the demo and the real one differ
// in their port alone) is another account, with a conversation, reports and alarms of its own.
AnsiString AccountOf(TSession& session)
{
    const TLinkTarget& target = session.Client().Target();
    int port = 0;
    if (!TServerLink::DecimalToInt(target.ServerPort, port))
        port = -1;
    return session.UserName + '@' + target.ServerHost.trimmed().toLower() + ':' + AnsiString::number(port);
}

} // namespace

void TStationSessionHost::SessionBegins()
{
    TSession& session = FStation->Session();
    const AnsiString account = AccountOf(session);
    FOtherAccount = account != FSessionAccount;
    FSessionAccount = account;
    if (FOtherAccount) {
        // The alarm contacts of the last account would be offered until the new one's arrive.
        session.AlarmEmail.clear();
        session.AlarmSmsNumber.clear();
    }
    if (OrdManager)
        OrdManager->Clear();
    if (PosManager)
        PosManager->Clear();
    if (TradeManager)
        TradeManager->Clear();
    if (AccountOpManager)
        AccountOpManager->Clear();
    if (QuoteManager)
        QuoteManager->Clear();
}

void TStationSessionHost::LoginSymbols(TIPString& message)
{
    if (QuoteManager)
        QuoteManager->ReadSymbols(message);
    // Open charts take the session times of the new tables.
    for (TChartFormSeam* chart : FStation->Forms().SeamsOf<TChartFormSeam>(wkChart))
        chart->OnSymbolTables();
    FStation->SymbolTablesReplaced();
    // The stores are emptied, the services and tables of the new session read.
    ShowNewSession();
}

void TStationSessionHost::ShowNewSession()
{
    TFormRegistry& forms = FStation->Forms();
    // The lists show their emptied stores: the header and one empty row, no command and no panel of an
    // order that is gone, until the server lists the new session's.
    for (int kind : {wkActiveOrders, wkOrderStats, wkOpenPositions, wkTrades, wkAccountOps})
        forms.RefreshForms(kind);
    FStation->Data().RefreshChartTradeItems();
    // The quote tables show the new tables' figures: a row that no quote updates (a market the new session
    // does not serve) would keep the last session's prices.
    for (int kind = wkQuoteTable; kind <= wkQuoteTableLast; ++kind)
        for (TChildForm* form : forms.Forms(kind))
            if (auto* table = qobject_cast<TQuoteForm*>(form))
                table->FillGrid();
    if (auto* ticket = qobject_cast<TSetOrdForm*>(forms.FirstForm(wkSetOrder)))
        ticket->SessionStarted(FOtherAccount);
    if (auto* editor = FStation->findChild<TSetAlarmForm*>(QString(), Qt::FindDirectChildrenOnly))
        editor->SessionStarted(FOtherAccount);
    FStation->TraderChat().SessionBegins(FOtherAccount);
    if (!FOtherAccount)
        return;
    if (CurrentChatForm)
        CurrentChatForm->ForgetAccount();
    if (auto* report = qobject_cast<TTradeReportForm*>(forms.FirstForm(wkTradeReport)))
        report->ForgetAccount();
    if (auto* browser = qobject_cast<TSlimBrowserForm*>(forms.FirstForm(wkBrowser)))
        browser->ForgetAccount();
}

void TStationSessionHost::LoginRefused(unsigned char code)
{
    QString text;
    int icon = QMessageBox::Critical;
    switch (code) {
    case 2:
    case 3:
        text = FStation->Text(120, "Your password is wrong");
        break;
    case 4:
        text = FStation->Text(121, "Your login is wrong");
        break;
    default:
        text = FStation->Text(122, "This version of Brinvaldex is not provide now.\n Please, replace it.");
        icon = QMessageBox::NoIcon;
        break;
    }
    FStation->MessageBox(text, FStation->Text(90, "Error"), icon, QMessageBox::Ok);
}

void TStationSessionHost::SessionReady()
{
    TSession& session = FStation->Session();
    FStation->BuildGraphicMenus();
    FStation->UpdateControls();
    HistoryConnectionChanged();
    if (session.HasService(sfDBCSignal) && DBCSignal)
        DBCSignal->Open();
    TIPString holidays;
    const QString holidayFile = FStation->HomeFile(QStringLiteral("/Holydays.dat"));
    int kept = 0;
    if (holidays.LoadFromFile(holidayFile) && !holidays.IsEmpty() && QuoteManager &&
        !QuoteManager->UpdateHolidays(holidays, &kept))
        ReportDamagedFile(holidayFile, kept);
    // The login's local alarms are tested from the first quote on, before any message 88.
    if (AlarmManager) {
        // The server alarms of another account are not this one's; message 88 lists this one's.
        if (FOtherAccount)
            AlarmManager->LastIndex = -1;
        AlarmManager->LoadLoginAlarms();
        FStation->Forms().RefreshForms(wkAlarms);
    }
    if (ConnectInfoForm)
        ConnectInfoForm->close();
    // Charts that stayed open ask for what they missed; those the configuration opens ask by themselves.
    for (TChartFormSeam* chart : FStation->Forms().SeamsOf<TChartFormSeam>(wkChart))
        chart->OnSessionReady();
    FStation->LoadDefaultConfig();
    // The server keeps the subscriptions of one connection only: every session is sent the whole of both,
    // whether or not a configuration opened windows just now.
    FStation->Data().SubscribeCharts();
    FStation->Data().UpdateSubscriptions();
    FStation->Data().AskOptionTables();
    FStation->TraderChat().SessionReady();
    if (PasswordDlg) {
        // The server's own address, also when the session runs through a proxy.
        bool ok = false;
        const int port = PasswordDlg->ServerPort.trimmed().toInt(&ok);
        FStation->Settings().WriteString("User", PasswordDlg->DemoAccount->isChecked() ? "LastConnectDemo" : "LastConnect",
                                         PasswordDlg->ServerHost + ":" + AnsiString::number(port));
    }
}

void TStationSessionHost::SessionEnded()
{
    FStation->LastAdminText.clear();
    if (HistoryManager)
        HistoryManager->ConnectionEnded();
    HistoryConnectionChanged();
    FStation->TraderChat().SessionEnded();
    if (auto* ticket = qobject_cast<TSetOrdForm*>(FStation->Forms().FirstForm(wkSetOrder)))
        ticket->ConnectionEnded();
    if (PosManager)
        PosManager->ClearFigures();
    if (QuoteManager)
        QuoteManager->FreeDdeItems();
    CloseIdleReconnectBox();
}

void TStationSessionHost::CloseIdleReconnectBox()
{
    // A refused login, the Disconnect action or the server's own close arm no attempt: the box would
    // promise one that never comes.
    if (ConnectInfoForm && ConnectInfoForm->isVisible() && !FStation->Session().ReconnectTimer.Enabled())
        ConnectInfoForm->close();
}

void TStationSessionHost::AttemptStarted()
{
    // An attempt under way can be called off before it is online.
    if (auto* disconnectAction = FStation->findChild<QAction*>(QStringLiteral("Disconnect")))
        disconnectAction->setEnabled(true);
}

void TStationSessionHost::AttemptFailed(const QString& error)
{
    CloseIdleReconnectBox();
    // The conversion error is shown without waiting: Connect runs inside dialogs and timer ticks.
    FStation->OpenBox(error, QString::fromLatin1(ApplicationTitle), QMessageBox::Critical);
}

void TStationSessionHost::Reconnect()
{
    FStation->FastConnect1Click();
}
