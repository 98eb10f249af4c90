// The session of the main window without a server: the rule table of the controls, the server choices,
// the stepped session timers, the refusals, the clean-up, the proxy from the environment and the
// server's web page.
#include "connection/Session.h"
#include "platform/CandleTime.h"
#include "connection/MsgCodes.h"
#include "connection/MsgReceiver.h"
#include "connection/ServerLink.h"
#include "connection/Synchronizer.h"
#include "mainwindow/ConnectInfoForm.h"
#include "mainwindow/PasswordDlg.h"
#include "mainwindow/MainMenus.h"
#include "mainwindow/QuoteStation.h"
#include "platform/DateTime.h"
#include "platform/FileUtil.h"
#include "platform/SecretStore.h"
#include "support/TempHome.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QCheckBox>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

class SessionTest : public ::testing::Test
{
protected:
    void SetUp() override { TSessionTimer::RealTime = false; }
    void TearDown() override { TSessionTimer::RealTime = true; }

    // The settings file begins with the English interface.
    std::unique_ptr<TQuoteStation> Start(const QByteArray& settings = QByteArray())
    {
        EXPECT_TRUE(WriteFileWhole(Home.File("KL_setup.ini"), "[Translator]\r\nInterfaceLanguage=0\r\n" + settings));
        auto w = std::make_unique<TQuoteStation>(Home.Path());
        w->MessageBoxHook = [this](const QString& text, const QString& caption, int icon, int) {
            Boxes.push_back({text, caption, icon});
            return int(QMessageBox::Ok);
        };
        w->FormShow();
        // The login dialog is built when first needed; these tests reach it directly.
        w->CreateSessionDialogs();
        return w;
    }
    QByteArray SettingsText() const
    {
        QByteArray bytes;
        ReadFileWhole(Home.File("KL_setup.ini"), bytes);
        return bytes;
    }

    struct TBox
    {
        QString Text, Caption;
        int Icon;
    };
    TTempHome Home;
    std::vector<TBox> Boxes;
};

