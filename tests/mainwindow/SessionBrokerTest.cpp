// The session against the local test broker on loopback: a user logs in through the dialog, the granted
// services switch the controls, the loader's requests reach the broker, refusals leave the terminal
// offline, a silent server is given up, and a killed broker is found again over the server choices
// without the password being typed again or written anywhere in the home folder.
#include "connection/Session.h"
#include "connection/MsgCodes.h"
#include "connection/ServerLink.h"
#include "mainwindow/ConnectInfoForm.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/MainMenus.h"
#include "mainwindow/PasswordDlg.h"
#include "mainwindow/QuoteStation.h"
#include "market/OptRequestForm.h"
#include "forms/SlimForm.h"
#include "forms/WindowKind.h"
#include "platform/Base64.h"
#include "platform/FileUtil.h"
#include "platform/SecretStore.h"
#include "support/TempHome.h"
#include "testbroker/BrokerLogin.h"
#include "testbroker/TestBroker.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QCheckBox>
#include <QDirIterator>
#include <QSet>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

namespace {

constexpr int WaitMs = 15000;

// A click as the window system delivers it: a window that a modal box blocks never gets it.
void ClickAsUser(QWidget* widget)
{
    QWidget* top = widget->window();
    ASSERT_TRUE(top->windowHandle());
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, widget->mapTo(top, widget->rect().center()));
}

// A port nothing listens on.
quint16 DeadPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    return s.serverPort();
}

class SessionBrokerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TSessionTimer::RealTime = false;
        StartBroker(0);
        Port = Broker->Port();
        Dead = DeadPort();
    }
    void TearDown() override
    {
        Station.reset();
        Broker.reset();
        TSessionTimer::RealTime = true;
    }

    void StartBroker(quint16 port)
    {
        Broker = std::make_unique<TTestBroker>();
        ASSERT_TRUE(Broker->Listen(port));
        BrokerLogin(*Broker).Accounts.append(TBrokerLogin::DemoAccount());
    }
    // The broker goes away as a crashed server would: listening stops and every connection drops.
    void KillBroker()
    {
        Broker->DropLink();
        Broker.reset();
    }

    // Demo account: choice 0 and the third port text lead to the broker, the second port text nowhere. The
    // servers may be given by a name, as brokers give them.
    void StartStation(const QByteArray& host = "127.0.0.1")
    {
        const QByteArray p = QByteArray::number(Port), d = QByteArray::number(Dead), h = host;
        ASSERT_TRUE(WriteFileWhole(Home.File("KL_setup.ini"),
                                   "[Translator]\r\nInterfaceLanguage=0\r\n[User]\r\nLogin=demo\r\nLastConnectDemo=" + h + ":" +
                                       p + "\r\nAddress1=" + h + "\r\nAddress2=" + h + "\r\nAddress3=" + h + "\r\nPort2=:" + d +
                                       "\r\nPort3=:" + p + "\r\n[Settings]\r\nDemoAccount=1\r\nAutoReconnect=1\r\nProxyType=0\r\n"));
        Station = std::make_unique<TQuoteStation>(Home.Path());
        Station->MessageBoxHook = [this](const QString& text, const QString&, int icon, int) {
            Boxes.append({text, icon});
            return int(QMessageBox::Ok);
        };
        Station->FormShow();
        // The commands of the rule table get a handler where their window is not built yet, so that
        // the rules alone decide.
        for (const TControlState& row : SessionControlStates({}, false))
            if (const TCommandRow* command = FindCommandRow(row.Name); command && !Station->CommandAvailable(*command))
                Station->SetCommandHandler(row.Name, [](int) {});
    }

    // Types the password into the login dialog and presses Enter, as a user does.
    void LogInByHand(const char* password)
    {
        Station->findChild<QAction*>("Connect")->trigger();
        QApplication::processEvents();
        ASSERT_EQ(PasswordDlg->Login->text(), "demo");
        QTest::keyClicks(PasswordDlg->Passw, password);
        QTest::keyClick(PasswordDlg->Passw, Qt::Key_Return);
        ASSERT_FALSE(PasswordDlg->isVisible());
    }
    bool WaitOnline()
    {
        return WaitFor([this] { return Station->Session().ConnectionState == csOnline && Station->Session().LoadingTimer.Enabled(); }, WaitMs);
    }

    // Every file of the home folder that holds the text.
    QStringList FilesHolding(const QByteArray& text) const
    {
        QStringList found;
        QDirIterator it(Home.Path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QByteArray bytes;
            if (ReadFileWhole(path, bytes) && bytes.contains(text))
                found << path;
        }
        return found;
    }

    struct TBox
    {
        QString Text;
        int Icon;
    };
    TTempHome Home;
    std::unique_ptr<TTestBroker> Broker;
    std::unique_ptr<TQuoteStation> Station;
    quint16 Port = 0, Dead = 0;
    QList<TBox> Boxes;
};

