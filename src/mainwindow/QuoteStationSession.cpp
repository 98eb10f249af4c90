// The main window's side of the session: the login dialogs and the connection actions, the controls that
// the state and the services switch, the status bar panels, and the automatic attempt with the
// remembered login. The session itself is TSession (connection/Session.h).
#include "mainwindow/QuoteStation.h"

#include "connection/MsgCodes.h"
#include "connection/Session.h"
#include "mainwindow/DataRouter.h"
#include "mainwindow/StationAdminChat.h"
#include "mainwindow/StationSessionHost.h"
#include "market/MarketRows.h"
#include "market/HolydaysForm.h"
#include "mainwindow/StationOptions.h"
#include "mainwindow/StatusBar.h"
#include "newschat/NewsChatRows.h"
#include "mainwindow/StationTraderChat.h"
#include "trading/TradingRows.h"
#include "connection/ServerLink.h"
#include "mainwindow/ConnectInfoForm.h"
#include "mainwindow/PasswordDlg.h"
#include "forms/DialogPlacement.h"
#include "forms/SlimForm.h"
#include "platform/Codepage.h"
#include "platform/SecretStore.h"

#include <QAction>
#include <QCheckBox>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>

#include <memory>

// ==================================================================================================
// Start-up
// ==================================================================================================

void TQuoteStation::CreateSessionDialogs()
{
    CreateSessionBasics();
    if (!PasswordDlg) {
        PasswordDlg = new TPasswordDlg(this, this);
        connect(PasswordDlg, &QObject::destroyed, [] { PasswordDlg = nullptr; });
    }
    if (!ConnectInfoForm) {
        ConnectInfoForm = new TConnectInfoForm(this, this);
        connect(ConnectInfoForm, &QObject::destroyed, [] { ConnectInfoForm = nullptr; });
    }
}

void TQuoteStation::CreateSessionBasics()
{
    // Skinned windows keep to this window's client area.
    TSlimForm::MainWindow = this;
    if (!findChild<TDialogPlacement*>(QString(), Qt::FindDirectChildrenOnly))
        new TDialogPlacement(this);
    if (!SecretStore) {
        SecretStore = new TSecretStore(HomePath(), this);
        connect(SecretStore, &QObject::destroyed, [] { SecretStore = nullptr; });
        // The keyring is reached once the window has painted its first frame (the background tells), or
        // after a second for a window that starts hidden; what asks for a secret meanwhile waits for it.
        SecretStore->Hold();
        QTimer::singleShot(1000, SecretStore, &TSecretStore::Release);
        // Said once a run: a lost remembered password would otherwise go unexplained.
        auto told = std::make_shared<bool>(false);
        connect(SecretStore, &TSecretStore::Stored, this, [this, told](const QString&, bool ok) {
            if (ok || *told)
                return;
            *told = true;
            AddSysLog(QtToAnsi(Text(976, "No system keyring answered: passwords given now are kept only while the "
                                         "terminal runs; a password the settings file holds stays there until "
                                         "another one is typed")));
        });
        // Passwords an older version left in the settings file move out of it.
        TPasswordDlg::MoveStoredPasswords(this);
    }
    // The two connection actions; the menus pick them up by name.
    if (!findChild<QAction*>(QStringLiteral("Connect"))) {
        auto* connectAction = new QAction(Text(8, "Connect"), this);
        connectAction->setObjectName(QStringLiteral("Connect"));
        connect(connectAction, &QAction::triggered, this, &TQuoteStation::ConnectExecute);
        menuBar()->addAction(connectAction);
    }
    if (!findChild<QAction*>(QStringLiteral("Disconnect"))) {
        auto* disconnectAction = new QAction(Text(10, "Disconnect"), this);
        disconnectAction->setObjectName(QStringLiteral("Disconnect"));
        disconnectAction->setEnabled(false);
        connect(disconnectAction, &QAction::triggered, this, &TQuoteStation::DisconnectExecute);
        menuBar()->addAction(disconnectAction);
    }
}