TEST_F(SessionTest, UpdateControlsFollowsTheRuleTable)
{
    auto w = Start();
    auto state = [&w](const char* name) {
        QAction* a = w->findChild<QAction*>(QString::fromLatin1(name));
        if (auto* menu = w->findChild<QMenu*>(QString::fromLatin1(name)))
            a = menu->menuAction();
        return QString("%1%2").arg(a->isVisible() ? 'V' : '-').arg(a->isEnabled() ? 'E' : '-');
    };
    const struct { const char* Name; AnsiString Services; bool Online; const char* Control; const char* Want; } cases[] = {
        {"TradingOnlineEnablesOrderEntry", "Trading;", true, "SetOrdFX", "VE"},
        {"TradingOfflineKeepsListsButNotOrderEntry", "Trading;", false, "SetOrdFX", "V-"},
        {"TradingOfflineLists", "Trading;", false, "ActiveOrd", "VE"},
        {"NoTradingHidesTradingMenu", "FX;", true, "Trading1", "--"},
        {"TradingShowsTradingMenu", "Trading;", true, "Trading1", "VE"},
        {"PerMarketTradingIsNotTrading", "FXTrading;", true, "SetOrdFX", "V-"},
        {"TradingMenuSetOrderOnline", "Trading;", true, "SetOrder", "VE"},
        {"TradingMenuSetOrderNeedsOnline", "Trading;", false, "SetOrder", "V-"},
        {"TraderChatIsNotChat", "TraderChat;", true, "ChatItem", "V-"},
        {"ChatEnablesChat", "Chat;", true, "ChatLogItem", "VE"},
        {"GraphWithoutCFDExtShowsDisabledCFDCharts", "Graph;", true, "GraphicCFD1", "V-"},
        {"GraphAndCFDExt", "Graph;CFDExt;", true, "GraphicCFD1", "VE"},
        {"NoGraphHidesCharts", "CFDExt;", true, "GraphicCFD1", "--"},
        {"CMPShowsForexMenu", "CMP;", true, "FX1", "VE"},
        {"AnyMarketEnablesQuotes", "INF;", false, "Quotes", "VE"},
        {"NoMarketDisablesQuotes", "News;", true, "TableManagerOpen", "V-"},
        {"AlarmFXNeedsOnline", "FX;", false, "SetAlarmFX", "V-"},
        {"AlarmINFOnline", "INFExt;", true, "SetAlarmINF", "VE"},
        {"HistoryMiniShowsHistoryManager", "HistoryMini;", true, "HistoryManager1", "VE"},
        {"OPTExtEnablesOptionTables", "OPTExt;", true, "Bysymbol1", "VE"},
        {"DBCSignalShowsItsLog", "DBCSignal;", true, "DBCLog1", "VE"},
        {"OnlineDisablesConnect", "", true, "Connect", "V-"},
        {"OfflineEnablesConnect", "", false, "Connect", "VE"},
        {"OfflineDisablesDisconnect", "", false, "Disconnect", "V-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        w->Session().ParseServices(c.Services);
        w->Session().ConnectionState = c.Online ? csOnline : csOffline;
        w->UpdateControls();
        EXPECT_EQ(state(c.Control), QString::fromLatin1(c.Want));
    }
    // The result does not depend on earlier calls: everything granted, then nothing.
    w->Session().ParseServices("Graph;CFDExt;Trading;Chat;");
    w->UpdateControls();
    w->Session().ParseServices("");
    w->Session().ConnectionState = csOnline;
    w->UpdateControls();
    EXPECT_EQ(state("GraphicCFD1"), "--");
    EXPECT_EQ(state("Trading1"), "--");
    // The alarm items are switched on online and left alone offline.
    EXPECT_EQ(state("TBAlarm"), "VE");
    w->Session().ConnectionState = csOffline;
    w->UpdateControls();
    EXPECT_EQ(state("TBAlarm"), "VE");
    EXPECT_EQ(w->StatusPanel(8), "Offline");
    EXPECT_FALSE(w->Session().StatusOnline);
}

TEST_F(SessionTest, ServerChoicesOfRealAndDemoAccounts)
{
    auto w = Start("[User]\r\nAddress1=a1.example\r\nAddress2=a2.example\r\nAddress3=a3.example\r\n"
                   "LastConnect=last.example:1\r\nLastConnectDemo=lastdemo.example:2\r\n");
    const struct { int Choice; bool Demo; const char* Want; } cases[] = {
        {0, false, "last.example:1"}, {1, false, "a1.example:11080"}, {2, false, "a2.example:11080"},
        {3, false, "a2.example:443"}, {4, false, "a3.example:11080"}, {5, false, "previous:9"},
        {0, true, "lastdemo.example:2"}, {1, true, "a1.example:443"}, {2, true, "a2.example:16080"},
        {3, true, "a1.example:16080"}, {4, true, "a3.example:16080"}, {5, true, "a3.example:443"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("choice %1 demo %2").arg(c.Choice).arg(c.Demo).toStdString());
        EXPECT_EQ(w->Session().ServerForChoice(c.Choice, c.Demo, "previous:9"), c.Want);
    }
}

TEST_F(SessionTest, ServerChoicesWithoutSettingsUseTheDefaultHosts)
{
    auto w = Start();
    EXPECT_EQ(w->Session().ServerForChoice(0, false, ""), AnsiString(TPasswordDlg::DefaultServerHost1) + ":11080");
    EXPECT_EQ(w->Session().ServerForChoice(0, true, ""), AnsiString(TPasswordDlg::DefaultServerHost1) + ":443");
    EXPECT_EQ(w->Session().ServerForChoice(3, false, ""), AnsiString(TPasswordDlg::DefaultServerHost2) + ":443");
    EXPECT_EQ(w->Session().ServerForChoice(5, true, ""), AnsiString(TPasswordDlg::DefaultServerHost3) + ":443");
}

TEST_F(SessionTest, ReconnectTimerWalksTheChoicesAndStopsWhenCancelled)
{
    auto w = Start("[User]\r\nLogin=joe\r\nAddress1=a1\r\nAddress2=a2\r\nAddress3=a3\r\n");
    PasswordDlg->DemoAccount->setChecked(false);
    SecretStore->Store(TSecretStore::AccountPassword, "pw", false);
    w->Session().StartReconnectTimer();
    EXPECT_TRUE(w->Session().ReconnectTimer.Enabled());
    EXPECT_EQ(w->Session().ReconnectTimer.Interval(), 500);
    QStringList seen;
    for (int i = 0; i < 7; ++i) {
        w->Session().ReconnectTimerTimer();
        EXPECT_FALSE(w->Session().ReconnectTimer.Enabled()); // one attempt per arming
        seen << QString::fromLatin1(PasswordDlg->ServerHost + ":" + PasswordDlg->ServerPort);
    }
    const QString last = QString::fromLatin1(TPasswordDlg::DefaultServerHost1) + ":11080";
    EXPECT_EQ(seen, QStringList({"a1:11080", "a2:11080", "a2:443", "a3:11080", "a3:11080", last, "a1:11080"}));
    EXPECT_EQ(w->Session().UserName, "joe");
    EXPECT_EQ(w->Session().Password, "pw");

    // Cancel in the reconnect box: the next tick makes no attempt.
    ConnectInfoForm->Button1->click();
    EXPECT_TRUE(w->Session().ReconnectCancelled);
    PasswordDlg->ServerHost.clear();
    w->Session().ReconnectTimerTimer();
    EXPECT_TRUE(PasswordDlg->ServerHost.isEmpty());
}

TEST_F(SessionTest, AuthorisationWatchGivesUpAfterTwentyTwoSilentTicks)
{
    auto w = Start();
    w->Session().SendLogin();
    EXPECT_EQ(w->Session().ConnectionState, csAuthorising);
    EXPECT_EQ(w->StatusPanel(8), "Authorising");
    ASSERT_TRUE(w->Session().AuthoriseTimer.Enabled());
    for (int i = 0; i < 21; ++i)
        w->Session().AuthoriseTimerTimer();
    EXPECT_EQ(w->StatusPanel(8), "Authorising");
    EXPECT_TRUE(w->Session().AuthoriseTimer.Enabled());
    w->Session().AuthoriseTimerTimer();
    EXPECT_EQ(w->StatusPanel(8), "Offline");
    EXPECT_FALSE(w->Session().AuthoriseTimer.Enabled());
    EXPECT_FALSE(w->Session().StatusOnline);
}

TEST_F(SessionTest, AuthorisationWatchWhileOnlineShowsHeartbeatThenNoSignal)
{
    auto w = Start();
    w->Session().SendLogin();
    w->Session().ConnectionState = csOnline;
    Synchronizer->Start(); // its status is "Online" until a ping comes back
    w->Session().TrafficText = "12 Kb";
    for (int i = 0; i < 26; ++i)
        w->Session().AuthoriseTimerTimer();
    EXPECT_EQ(w->StatusPanel(8), "Online");
    EXPECT_TRUE(w->Session().StatusOnline);
    w->Session().AuthoriseTimerTimer();
    EXPECT_EQ(w->StatusPanel(8), "No signal");
    // A message from the server resets the count; the heartbeat text returns on the next tick.
    w->Session().AuthoriseTimer.Tag = 0;
    w->Session().AuthoriseTimerTimer();
    EXPECT_EQ(w->StatusPanel(8), "Online");
    Synchronizer->Stop();
}

TEST_F(SessionTest, EndOfSessionStopsTheWatchAndTheLoader)
{
    auto w = Start();
    w->Session().SendLogin();
    w->Session().ConnectionState = csOnline;
    w->Session().ParseServices("Trading;Chat;Graph;FX;CMP;History;WebSpam;TraderChat;FXTrading;");
    w->Session().LoadingTimer.SetEnabled(true);
    w->Session().TickTimer.SetEnabled(true);
    w->Session().OnDisconnected();
    EXPECT_EQ(w->Session().ConnectionState, csOffline);
    EXPECT_FALSE(w->Session().AuthoriseTimer.Enabled());
    EXPECT_FALSE(w->Session().LoadingTimer.Enabled());
    EXPECT_FALSE(w->Session().TickTimer.Enabled());
    EXPECT_EQ(w->StatusPanel(8), "Offline");
    // Only the offline-kept services remain, and the settings file holds them for the next start.
    EXPECT_EQ(w->Session().ServicesToText(), "Graph;History;CMP;FX;");
    EXPECT_TRUE(SettingsText().contains("Services=Graph;History;CMP;FX;"));
    w.reset(); // one main window at a time: the managers are globals
    auto again = std::make_unique<TQuoteStation>(Home.Path());
    again->FormShow();
    EXPECT_TRUE(again->Session().HasService(sfGraph));
    EXPECT_FALSE(again->Session().HasService(sfTrading));
}

TEST_F(SessionTest, RefusalsShowTheirTextAndLeaveTheTerminalOffline)
{
    auto w = Start();
    const struct { unsigned char Code; const char* Text; int Icon; } cases[] = {
        {2, "Your password is wrong", QMessageBox::Critical},
        {3, "Your password is wrong", QMessageBox::Critical},
        {4, "Your login is wrong", QMessageBox::Critical},
        {5, "This version of Brinvaldex is not provide now.\n Please, replace it.", QMessageBox::NoIcon},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Code));
        Boxes.clear();
        w->Session().SendLogin();
        w->Session().OnLoginRefused(c.Code);
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Text, c.Text);
        EXPECT_EQ(Boxes[0].Caption, "Error");
        EXPECT_EQ(Boxes[0].Icon, c.Icon);
        EXPECT_EQ(w->Session().ConnectionState, csOffline);
    }
}