TEST_F(SessionBrokerTest, UserLogsInAndServicesSwitchTheControls)
{
    StartStation();
    LogInByHand("demo123");
    ASSERT_TRUE(WaitOnline());
    EXPECT_EQ(Station->StatusPanel(0), "        demo");
    ASSERT_EQ(BrokerLogin(*Broker).Seen.size(), 1);
    EXPECT_EQ(BrokerLogin(*Broker).Seen[0].Password, "demo123");
    EXPECT_EQ(BrokerLogin(*Broker).Seen[0].Version, Station->ConfigVersion);

    const TServiceBits granted = ParseServicesText(TBrokerLogin::DemoAccount().Services);
    EXPECT_EQ(Station->Session().Services, granted);
    for (const TControlState& row : SessionControlStates(granted, true)) {
        SCOPED_TRACE(row.Name);
        auto* action = Station->findChild<QAction*>(row.Name);
        if (!action)
            continue;
        if (row.Visible >= 0) {
            EXPECT_EQ(action->isVisible(), bool(row.Visible));
        }
        if (row.Enabled >= 0 && action->isVisible()) {
            EXPECT_EQ(action->isEnabled(), bool(row.Enabled));
        }
    }
    // The demo account trades every market it quotes.
    EXPECT_TRUE(Station->findChild<QAction*>("SetOrdFX")->isEnabled());
    EXPECT_TRUE(Station->findChild<QAction*>("SetOrdCFD")->isEnabled());
    EXPECT_TRUE(Station->findChild<QAction*>("SetOrdFUT")->isEnabled());
    // Trading > Set Order opens the order ticket.
    QAction* setOrder = Station->findChild<QAction*>("SetOrder");
    ASSERT_TRUE(setOrder->isEnabled());
    setOrder->trigger();
    EXPECT_TRUE(Station->Forms().HasFormOfKind(wkSetOrder));
    EXPECT_FALSE(Station->findChild<QAction*>("Connect")->isEnabled());
    EXPECT_TRUE(Station->findChild<QAction*>("Disconnect")->isEnabled());
    // Connect while the socket is active does nothing; Disconnect ends the session without reconnecting.
    Station->ConnectExecute();
    EXPECT_FALSE(PasswordDlg->isVisible());
    Station->findChild<QAction*>("Disconnect")->trigger();
    ASSERT_TRUE(WaitFor([this] { return !Station->Session().IsSocketActive(); }, WaitMs));
    EXPECT_EQ(Station->Session().ConnectionState, csOffline);
    EXPECT_FALSE(Station->Session().ReconnectTimer.Enabled());
    EXPECT_TRUE(Station->findChild<QAction*>("Connect")->isEnabled());
    // The session's server is remembered as the server's own address.
    QByteArray ini;
    ReadFileWhole(Home.File("KL_setup.ini"), ini);
    EXPECT_TRUE(ini.contains("LastConnectDemo=127.0.0.1:" + QByteArray::number(Port)));
}

// Stands in for the system's resolver: every name is answered only when the test lets it.
struct THeldLookups
{
    QStringList Names;
    QList<TServerLink::TAnswer> Answers;