TSession& TQuoteStation::Session()
{
    if (!FSession) {
        // A child of the window: it goes with the window, after the managers.
        FSessionHost = std::make_unique<TStationSessionHost>(this);
        FSession = new TSession(*FSessionHost, this);
        // The window's own row; every other subsystem registers its own.
        FSession->Dispatcher().Register(MsgHelpUrl, [this](unsigned char, TIPString& m) { HelpURL = m.ReadString(); });
        // The market menus' captions.
        FSession->Dispatcher().Register(MsgAltMarketCaptions, [this](unsigned char, TIPString& m) { SetAltMarketCaptions(m); });
        Data().RegisterRows(FSession->Dispatcher());
        RegisterMarketRows(FSession->Dispatcher(), [this](const TIPString& list) { HolidayCalendar(*this)->ApplyHolydays(list); });
        RegisterTradingRows(FSession->Dispatcher());
        RegisterNewsChatRows(FSession->Dispatcher(), [this](TIPString m) { SendToServer(m); }, &Links);
        RegisterAdminChatRows(*this, FSession->Dispatcher());
        TraderChat().RegisterRows(FSession->Dispatcher());
    }
    return *FSession;
}

void TQuoteStation::SendToServer(TIPString message)
{
    Session().SendToServer(message);
}

void TQuoteStation::ConnectServer(const TPasswordDlg& dialog)
{
    TLinkTarget target;
    target.ProxyType = dialog.ProxyType;
    target.ProxyHost = dialog.ProxyHost;
    target.ProxyPort = dialog.ProxyPort;
    target.ProxyAuthentication = dialog.ProxyAuthentication;
    target.ProxyUser = dialog.ProxyUser;
    target.ProxyPassw = dialog.ProxyPassw;
    target.ServerHost = dialog.ServerHost;
    target.ServerPort = dialog.ServerPort;
    Session().Connect(target);
}

void TQuoteStation::ConnectExecute()
{
    Session().ReconnectCancelled = false;
    if (Session().IsSocketActive())
        return;
    CreateSessionDialogs();
    PasswordDlg->open();
}

void TQuoteStation::DisconnectExecute()
{
    Session().CloseConnection();
}

// ==================================================================================================
// Controls by state and services
// ==================================================================================================

std::vector<TControlState> SessionControlStates(const TServiceBits& s, bool online)
{
    auto has = [&s](int f) { return HasService(s, f); };
    const bool anyMarket = has(sfCMP) || has(sfFX) || has(sfCFD) || has(sfFUT) || has(sfINF);
    std::vector<TControlState> rows = {
        {"Connect", -1, !online},
        {"Disconnect", -1, online},
        // The alarm items are only ever switched on here.
        {"TBAlarm", -1, online ? 1 : -1},
        {"Alarm2", -1, online ? 1 : -1},
        {"ChatItem", -1, has(sfChat)},
        {"ChatLogItem", -1, has(sfChat)},
        {"GraphicCMP1", has(sfGraph), -1},
        {"GraphicFX1", has(sfGraph), -1},
        {"GraphicCFD1", has(sfGraph), has(sfCFDExt)},
        {"GraphicFUT1", has(sfGraph), has(sfFUTExt)},
        {"GraphicINF1", has(sfGraph), has(sfINFExt)},
        {"Trading1", has(sfTrading), -1},
        {"ActiveOrd", -1, has(sfTrading)},
        {"OpenPos", -1, has(sfTrading)},
        {"OrdStat", -1, has(sfTrading)},
        {"TradesStat", -1, has(sfTrading)},
        {"BalanceStat", -1, has(sfTrading)},
        // The Trading menu's Set Order asks for no market's own service.
        {"SetOrder", -1, has(sfTrading) && online},
        {"SetOrdFX", -1, has(sfTrading) && online},
        {"SetOrdCFD", -1, has(sfCFDExt) && online},
        {"SetOrdFUT", -1, has(sfFUTExt) && online},
        {"NewsItem", -1, has(sfNews)},
        {"Quotes", -1, anyMarket},
        {"TableManagerOpen", -1, anyMarket},
        {"FX1", has(sfCMP) || has(sfFX), -1},
        {"CFD1", has(sfCFD), -1},
        {"FUT1", has(sfFUT), -1},
        {"INF1", has(sfINF), -1},
        {"OPT1", has(sfOPT), -1},
        {"SetAlarmFX", -1, (has(sfCMP) || has(sfFX)) && online},
        {"SetAlarmCFD", -1, has(sfCFDExt) && online},
        {"SetAlarmFUT", -1, has(sfFUTExt) && online},
        // Its menu item SetAlarmINF1 is bound to the action and follows it.
        {"SetAlarmINF", -1, has(sfINFExt) && online},
        {"HistoryManager1", has(sfHistory) || has(sfHistoryMini), -1},
        {"Byfuture1", -1, has(sfOPTExt)},
        {"Bysymbol1", -1, has(sfOPTExt)},
        {"DBCLog1", has(sfDBCSignal), -1},
    };
    return rows;
}