TEST_F(SessionTest, ClockTickStartsNewBarsAtEachMinute)
{
    auto w = Start();
    QList<TCandleTime> minutes;
    w->Session().ChartMinuteHook = [&minutes](const TCandleTime& t) { minutes.append(t); };
    w->Session().ServerTime = EncodeDate(2024, 3, 5) + EncodeTime(10, 15, 58, 0);
    w->Session().TickTimerTimer();
    EXPECT_TRUE(minutes.isEmpty());
    w->Session().TickTimerTimer();
    ASSERT_EQ(minutes.size(), 1);
    EXPECT_EQ(minutes[0].Minute, 10 * 60 + 16);
    EXPECT_EQ(minutes[0].Day, int(EncodeDate(2024, 3, 5)));
    // A whole hour of steps meets every minute once.
    for (int i = 0; i < 3600; ++i)
        w->Session().TickTimerTimer();
    EXPECT_EQ(minutes.size(), 61);

    // Message 27 at 10:15:59 sets the clock and moves it to the next minute at once.
    minutes.clear();
    TIPString m;
    m.AddDateTime(EncodeDate(2024, 3, 5) + EncodeTime(10, 15, 59, 0));
    w->Session().OnServerClock(m);
    EXPECT_TRUE(w->Session().TickTimer.Enabled());
    ASSERT_EQ(minutes.size(), 1);
    EXPECT_EQ(minutes[0].Minute, 10 * 60 + 16);
}