    void Install(TServerLink& link)
    {
        link.SetResolver([this](const QString& name, TServerLink::TAnswer answer) {
            Names << name;
            Answers << std::move(answer);
        });
    }
    void Release()
    {
        const QList<TServerLink::TAnswer> answers = std::exchange(Answers, {});
        for (const TServerLink::TAnswer& answer : answers)
            answer({QHostAddress(QHostAddress::LocalHost)});
    }
};

TEST_F(SessionBrokerTest, AnAttemptCalledOffWhileItsServerIsLookedUpNeverConnects)
{
    StartStation("quotes.broker.test");
    THeldLookups lookups;
    lookups.Install(Station->Session().Client());
    // A session first, found through the same slow name, so that the automatic attempt has its password.
    LogInByHand("demo123");
    ASSERT_EQ(lookups.Names, QStringList {"quotes.broker.test"});
    lookups.Release();
    ASSERT_TRUE(WaitOnline());
    Station->findChild<QAction*>("Disconnect")->trigger();
    ASSERT_TRUE(WaitFor([this] { return !Station->Session().IsSocketActive(); }, WaitMs));
    const int sessions = Broker->SessionCount();

    struct TRow
    {
        const char* Name;
        bool Automatic; // the attempt of the reconnect timer, else the login dialog's
        std::function<void()> CallOff;
    };
    const TRow rows[] = {
        {"Disconnect", false, [this] { Station->findChild<QAction*>("Disconnect")->trigger(); }},
        {"the reconnect box's Cancel", true, [] { ConnectInfoForm->Button1->click(); }},
        {"exit", false, [this] {
             // Yes to "You are online! Exit anyway?", no desktop saved.
             Station->MessageBoxHook = [](const QString& text, const QString&, int, int) {
                 return int(text.contains("Exit anyway") ? QMessageBox::Yes : QMessageBox::No);
             };
             EXPECT_TRUE(Station->close());
         }},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        lookups.Names.clear();
        if (row.Automatic) {
            Station->Session().ReconnectTimerTimer();
            ASSERT_TRUE(ConnectInfoForm->isVisible());
        } else {
            LogInByHand("demo123");
        }
        ASSERT_EQ(lookups.Names, QStringList {"quotes.broker.test"});
        ASSERT_TRUE(Station->Session().IsSocketActive());
        row.CallOff();
        EXPECT_EQ(Station->StatusPanel(8), "Offline");
        // The name's answer comes late: nothing is connected to it and the terminal stays offline.
        lookups.Release();
        QTest::qWait(300);
        EXPECT_EQ(Broker->SessionCount(), sessions);
        EXPECT_EQ(BrokerLogin(*Broker).Seen.size(), 1);
        EXPECT_FALSE(Station->Session().IsSocketActive());
        EXPECT_EQ(Station->Session().ConnectionState, csOffline);
        EXPECT_EQ(Station->StatusPanel(8), "Offline");
        EXPECT_FALSE(Station->Session().ReconnectTimer.Enabled());
    }
}

TEST_F(SessionBrokerTest, AnAutomaticAttemptWaitingForTheKeyringStaysCalledOff)
{
    StartStation();
    // The remembered password is still on its way from the keyring when the reconnect timer ticks.
    SecretStore->Hold();
    SecretStore->Load(TSecretStore::AccountPassword);
    Station->Session().ReconnectTimerTimer();
    ASSERT_TRUE(ConnectInfoForm->isVisible());
    ASSERT_FALSE(Station->Session().IsSocketActive());
    // The user cancels the reconnect box, then opens the login dialog and cancels it too.
    ConnectInfoForm->Button1->click();
    Station->findChild<QAction*>("Connect")->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(PasswordDlg->isVisible());
    PasswordDlg->CancelBtn->click();
    ASSERT_FALSE(PasswordDlg->isVisible());
    // The keyring answers: the password is there now, and still nothing connects.
    SecretStore->Store(TSecretStore::AccountPassword, "demo123", false);
    SecretStore->Release();
    ASSERT_TRUE(WaitFor([] { return !SecretStore->Loading(TSecretStore::AccountPassword); }, WaitMs));
    QTest::qWait(300);
    EXPECT_EQ(Broker->SessionCount(), 0);
    EXPECT_FALSE(Station->Session().IsSocketActive());
    EXPECT_FALSE(ConnectInfoForm->isVisible());
}