namespace {

void ApplyControlState(QObject* control, const TControlState& row)
{
    if (auto* action = qobject_cast<QAction*>(control)) {
        if (row.Visible >= 0)
            action->setVisible(row.Visible);
        if (row.Enabled >= 0)
            action->setEnabled(row.Enabled);
    } else if (auto* menu = qobject_cast<QMenu*>(control)) {
        if (row.Visible >= 0)
            menu->menuAction()->setVisible(row.Visible);
        if (row.Enabled >= 0)
            menu->menuAction()->setEnabled(row.Enabled);
    } else if (auto* widget = qobject_cast<QWidget*>(control)) {
        if (row.Visible >= 0)
            widget->setVisible(row.Visible);
        if (row.Enabled >= 0)
            widget->setEnabled(row.Enabled);
    }
}

} // namespace

void TQuoteStation::UpdateControls()
{
    TSession& session = Session();
    const bool online = session.ConnectionState == csOnline;
    if (online) {
        session.StatusOnline = true;
    } else {
        for (int i = 0; i <= 7; ++i)
            SetStatusPanel(i, "");
        SetStatusPanel(8, "Offline");
        session.StatusOnline = false;
    }
    // Every object of a rule's name: an action and the menu item showing it are switched alike. One walk
    // of the window's objects finds them all; the rules then apply in their order.
    const std::vector<TControlState> rules = SessionControlStates(session.Services, online);
    QHash<QString, QList<QObject*>> named;
    for (const TControlState& row : rules)
        named.insert(QString::fromLatin1(row.Name), {});
    for (QObject* object : findChildren<QObject*>())
        if (const auto it = named.find(object->objectName()); it != named.end())
            it->append(object);
    for (const TControlState& row : rules)
        for (QObject* control : std::as_const(named[QString::fromLatin1(row.Name)]))
            ApplyControlState(control, row);
    // A command whose window is not built stays disabled whatever the rules say.
    ApplyCommandAvailability();
    if (statusBar())
        statusBar()->repaint();
}

// ==================================================================================================
// Status bar panels
// ==================================================================================================

void TQuoteStation::SetStatusPanel(int panel, const AnsiString& text)
{
    if (panel < 0 || panel >= int(FStatusPanels.size()))
        return;
    if (FStatusPanels[panel] == text)
        return;
    FStatusPanels[panel] = text;
    // The bar draws its panels from StatusPanel (StatusBar.cpp): only the one whose text changed.
    if (auto* bar = qobject_cast<TStatusBar2*>(statusBar()))
        bar->UpdatePanel(panel);
    else
        statusBar()->update();
}

AnsiString TQuoteStation::StatusPanel(int panel) const
{
    return panel >= 0 && panel < int(FStatusPanels.size()) ? FStatusPanels[panel] : AnsiString();
}

// ==================================================================================================
// Server choices and reconnection
// ==================================================================================================

