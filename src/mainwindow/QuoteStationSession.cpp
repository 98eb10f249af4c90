// The session of the main window: the login message, the server's answers to it, the granted services and
// the controls they switch, the session timers, the automatic reconnection over the six server choices,
// and the clean-up when the connection ends.
#include "mainwindow/QuoteStation.h"

#include "connection/MsgCodes.h"
#include "connection/MsgReceiver.h"
#include "connection/ServerLink.h"
#include "connection/Synchronizer.h"
#include "market/DBCSignal.h"
#include "market/QuoteManager.h"
#include "mainwindow/ConnectInfoForm.h"
#include "mainwindow/PasswordDlg.h"
#include "forms/FormSeams.h"
#include "forms/SlimForm.h"
#include "forms/WindowKind.h"
#include "mainwindow/FormRegistry.h"
#include "newschat/TraderChatManager.h"
#include "platform/Codepage.h"
#include "platform/SecretStore.h"
#include "trading/OrdManager.h"
#include "trading/PosManager.h"

#include <QAction>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScreen>
#include <QStatusBar>
#include <QSysInfo>
#include <QUrl>

#include <cmath>

// ==================================================================================================
// Start-up
// ==================================================================================================

void TQuoteStation::CreateSessionDialogs()
{
    // Skinned windows keep to this window's client area.
    TSlimForm::MainWindow = this;
    if (!SecretStore) {
        SecretStore = new TSecretStore(HomePath(), this);
        connect(SecretStore, &QObject::destroyed, [] { SecretStore = nullptr; });
        // Passwords an older version left in the settings file move out of it.
        TPasswordDlg::MoveStoredPasswords(this);
    }
    if (!PasswordDlg) {
        PasswordDlg = new TPasswordDlg(this, this);
        connect(PasswordDlg, &QObject::destroyed, [] { PasswordDlg = nullptr; });
    }
    if (!ConnectInfoForm) {
        ConnectInfoForm = new TConnectInfoForm(this, this);
        connect(ConnectInfoForm, &QObject::destroyed, [] { ConnectInfoForm = nullptr; });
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

void TQuoteStation::ConnectExecute()
{
    ReconnectCancelled = false;
    if (IsSocketActive())
        return;
    CreateSessionDialogs();
    PasswordDlg->open();
}

void TQuoteStation::DisconnectExecute()
{
    CloseConnection();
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
    const bool online = ConnectionState == csOnline;
    if (online) {
        StatusOnline = true;
    } else {
        for (int i = 0; i <= 7; ++i)
            SetStatusPanel(i, "");
        SetStatusPanel(8, "Offline");
        StatusOnline = false;
    }
    for (const TControlState& row : SessionControlStates(Services, online)) {
        // Every object of that name: an action and the menu item showing it are switched alike.
        for (QObject* control : findChildren<QObject*>(QString::fromLatin1(row.Name)))
            ApplyControlState(control, row);
    }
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
    FStatusPanels[panel] = text;
    // The bar draws its panels from StatusPanel (StatusBar.cpp).
    statusBar()->update();
}

AnsiString TQuoteStation::StatusPanel(int panel) const
{
    return panel >= 0 && panel < int(FStatusPanels.size()) ? FStatusPanels[panel] : AnsiString();
}

// ==================================================================================================
// Services
// ==================================================================================================

void TQuoteStation::ParseServices(const AnsiString& services)
{
    Services = ParseServicesText(services);
}

AnsiString TQuoteStation::ServicesToText() const
{
    return ServicesText(Services);
}

void TQuoteStation::SaveOfflineServices()
{
    Services = OfflineServices(Services);
    Settings().WriteString("OFFLINE", "Services", ServicesToText());
}

// ==================================================================================================
// Login and session
// ==================================================================================================

TIPString TQuoteStation::LoginMessage() const
{
    TIPString m;
    m.AddByte(MsgLogin);
    m.AddByte(PasswordDlg ? PasswordDlg->ProxyType : 0);
    m.AddString(UserName);
    m.AddString(Password);
    m.AddInt(ConfigVersion);
    m.AddByte(ChatMode == 0 ? 1 : 0);
    // The server expects the system's version as four numbers and a text; here they describe the
    // running kernel (platform id 2 names the Windows NT family the server knows best).
    const QList<QByteArray> parts = QSysInfo::kernelVersion().toLatin1().split('.');
    auto part = [&parts](int i) -> qint64 {
        if (i >= parts.size())
            return 0;
        qint64 value = 0;
        for (char ch : parts[i]) {
            if (ch < '0' || ch > '9')
                break;
            value = value * 10 + (ch - '0');
            if (value > 0xFFFFFFFFLL)
                return 0;
        }
        return value;
    };
    m.AddInt(part(0));
    m.AddInt(part(1));
    m.AddInt(part(2));
#ifdef Q_OS_WIN
    m.AddInt(2);
#else
    m.AddInt(0);
#endif
    m.AddString(QtToAnsi(QSysInfo::prettyProductName()));
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->size() : QSize(0, 0);
    m.AddInt(size.width());
    m.AddInt(size.height());
    return m;
}

void TQuoteStation::SendLogin()
{
    ConnectionState = csAuthorising;
    SendToServer(LoginMessage());
    SetStatusPanel(8, "Authorising");
    StatusOnline = false;
    if (statusBar())
        statusBar()->repaint();
    AuthoriseTimer.Tag = 0;
    AuthoriseTimer.SetEnabled(true);
}

void TQuoteStation::BeginSession()
{
    ConnectionState = csOnline;
    ReconnectTimer.SetEnabled(false);
    if (OrdManager)
        OrdManager->Clear();
    if (PosManager)
        PosManager->Clear();
    // The settled trades and the account operations are emptied by their stores once they hold any.
    if (QuoteManager)
        QuoteManager->Clear();
}

void TQuoteStation::OnLoginAccepted(TIPString& message)
{
    const AnsiString services = message.ReadString();
    ServerTime = message.ReadDateTime();
    ParseServices(services);
    if (QuoteManager)
        QuoteManager->ReadSymbols(message);
    for (TChartFormSeam* chart : Forms().SeamsOf<TChartFormSeam>(wkChart))
        chart->OnSymbolTables();
}

void TQuoteStation::OnLoginRefused(unsigned char code)
{
    QString text;
    int icon = QMessageBox::Critical;
    switch (code) {
    case 2:
    case 3:
        text = Text(120, "Your password is wrong");
        break;
    case 4:
        text = Text(121, "Your login is wrong");
        break;
    default:
        text = Text(122, "This version of Brinvaldex is not provide now.\n Please, replace it.");
        icon = QMessageBox::NoIcon;
        break;
    }
    // Offline before the socket closes: a refused login is not retried. Closed before the box waits for
    // the user, or the server's own close arriving meanwhile would count as a dropped line and reconnect.
    CloseConnection();
    MessageBox(text, Text(90, "Error"), icon, QMessageBox::Ok);
}

void TQuoteStation::OnSymbolTables(TIPString& message)
{
    if (QuoteManager)
        QuoteManager->ReadSymbols(message);
    for (TChartFormSeam* chart : Forms().SeamsOf<TChartFormSeam>(wkChart))
        chart->OnSymbolTables();
}

void TQuoteStation::OnSessionReady()
{
    BuildGraphicMenus();
    UpdateControls();
    if (HasService(sfDBCSignal) && DBCSignal)
        DBCSignal->Open();
    LoadingTimer.Tag = 0;
    LoadingTimer.SetEnabled(true);
    TIPString holidays;
    if (holidays.LoadFromFile(HomeFile(QStringLiteral("/Holydays.dat"))) && !holidays.IsEmpty() && QuoteManager)
        QuoteManager->UpdateHolidays(holidays);
    TickTimer.SetEnabled(true);
    if (Synchronizer)
        Synchronizer->Start();
    AddSysLog("Connect to server");
    SetStatusPanel(0, AnsiString(8, ' ') + UserName);
    if (ConnectInfoForm)
        ConnectInfoForm->close();
    LoadDefaultConfig();
    if (PasswordDlg) {
        // The server's own address, also when the session runs through a proxy.
        bool ok = false;
        const int port = PasswordDlg->ServerPort.trimmed().toInt(&ok);
        Settings().WriteString("User", PasswordDlg->DemoAccount->isChecked() ? "LastConnectDemo" : "LastConnect",
                               PasswordDlg->ServerHost + ":" + AnsiString::number(port));
    }
    ServerChoice = 0;
}

void TQuoteStation::OnDisconnected()
{
    if (PosManager)
        PosManager->ClearFigures();
    ConnectionState = csOffline;
    Unlocked = true;
    TickTimer.SetEnabled(false);
    // A watch left running would end a fresh reconnection attempt at its 22nd tick, and the loader would
    // send a finished session's requests.
    AuthoriseTimer.SetEnabled(false);
    LoadingTimer.SetEnabled(false);
    if (Synchronizer)
        Synchronizer->Stop();
    UpdateControls();
    SaveOfflineServices();
    if (QuoteManager)
        QuoteManager->FreeDdeItems();
    if (MsgReceiver)
        MsgReceiver->ClearQueue();
    AddSysLog("Disconnect from server\r\n");
    SetStatusPanel(0, "");
}

// ==================================================================================================
// Session timers
// ==================================================================================================

void TQuoteStation::TickTimerTimer()
{
    ServerTime += OneSecond;
    // Whole seconds of the clock, rounded, so that summed steps of one second still meet second 0.
    const long long seconds = std::llround(ServerTime * 86400.0);
    if (seconds % 60 == 0 && ChartMinuteHook)
        ChartMinuteHook(TCandleTime(ServerTime));
}

void TQuoteStation::OnServerClock(TIPString& message)
{
    ServerTime = message.ReadDateTime();
    TickTimer.SetEnabled(true);
    TickTimerTimer();
}

void TQuoteStation::AuthoriseTimerTimer()
{
    ++AuthoriseTimer.Tag;
    const AnsiString status = Synchronizer ? Synchronizer->GetStatusText() : AnsiString();
    if (ConnectionState != csOnline) {
        if (AuthoriseTimer.Tag == 22) {
            AuthoriseTimer.SetEnabled(false);
            SetStatusPanel(8, "Offline");
            StatusOnline = false;
            if (statusBar())
                statusBar()->repaint();
            // Closed as the network would close it, the state left as it is: the close event then cleans
            // up and, with AutoReconnect, walks on to the next server.
            Client().Socket().abort();
        }
        return;
    }
    if (AuthoriseTimer.Tag < 27) {
        if (status.contains("ms") || status.contains("Online")) {
            SetStatusPanel(8, status == "Online" ? status : status + ", " + TrafficText);
            StatusOnline = true;
        }
    } else {
        SetStatusPanel(8, "No signal");
    }
}

void TQuoteStation::LoadingTimerTimer()
{
    auto request = [this](unsigned char code) {
        TIPString m;
        m.AddByte(code);
        m.AddString(UserName);
        if (MsgReceiver)
            MsgReceiver->AddRequest(MsgRequest, TProgressClosure(), m);
    };
    switch (LoadingTimer.Tag) {
    case 6:
        if (HasService(sfTraderChat)) {
            TIPString m;
            m.AddByte(MsgTraderLogins);
            m.AddString(UserName);
            SendToServer(m);
        }
        break;
    case 7:
        request(MsgTrades);
        break;
    case 8:
        request(MsgOrderStatistic);
        break;
    case 9:
        request(MsgAccountOps);
        break;
    case 50:
        if (HasService(sfWebSpam)) {
            LoadingTimer.SetEnabled(false);
            OpenServerWebPage();
        }
        break;
    default:
        break;
    }
    ++LoadingTimer.Tag;
}

void TQuoteStation::OpenServerWebPage()
{
    // The page is only visited, as the broker counts visits: a plain GET whose answer is not read, and
    // nothing but a web address is followed. No browser runs the page's scripts.
    const QUrl url(AnsiToQt(WebPageUrl));
    if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https") || url.host().isEmpty())
        return;
    if (!FWebPageNetwork)
        FWebPageNetwork = new QNetworkAccessManager(this);
    QNetworkReply* reply = FWebPageNetwork->get(QNetworkRequest(url));
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    // The visit is counted once the request is answered; the page itself would only pile up unread.
    connect(reply, &QNetworkReply::readyRead, reply, &QNetworkReply::abort);
    ++WebPageVisits;
}

// ==================================================================================================
// Server choices and reconnection
// ==================================================================================================

AnsiString TQuoteStation::ServerForChoice(int choice, bool demo, const AnsiString& previous) const
{
    const TIniFile ini = Settings();
    const AnsiString a1 = ini.ReadString("User", "Address1", TPasswordDlg::DefaultServerHost1);
    const AnsiString a2 = ini.ReadString("User", "Address2", TPasswordDlg::DefaultServerHost2);
    const AnsiString a3 = ini.ReadString("User", "Address3", TPasswordDlg::DefaultServerHost3);
    const AnsiString p1 = ini.ReadString("User", "Port1", ":11080");
    const AnsiString p2 = ini.ReadString("User", "Port2", ":16080");
    const AnsiString p3 = ini.ReadString("User", "Port3", ":443");
    if (demo) {
        switch (choice) {
        case 0: return ini.ReadString("User", "LastConnectDemo", AnsiString(TPasswordDlg::DefaultServerHost1) + ":443");
        case 1: return a1 + p3;
        case 2: return a2 + p2;
        case 3: return a1 + p2;
        case 4: return a3 + p2;
        default: return a3 + p3;
        }
    }
    switch (choice) {
    case 0: return ini.ReadString("User", "LastConnect", AnsiString(TPasswordDlg::DefaultServerHost1) + ":11080");
    case 1: return a1 + p1;
    case 2: return a2 + p1;
    case 3: return a2 + p3;
    case 4: return a3 + p1;
    default: return previous;
    }
}

void TQuoteStation::FastConnect1Click()
{
    CreateSessionDialogs();
    if (!ConnectInfoForm->isVisible())
        ConnectInfoForm->show();
    const TIniFile ini = Settings();
    UserName = ini.ReadString("User", "Login", "");
    Password = SecretStore ? SecretStore->Value(TSecretStore::AccountPassword) : AnsiString();
    ServerAddress = ServerForChoice(ServerChoice, PasswordDlg->DemoAccount->isChecked(), ServerAddress);
    PasswordDlg->ReadProxyMembers("0");
    // A remembered password still on its way from the keyring (the account's, or the proxy's when the
    // proxy asks for one): the attempt follows its arrival. A proxy password sent empty is refused, and a
    // refusal is not retried.
    const bool accountComing = (UserName.isEmpty() || Password.isEmpty()) && SecretStore &&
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
                if (!ReconnectCancelled && ConnectionState == csOffline)
                    FastConnect1Click();
            }, Qt::SingleShotConnection);
        }
        return;
    }
    if (UserName.isEmpty() || Password.isEmpty())
        return;
    const qsizetype colon = ServerAddress.indexOf(':');
    PasswordDlg->ServerHost = colon < 0 ? AnsiString() : ServerAddress.left(colon);
    PasswordDlg->ServerPort = colon < 0 ? ServerAddress : ServerAddress.mid(colon + 1);
    PasswordDlg->Connect();
}

void TQuoteStation::StartReconnectTimer()
{
    ReconnectTimer.SetEnabled(true);
}

void TQuoteStation::ReconnectTimerTimer()
{
    ServerChoice = (ServerChoice + 1) % 6;
    if (!ReconnectCancelled)
        FastConnect1Click();
    ReconnectTimer.SetEnabled(false);
}

void TQuoteStation::ReadProxySettings()
{
    // Runs once while the window is created: the login side is set up with it.
    CreateSessionDialogs();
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