TEST_F(SessionBrokerTest, AServerTheSystemFailsAtOnceIsTriedAgainAtEveryStep)
{
    // The system fails a connect to the broadcast address at once, before anything goes out, as it fails
    // every address while the network is down: each failure still arms the next attempt.
    StartStation("255.255.255.255");
    SecretStore->Store(TSecretStore::AccountPassword, "demo123", false);
    TSession& session = Station->Session();
    session.StartReconnectTimer();
    for (int step = 1; step <= 6; ++step) {
        SCOPED_TRACE(step);
        session.ReconnectTimerTimer();
        EXPECT_TRUE(ConnectInfoForm->isVisible());
        ASSERT_TRUE(WaitFor([&] { return session.ReconnectTimer.Enabled() && !session.IsSocketActive(); }, WaitMs));
        EXPECT_EQ(session.ServerAddress.left(16), "255.255.255.255:");
        EXPECT_EQ(Station->StatusPanel(8), "Offline");
        EXPECT_FALSE(Station->findChild<QAction*>("Disconnect")->isEnabled());
    }
}

TEST_F(SessionBrokerTest, LoaderSendsItsRequestsAtTheirTicks)
{
    StartStation();
    LogInByHand("demo123");
    ASSERT_TRUE(WaitOnline());
    // Empty replies, so that the queue moves on to its next request.
    for (unsigned char code : {MsgTrades, MsgOrderStatistic, MsgAccountOps})
        Broker->OnRequest(code, [](TBrokerSession&, TIPString&) { return QList<TIPString>(); });
    QSet<qint64> ids;
    QList<int> sentAt; // tick at which each message of interest reached the broker
    QList<unsigned char> codes;
    int seen = 0;
    int tick = 0;
    // Takes the messages the broker got since the last look.
    auto collect = [&] {
        for (; seen < Broker->Received.size(); ++seen) {
            const TBrokerMessage& m = Broker->Received[seen];
            if (m.Code != MsgRequest && m.Code != MsgTraderLogins)
                continue;
            TIPString body = m.Body;
            unsigned char code = m.Code;
            if (code == MsgRequest) {
                const qint64 id = body.ReadInt();
                if (body.ReadInt() != 0 || ids.contains(id))
                    continue; // a later part's acknowledgement or a re-send
                ids.insert(id);
                code = body.ReadByte();
            }
            if (body.ReadString() == "demo") {
                codes.append(code);
                sentAt.append(tick);
            }
        }
        return codes.size();
    };
    for (tick = 0; tick <= 12; ++tick) {
        Station->Session().LoadingTimerTimer();
        if (tick >= 6 && tick <= 9)
            EXPECT_TRUE(WaitFor([&] { return collect() == tick - 5; }, WaitMs));
        else
            collect();
    }
    // Nothing more after tick 9: a marker sent now arrives after anything the later ticks sent.
    constexpr unsigned char Marker = 250;
    TIPString marker;
    marker.AddByte(Marker);
    Station->SendToServer(marker);
    ASSERT_TRUE(WaitFor([&] { return !Broker->ReceivedWithCode(Marker).isEmpty(); }, WaitMs));
    collect();
    // The demo account has TraderChat: the trader list goes out at tick 6, straight, not queued.
    EXPECT_EQ(codes, QList<unsigned char>({MsgTraderLogins, MsgTrades, MsgOrderStatistic, MsgAccountOps}));
    EXPECT_EQ(sentAt, QList<int>({6, 7, 8, 9}));
}