TEST_F(SessionTest, ProxyFromTheEnvironmentOnlyWhenTheSettingIsMissing)
{
    qputenv("http_proxy", "http://someone:secret@proxy.example:3128/");
    {
        auto w = Start("[Settings]\r\nProxyType=0\r\n");
        const QByteArray text = SettingsText();
        EXPECT_TRUE(text.contains("ProxyHost=proxy.example"));
        EXPECT_TRUE(text.contains("ProxyPort=3128"));
        EXPECT_FALSE(text.contains("secret"));
    }
    {
        auto w = Start("[Settings]\r\nProxyHost=\r\n");
        EXPECT_FALSE(SettingsText().contains("proxy.example"));
    }
    qunsetenv("http_proxy");
}

TEST_F(SessionTest, WebPageIsOnlyFetchedWithAPlainGet)
{
    QTcpServer web;
    ASSERT_TRUE(web.listen(QHostAddress::LocalHost));
    QByteArray request;
    QObject::connect(&web, &QTcpServer::newConnection, [&] {
        QTcpSocket* s = web.nextPendingConnection();
        QObject::connect(s, &QTcpSocket::readyRead, [s, &request] {
            request += s->readAll();
            if (request.contains("\r\n\r\n")) {
                s->write("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<script>alert(1)</script>");
                s->disconnectFromHost();
            }
        });
    });
    auto w = Start();
    w->Session().ParseServices("WebSpam;");
    w->Session().LoadingTimer.SetEnabled(true);
    for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "ftp://127.0.0.1/x"}) {
        w->Session().WebPageUrl = address;
        w->Session().LoadingTimer.Tag = 50;
        w->Session().LoadingTimerTimer();
    }
    EXPECT_EQ(w->Session().WebPageVisits, 0);
    w->Session().WebPageUrl = "http://127.0.0.1:" + AnsiString::number(web.serverPort()) + "/promo.html";
    w->Session().LoadingTimer.Tag = 50;
    w->Session().LoadingTimer.SetEnabled(true);
    w->Session().LoadingTimerTimer();
    EXPECT_EQ(w->Session().WebPageVisits, 1);
    EXPECT_FALSE(w->Session().LoadingTimer.Enabled());
    ASSERT_TRUE(WaitFor([&] { return request.contains("\r\n\r\n"); }, 10000));
    EXPECT_TRUE(request.startsWith("GET /promo.html HTTP/1.1\r\n"));
    // Without the service the page is never visited.
    w->Session().ParseServices("");
    w->Session().LoadingTimer.Tag = 50;
    w->Session().LoadingTimerTimer();
    EXPECT_EQ(w->Session().WebPageVisits, 1);
}

} // namespace