void TQuoteStation::FastConnect1Click()
{
    CreateSessionDialogs();
    if (!ConnectInfoForm->isVisible())
        ConnectInfoForm->show();
    TSession& session = Session();
    const TIniFile ini = Settings();
    session.UserName = ini.ReadString("User", "Login", "");
    session.Password = SecretStore ? SecretStore->Value(TSecretStore::AccountPassword) : AnsiString();
    session.ServerAddress =
        session.ServerForChoice(session.ServerChoice, PasswordDlg->DemoAccount->isChecked(), session.ServerAddress);
    PasswordDlg->ReadProxyMembers("0");
    // A remembered password still on its way from the keyring (the account's, or the proxy's when the
    // proxy asks for one): the attempt follows its arrival. A proxy password sent empty is refused, and a
    // refusal is not retried.
    const bool accountComing = (session.UserName.isEmpty() || session.Password.isEmpty()) && SecretStore &&
                               SecretStore->Loading(TSecretStore::AccountPassword);
    const bool proxyComing = PasswordDlg->ProxyType == ptHttp && PasswordDlg->ProxyAuthentication &&
                             PasswordDlg->ProxyPassw.isEmpty() && SecretStore &&
                             SecretStore->Loading(TSecretStore::ProxyPassword);
    if (accountComing || proxyComing) {
        if (!FConnectWhenLoaded) {
            FConnectWhenLoaded = true;
            // Any answer looks again: one still missing arms the wait anew.
            connect(SecretStore, &TSecretStore::Loaded, this, [this](const QString&, bool) {
                if (!FConnectWhenLoaded)
                    return;
                FConnectWhenLoaded = false;
                // The attempt waits in the reconnect box: its Cancel calls it off for good (Connect clears
                // the flag again, and the login dialog may be cancelled after it), and an attempt the user
                // started meanwhile is not replaced.
                if (ConnectInfoForm && ConnectInfoForm->isVisible() && !Session().ReconnectCancelled &&
                    !Session().IsSocketActive())
                    FastConnect1Click();
            }, Qt::SingleShotConnection);
        }
        return;
    }
    if (session.UserName.isEmpty() || session.Password.isEmpty()) {
        // Nothing to log in with: no attempt comes, so the box does not say one does.
        ConnectInfoForm->close();
        return;
    }
    const AnsiString& address = session.ServerAddress;
    const qsizetype colon = address.indexOf(':');
    PasswordDlg->ServerHost = colon < 0 ? AnsiString() : address.left(colon);
    PasswordDlg->ServerPort = colon < 0 ? address : address.mid(colon + 1);
    PasswordDlg->Connect();
}

void TQuoteStation::ReadProxySettings()
{
    // Runs once while the window is created: the keyring and the connection items are set up with it; the
    // login and reconnect windows wait until they are first needed.
    CreateSessionBasics();
    TIniFile ini = Settings();
    if (ini.ReadString("Settings", "ProxyHost", "nodata") != "nodata")
        return;
    // The system's proxy, as the environment names it: [scheme://][user[:password]@]host[:port][/].
    QByteArray proxy = qgetenv("http_proxy");
    if (proxy.isEmpty())
        proxy = qgetenv("HTTP_PROXY");
    proxy = proxy.trimmed();
    if (proxy.isEmpty())
        return;
    const qsizetype scheme = proxy.indexOf("://");
    if (scheme >= 0)
        proxy = proxy.mid(scheme + 3);
    const qsizetype slash = proxy.indexOf('/');
    if (slash >= 0)
        proxy = proxy.left(slash);
    // Credentials in the address are not copied into the settings file.
    const qsizetype at = proxy.lastIndexOf('@');
    if (at >= 0)
        proxy = proxy.mid(at + 1);
    if (proxy.isEmpty())
        return;
    const qsizetype colon = proxy.indexOf(':');
    ini.WriteString("Settings", "ProxyHost", colon < 0 ? proxy : proxy.left(colon));
    ini.WriteString("Settings", "ProxyPort", colon < 0 ? AnsiString() : proxy.mid(colon + 1));
}