TEST_F(SessionBrokerTest, RefusalsShowTheirTextAndStayOffline)
{
    StartStation();
    const struct { unsigned char Code; const char* Text; } cases[] = {
        {2, "Your password is wrong"},
        {3, "Your password is wrong"},
        {4, "Your login is wrong"},
        {5, "This version of Brinvaldex is not provide now.\n Please, replace it."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Code));
        Boxes.clear();
        BrokerLogin(*Broker).RefuseCode = c.Code;
        LogInByHand("demo123");
        ASSERT_TRUE(WaitFor([this] { return !Boxes.isEmpty(); }, WaitMs));
        EXPECT_EQ(Boxes[0].Text, c.Text);
        QTest::qWait(0);
        EXPECT_EQ(Station->Session().ConnectionState, csOffline);
        EXPECT_FALSE(Station->Session().ReconnectTimer.Enabled()) << "a refusal is not retried";
    }
    // The real check: a wrong password and an unknown login.
    BrokerLogin(*Broker).RefuseCode = 0;
    Boxes.clear();
    LogInByHand("wrong");
    ASSERT_TRUE(WaitFor([this] { return !Boxes.isEmpty(); }, WaitMs));
    EXPECT_EQ(Boxes[0].Text, "Your password is wrong");
    EXPECT_EQ(Station->Session().ConnectionState, csOffline);
}

// The reconnect box says an attempt is under way: it goes as soon as none is, and none follows.
TEST_F(SessionBrokerTest, TheReconnectBoxGoesWhenNoAttemptFollows)
{
    StartStation();
    ASSERT_TRUE(WaitFor([] { return !SecretStore->Loading(TSecretStore::AccountPassword); }, WaitMs));
    struct TRow
    {
        const char* Name;
        std::function<void()> Prepare;
        std::function<void()> EndAttempt;
    };
    const TRow rows[] = {
        {"no password to log in with", [] {}, [] {}},
        {"a refused login", [this] {
             SecretStore->Store(TSecretStore::AccountPassword, "wrong", false);
             BrokerLogin(*Broker).Silent = false;
         },
         [this] {
             ASSERT_TRUE(WaitFor([this] { return !Boxes.isEmpty(); }, WaitMs));
             EXPECT_EQ(Boxes[0].Text, "Your password is wrong");
         }},
        {"the Disconnect action", [this] {
             SecretStore->Store(TSecretStore::AccountPassword, "demo123", false);
             BrokerLogin(*Broker).Silent = true;
         },
         [this] {
             ASSERT_TRUE(WaitFor([this] { return BrokerLogin(*Broker).Seen.size() == 2; }, WaitMs));
             Station->findChild<QAction*>("Disconnect")->trigger();
         }},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        Boxes.clear();
        row.Prepare();
        // The automatic attempt, as at start-up or after a lost session.
        Station->FastConnect1Click();
        row.EndAttempt();
        ASSERT_TRUE(WaitFor([this] { return !Station->Session().IsSocketActive(); }, WaitMs));
        EXPECT_FALSE(ConnectInfoForm->isVisible());
        EXPECT_FALSE(Station->Session().ReconnectTimer.Enabled());
    }
}

TEST_F(SessionBrokerTest, ServerClosingWhileTheRefusalIsReadStartsNoReconnection)
{
    StartStation();
    BrokerLogin(*Broker).RefuseCode = 2;
    // The box waits for the user as a real one does, and the server hangs up meanwhile.
    bool linkUpAtBox = true;
    Station->MessageBoxHook = [this, &linkUpAtBox](const QString& text, const QString&, int icon, int) {
        Boxes.append({text, icon});
        linkUpAtBox = Station->Session().IsSocketActive();
        Broker->DropLink();
        EXPECT_TRUE(WaitFor([this] { return !Station->Session().Client().IsActive(); }, WaitMs));
        QApplication::processEvents();
        return int(QMessageBox::Ok);
    };
    LogInByHand("demo123");
    ASSERT_TRUE(WaitFor([this] { return !Boxes.isEmpty(); }, WaitMs));
    EXPECT_EQ(Boxes[0].Text, "Your password is wrong");
    EXPECT_FALSE(linkUpAtBox) << "nothing more of the server's is read while the box is up";
    EXPECT_EQ(Station->Session().ConnectionState, csOffline);
    EXPECT_FALSE(Station->Session().ReconnectTimer.Enabled()) << "a refusal is not retried";
}