TEST_F(SessionTest, LoginMessageCarriesItsFieldsInOrderAndEndsAfterTheScreen)
{
    auto w = Start();
    w->Session().UserName = "joe";
    w->Session().Password = "p\xe0ss";
    PasswordDlg->ProxyType = ptSocks5;
    for (const auto& c : {std::pair<unsigned char, int>{0, 1}, {1, 0}, {7, 0}}) {
        SCOPED_TRACE(int(c.first));
        w->ChatMode = c.first;
        TIPString m = w->Session().LoginMessage();
        EXPECT_EQ(m.ReadByte(), MsgLogin);
        EXPECT_EQ(m.ReadByte(), ptSocks5);
        EXPECT_EQ(m.ReadString(), "joe");
        EXPECT_EQ(m.ReadString(), "p\xe0ss");
        EXPECT_EQ(m.ReadInt(), w->ConfigVersion);
        EXPECT_EQ(m.ReadByte(), c.second);
        for (int i = 0; i < 4; ++i) {
            const qint64 os = m.ReadInt();
            EXPECT_TRUE(os >= 0 && os <= 0xFFFFFFFFLL);
        }
        m.ReadString();
        const QSize screen = QGuiApplication::primaryScreen()->size();
        EXPECT_EQ(m.ReadInt(), screen.width());
        EXPECT_EQ(m.ReadInt(), screen.height());
        EXPECT_TRUE(m.IsEmpty());
    }
}

TEST_F(SessionTest, AttemptUnderWayCanBeCalledOffWithTheDisconnectAction)
{
    auto w = Start();
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    auto* disconnectAction = w->findChild<QAction*>("Disconnect");
    ASSERT_TRUE(disconnectAction);
    EXPECT_FALSE(disconnectAction->isEnabled());
    // A port that is no number makes no attempt, and the action stays off.
    PasswordDlg->ProxyType = ptDirect;
    PasswordDlg->ServerHost = "127.0.0.1";
    PasswordDlg->ServerPort = "x";
    PasswordDlg->Connect();
    EXPECT_FALSE(disconnectAction->isEnabled());
    PasswordDlg->ServerPort = QByteArray::number(server.serverPort());
    PasswordDlg->Connect();
    EXPECT_TRUE(w->Session().IsSocketActive());
    EXPECT_TRUE(disconnectAction->isEnabled());
    w->Session().AutoReconnect = true;
    disconnectAction->trigger();
    EXPECT_FALSE(w->Session().IsSocketActive());
    EXPECT_EQ(w->Session().ConnectionState, csOffline);
    EXPECT_FALSE(w->Session().ReconnectTimer.Enabled());
    // Called off before it connected, the attempt is cleaned up as a closed connection.
    EXPECT_FALSE(disconnectAction->isEnabled());
    EXPECT_TRUE(w->findChild<QAction*>("Connect")->isEnabled());
    EXPECT_EQ(w->StatusPanel(8), "Offline");
}