TEST_F(SessionBrokerTest, APushCutShorterThanItsLengthIsDroppedAndTheSessionStays)
{
    StartStation();
    LogInByHand("demo123");
    ASSERT_TRUE(WaitOnline());
    // The last part of a push whose length field claims far more than it holds; the bytes that are there
    // are a refusal's.
    TIPString refusal;
    refusal.AddByte(2);
    TIPString part;
    part.AddByte(37);
    part.AddInt(41);     // push id
    part.AddInt(1);      // part
    part.AddInt(1);      // total: the last part
    part.AddInt(114931); // length
    part += TIPString(TTestBroker::NestedBody({refusal, refusal, refusal}));
    Broker->Send(part);
    // A whole push after it: a desk notice, which opens the chat window.
    Broker->SendPush(37, 42, {DeskLine(MsgAdminNotice, "after the cut push")}, 1);
    ASSERT_TRUE(WaitFor([this] { return Station->Forms().HasFormOfKind(wkChat); }, WaitMs));
    EXPECT_EQ(Station->Session().ConnectionState, csOnline);
    EXPECT_TRUE(Station->Session().IsSocketActive());
    for (const TBox& box : Boxes)
        ADD_FAILURE() << "box: " << box.Text.toStdString();
}

TEST_F(SessionBrokerTest, TheReconnectBoxCancelsOverABoxThatWaitsForItsAnswer)
{
    StartStation();
    Station->show();
    struct Case
    {
        const char* Name;
        std::function<void()> Open;          // opens the box, and returns once it is answered
        std::function<QWidget*(QWidget*)> No; // the box's button that answers it without effect
    };
    const Case cases[] = {
        {"the exit question", [this] { Station->close(); },
         [](QWidget* box) -> QWidget* {
             auto* question = qobject_cast<QMessageBox*>(box);
             EXPECT_TRUE(question && question->text() == "You are online! Exit anyway?");
             return question ? question->button(QMessageBox::No) : nullptr;
         }},
        {"the option request",
         [this] {
             auto* request = Station->findChild<QAction*>("Bysymbol1");
             ASSERT_TRUE(request && request->isEnabled());
             request->trigger();
         },
         [](QWidget* box) -> QWidget* {
             auto* request = qobject_cast<TOptRequestForm*>(box);
             EXPECT_TRUE(request);
             return request ? request->BtnCancel : nullptr;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (!Broker)
            StartBroker(Port);
        LogInByHand("demo123");
        ASSERT_TRUE(WaitOnline());
        // Real boxes, answered by clicks.
        Station->MessageBoxHook = nullptr;
        bool cancelled = false;
        bool answered = false;
        QTimer::singleShot(0, Station.get(), [&] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_TRUE(box);
            QWidget* no = c.No(box);
            // The server goes away while the box waits; the terminal starts reconnecting.
            KillBroker();
            if (WaitFor([this] { return Station->Session().ReconnectTimer.Enabled(); }, WaitMs)) {
                Station->Session().ReconnectTimerTimer();
                EXPECT_TRUE(ConnectInfoForm->isVisible());
                ClickAsUser(ConnectInfoForm->Button1);
                cancelled = !ConnectInfoForm->isVisible();
            }
            // The box is answered once the reconnect box has gone.
            if (no && QApplication::activeModalWidget() == box) {
                ClickAsUser(no);
                answered = !box->isVisible();
            }
            // Whatever failed above, nothing is left waiting.
            if (ConnectInfoForm->isVisible())
                ConnectInfoForm->close();
            if (auto* dialog = qobject_cast<QDialog*>(box); dialog && dialog->isVisible())
                dialog->reject();
        });
        c.Open();
        EXPECT_TRUE(cancelled) << "Cancel did nothing";
        EXPECT_TRUE(answered);
        EXPECT_TRUE(Station->isVisible());
        EXPECT_TRUE(Station->Session().ReconnectCancelled);
        EXPECT_EQ(Station->Session().ConnectionState, csOffline);
        // Cancelled: the reconnect timer makes no further attempt.
        Station->Session().ReconnectTimerTimer();
        EXPECT_FALSE(ConnectInfoForm->isVisible());
        Station->MessageBoxHook = [this](const QString& text, const QString&, int icon, int) {
            Boxes.append({text, icon});
            return int(QMessageBox::Ok);
        };
    }
}

TEST_F(SessionBrokerTest, TheVisitedWebPageIsNotDownloaded)
{
    // The server's page is only visited; an endless answer must not pile up unread in memory.
    StartStation();
    QTcpServer web;
    ASSERT_TRUE(web.listen(QHostAddress::LocalHost));
    QByteArray request;
    qint64 served = 0;
    bool closedByTerminal = false;
    const QByteArray chunk(64 * 1024, 'x');
    QObject::connect(&web, &QTcpServer::newConnection, [&] {
        QTcpSocket* s = web.nextPendingConnection();
        auto more = [s, &served, &chunk] {
            // 32 MB at most, then the line stays open as a slow server's would.
            if (served < 32 * 1024 * 1024 && s->bytesToWrite() < 256 * 1024) {
                s->write(chunk);
                served += chunk.size();
            }
        };
        QObject::connect(s, &QTcpSocket::bytesWritten, more);
        QObject::connect(s, &QTcpSocket::disconnected, [&closedByTerminal] { closedByTerminal = true; });
        QObject::connect(s, &QTcpSocket::readyRead, [s, &request, more] {
            request += s->readAll();
            if (request.contains("\r\n\r\n") && !request.contains("sent")) {
                request += "sent";
                s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 1000000000\r\n\r\n");
                more();
            }
        });
    });
    Station->Session().WebPageUrl = "http://127.0.0.1:" + AnsiString::number(web.serverPort()) + "/promo.html";
    Station->Session().OpenServerWebPage();
    EXPECT_EQ(Station->Session().WebPageVisits, 1);
    ASSERT_TRUE(WaitFor([&] { return closedByTerminal; }, WaitMs)) << served << " bytes served";
    EXPECT_TRUE(request.startsWith("GET /promo.html HTTP/1.1\r\n"));
}

TEST_F(SessionBrokerTest, SilentServerIsGivenUpAfterTwentyTwoTicks)
{
    StartStation();
    BrokerLogin(*Broker).Silent = true;
    LogInByHand("demo123");
    ASSERT_TRUE(WaitFor([this] { return Station->Session().ConnectionState == csAuthorising; }, WaitMs));
    for (int i = 0; i < 21; ++i)
        Station->Session().AuthoriseTimerTimer();
    EXPECT_EQ(Station->Session().ConnectionState, csAuthorising);
    Station->Session().AuthoriseTimerTimer();
    EXPECT_EQ(Station->StatusPanel(8), "Offline");
    EXPECT_FALSE(Station->Session().AuthoriseTimer.Enabled());
    ASSERT_TRUE(WaitFor([this] { return Station->Session().ConnectionState == csOffline && !Station->Session().IsSocketActive(); }, WaitMs));
    // Given up like a dropped line: with AutoReconnect the next server is tried.
    EXPECT_TRUE(Station->Session().ReconnectTimer.Enabled());
}

TEST_F(SessionBrokerTest, AProxyThatNeverAnswersIsGivenUpAfterTwentyTwoTicks)
{
    StartStation();
    // The proxy takes the connection and the greeting, and says nothing.
    QTcpServer proxy;
    ASSERT_TRUE(proxy.listen(QHostAddress::LocalHost));
    TLinkTarget target;
    target.ProxyType = ptSocks5;
    target.ProxyHost = "127.0.0.1";
    target.ProxyPort = QByteArray::number(proxy.serverPort());
    target.ServerHost = "127.0.0.1";
    target.ServerPort = QByteArray::number(Port);
    ASSERT_TRUE(Station->Session().Client().Connect(target));
    ASSERT_TRUE(WaitFor([&] { return Station->Session().ConnectionState == csSocks5Method; }, WaitMs));
    ASSERT_TRUE(Station->Session().AuthoriseTimer.Enabled());
    for (int i = 0; i < 21; ++i)
        Station->Session().AuthoriseTimerTimer();
    EXPECT_EQ(Station->Session().ConnectionState, csSocks5Method);
    Station->Session().AuthoriseTimerTimer();
    EXPECT_EQ(Station->StatusPanel(8), "Offline");
    ASSERT_TRUE(WaitFor([this] { return Station->Session().ConnectionState == csOffline && !Station->Session().IsSocketActive(); }, WaitMs));
    // Not a refusal: with AutoReconnect the next server is tried.
    EXPECT_TRUE(Station->Session().ReconnectTimer.Enabled());
}

TEST_F(SessionBrokerTest, KilledBrokerIsFoundAgainOverTheServerChoices)
{
    StartStation();
    LogInByHand("demo123");
    ASSERT_TRUE(WaitOnline());
    EXPECT_EQ(Station->Session().ServerChoice, 0);

    KillBroker();
    QStringList tried;
    auto nextAttempt = [&] {
        if (!WaitFor([this] { return Station->Session().ReconnectTimer.Enabled(); }, WaitMs))
            return false;
        EXPECT_EQ(Station->Session().ReconnectTimer.Interval(), 500);
        Station->Session().ReconnectTimerTimer();
        tried << QString::fromLatin1(Station->Session().ServerAddress);
        return true;
    };
    // Down: choices 1 (the broker's port, nobody there now), 2 and 3 (the dead port).
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(nextAttempt());
    EXPECT_TRUE(ConnectInfoForm->isVisible());
    StartBroker(Port);
    // Back: choice 4 still leads nowhere, choice 5 to the broker.
    ASSERT_TRUE(nextAttempt());
    ASSERT_TRUE(nextAttempt());
    ASSERT_TRUE(WaitOnline());
    const QString p = QString::number(Port), d = QString::number(Dead);
    EXPECT_EQ(tried, QStringList({"127.0.0.1:" + p, "127.0.0.1:" + d, "127.0.0.1:" + d, "127.0.0.1:" + d, "127.0.0.1:" + p}));
    EXPECT_EQ(Station->Session().ServerChoice, 0);
    EXPECT_FALSE(ConnectInfoForm->isVisible());
    // Logged in again with the password of the session, not typed again.
    ASSERT_EQ(BrokerLogin(*Broker).Seen.size(), 1);
    EXPECT_EQ(BrokerLogin(*Broker).Seen[0].Password, "demo123");
    EXPECT_FALSE(PasswordDlg->isVisible());

    // Nothing of the home folder holds the password, plain or coded.
    Station->Session().SaveOfflineServices();
    EXPECT_EQ(FilesHolding("demo123"), QStringList());
    EXPECT_EQ(FilesHolding(Base64Encode("demo123")), QStringList());
}

TEST_F(SessionBrokerTest, ScreenshotsOfTheLoginDialogAndTheOnlineWindow)
{
    StartStation();
    Station->resize(1000, 700);
    Station->show();
    Station->findChild<QAction*>("Connect")->trigger();
    QApplication::processEvents();
    QTest::keyClicks(PasswordDlg->Passw, "demo123");
    const QString dir = QStringLiteral(TL_BUILD_DIR);
    const QImage login = PasswordDlg->grab().toImage();
    ASSERT_FALSE(login.isNull());
    EXPECT_TRUE(login.save(dir + "/session-login.png"));
    QTest::keyClick(PasswordDlg->Passw, Qt::Key_Return);
    ASSERT_TRUE(WaitOnline());
    Station->Session().AuthoriseTimerTimer(); // the status panel shows the heartbeat
    QApplication::processEvents();
    const QImage online = Station->grab().toImage();
    ASSERT_FALSE(online.isNull());
    EXPECT_TRUE(online.save(dir + "/session-online.png"));
}

} // namespace
