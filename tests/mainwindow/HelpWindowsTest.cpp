// The Help menu against a local web server: the help file is kept only when a whole PDF arrived, Cancel
// and failures leave none; addresses leave the terminal only as http or https; the about box; the help box
// of the order ticket.
#include "mainwindow/HelpWindows.h"
#include "forms/SlimForm.h"
#include "mainwindow/QuoteStation.h"
#include "forms/WindowKind.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/StationChartHost.h"
#include "mainwindow/StationTradingHost.h"
#include "mainwindow/support/BrokerStation.h"
#include "trading/ListGridForm.h"
#include "platform/Codepage.h"
#include "platform/FileUtil.h"
#include "texts/LanManager.h"
#include "support/HttpFixture.h"
#include "support/TempHome.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int WaitMs = 10000;

// A machine where the desktop's services can start no program: none on the path, none named.
struct TNoBrowser
{
    QTemporaryDir NoPrograms;
    const QByteArray Path = qgetenv("PATH"), Browser = qgetenv("BROWSER"), Default = qgetenv("DEFAULT_BROWSER");
    TNoBrowser()
    {
        qputenv("PATH", QFile::encodeName(NoPrograms.path()));
        qunsetenv("BROWSER");
        qunsetenv("DEFAULT_BROWSER");
    }
    ~TNoBrowser()
    {
        qputenv("PATH", Path);
        for (const auto& [name, value] : {std::pair {"BROWSER", Browser}, std::pair {"DEFAULT_BROWSER", Default}})
            if (!value.isNull())
                qputenv(name, value);
        LanManager->SetLanguage(TLanManager::English);
    }
};

class HelpWindowsTest : public TStationTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(WriteLanguageSettings());
        OpenStation();
        Station->OpenExternal = [this](const QUrl& url) {
            Opened << url;
            return true;
        };
        // Nothing of help is built while the terminal starts.
        EXPECT_FALSE(DownloadHelp);
        EXPECT_FALSE(AboutBox);
        Station->CreateHelpDialogs();
        ASSERT_TRUE(DownloadHelp);
    }
    // Help > Help without a local file, then "ok"; waits until the window closed.
    void Download(const QString& address)
    {
        Station->HelpFileURL = QtToAnsi(address);
        Station->Command("Contents2")->trigger();
        ASSERT_TRUE(DownloadHelp->isVisible());
        QTest::mouseClick(DownloadHelp->Button1, Qt::LeftButton);
        EXPECT_FALSE(DownloadHelp->Button1->isEnabled());
        ASSERT_TRUE(WaitFor([] { return !DownloadHelp->isVisible(); }, WaitMs));
        EXPECT_TRUE(DownloadHelp->Button1->isEnabled());
        EXPECT_TRUE(Station->StatusPanel(6).isEmpty());
    }

    QList<QUrl> Opened;
};

TEST_F(HelpWindowsTest, OnlyAWholePdfBecomesTheHelpFile)
{
    const struct
    {
        const char* Name;
        int Status;
        QByteArray Body;
        bool Kept;
    } cases[] = {
        {"Pdf", 200, "%PDF-1.4\n" + QByteArray(5000, 'x'), true},
        {"NotFound", 404, "%PDF-1.4 but an error page", false},
        {"HtmlPage", 200, "<html><body>Moved</body></html>", false},
    };
    THttpFixture server;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QFile::remove(Station->HelpFilePath());
        Opened.clear();
        server.Status = c.Status;
        server.Page = c.Body;
        Download(server.Url(QStringLiteral("/BVHelp.pdf")));
        ASSERT_EQ(QFile::exists(Station->HelpFilePath()), c.Kept);
        if (c.Kept) {
            QByteArray bytes;
            ReadFileWhole(Station->HelpFilePath(), bytes);
            EXPECT_EQ(bytes, c.Body);
            ASSERT_EQ(Opened.size(), 1);
            EXPECT_EQ(Opened[0], QUrl::fromLocalFile(Station->HelpFilePath()));
        } else {
            EXPECT_TRUE(Opened.isEmpty());
        }
    }
    // With the file present, Help opens it without the download window; Reload Help deletes it first.
    server.Status = 200;
    server.Page = "%PDF-1.4\n";
    Download(server.Url());
    Opened.clear();
    Station->Command("Contents2")->trigger();
    EXPECT_FALSE(DownloadHelp->isVisible());
    EXPECT_EQ(Opened.size(), 1);
    Station->Command("ReloadHelp")->trigger();
    EXPECT_FALSE(QFile::exists(Station->HelpFilePath()));
    EXPECT_TRUE(DownloadHelp->isVisible());
    QTest::mouseClick(DownloadHelp->Button2, Qt::LeftButton);
    EXPECT_FALSE(DownloadHelp->isVisible());
    EXPECT_FALSE(QFile::exists(Station->HelpFilePath()));
}

TEST_F(HelpWindowsTest, CancelDuringTheTransferLeavesNoFileAndOpensNothing)
{
    // A server that sends the head of a large PDF and then waits.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QObject::connect(&server, &QTcpServer::newConnection, [&server] {
        QTcpSocket* socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            socket->readAll();
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\nContent-Length: 1300000\r\n\r\n%PDF-1.4\n" +
                          QByteArray(20000, 'x'));

        });
    });
    Station->HelpFileURL = QtToAnsi(QStringLiteral("http://127.0.0.1:%1/BVHelp.pdf").arg(server.serverPort()));
    Station->Command("Contents2")->trigger();
    QTest::mouseClick(DownloadHelp->Button1, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([this] { return Station->StatusPanel(6).startsWith("loading  "); }, WaitMs));
    EXPECT_TRUE(Station->StatusPanel(6).endsWith("Kb"));
    EXPECT_GE(DownloadHelp->ProgressBar1->value(), 1);
    QTest::mouseClick(DownloadHelp->Button2, Qt::LeftButton);
    EXPECT_FALSE(DownloadHelp->isVisible());
    QTest::qWait(50);
    EXPECT_FALSE(QFile::exists(Station->HelpFilePath()));
    EXPECT_TRUE(Opened.isEmpty());
    EXPECT_TRUE(Station->StatusPanel(6).isEmpty());
    // The next showing can start again.
    Station->Command("Contents2")->trigger();
    EXPECT_TRUE(DownloadHelp->Button1->isEnabled());
    DownloadHelp->close();
}

// However the window closes while the help file is on its way (cancel, Escape, the caption's close button),
// before the server answered or after the first bytes, the transfer ends there: what the server sends
// afterwards, a whole PDF, neither becomes the help file nor opens a viewer, and no box or log line follows.
TEST_F(HelpWindowsTest, ClosingTheDownloadWindowEndsTheTransferForGood)
{
    const QByteArray pdf = "%PDF-1.4\n" + QByteArray(30000, 'x');
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\nContent-Length: " +
                            QByteArray::number(pdf.size()) + "\r\n\r\n";
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QPointer<QTcpSocket> peer;
    bool answerAtOnce = false;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        peer = server.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::readyRead, peer, [&] {
            peer->readAll();
            if (answerAtOnce)
                peer->write(head + pdf.left(20000));
        });
    });
    Station->HelpFileURL = QtToAnsi(QStringLiteral("http://127.0.0.1:%1/BVHelp.pdf").arg(server.serverPort()));
    int boxes = 0;
    Station->MessageBoxHook = [&boxes](const QString&, const QString&, int, int) {
        ++boxes;
        return int(QMessageBox::Ok);
    };
    const std::vector<std::pair<const char*, std::function<void()>>> closes = {
        {"cancel", [] { QTest::mouseClick(DownloadHelp->Button2, Qt::LeftButton); }},
        {"Escape", [] { QTest::keyClick(DownloadHelp, Qt::Key_Escape); }},
        {"the caption's close", [] { QTest::mouseClick(DownloadHelp->SlimForm->BtnClose, Qt::LeftButton); }}};
    for (const bool answered : {false, true}) {
        for (const auto& [how, close] : closes) {
            SCOPED_TRACE(testing::Message() << how << (answered ? ", the first bytes come" : ", nothing comes"));
            answerAtOnce = answered;
            const size_t logged = Station->WinSysLog.Lines().size();
            Station->Command("Contents2")->trigger();
            ASSERT_TRUE(DownloadHelp->isVisible());
            QTest::mouseClick(DownloadHelp->Button1, Qt::LeftButton);
            ASSERT_TRUE(WaitFor([&] { return peer && (!answered || Station->StatusPanel(6).startsWith("loading  ")); }, WaitMs))
                << "the transfer did not begin";
            close();
            EXPECT_FALSE(DownloadHelp->isVisible());
            // The rest comes all the same, and the server sees the terminal leave.
            peer->write(answered ? pdf.mid(20000) : head + pdf);
            EXPECT_TRUE(WaitFor([&] { return !peer || peer->state() == QAbstractSocket::UnconnectedState; }, WaitMs))
                << "the connection stays open";
            QCoreApplication::processEvents();
            EXPECT_FALSE(QFile::exists(Station->HelpFilePath()));
            EXPECT_TRUE(Opened.isEmpty());
            EXPECT_EQ(boxes, 0);
            EXPECT_EQ(Station->WinSysLog.Lines().size(), logged);
            EXPECT_TRUE(Station->StatusPanel(6).isEmpty());
            EXPECT_TRUE(DownloadHelp->Button1->isEnabled());
            delete peer;
        }
    }
}

// A download that brings no help file says why: a box and a line of the system log name the address. The
// window once closed after "ok" without a word. A cancel is the user's own and says nothing.
TEST_F(HelpWindowsTest, AFailedDownloadSaysSoInABoxAndTheSystemLog)
{
    QTcpServer gone; // a port nobody listens on
    ASSERT_TRUE(gone.listen(QHostAddress::LocalHost));
    const QString refused = QStringLiteral("http://127.0.0.1:%1/BVHelp.pdf").arg(gone.serverPort());
    gone.close();
    THttpFixture server;
    server.Status = 404;
    server.Page = "<html><body>Not Found</body></html>";
    const QString missing = server.Url(QStringLiteral("/BVHelp.pdf"));
    // A file past the bound, stopped by the terminal: its reason was Qt's "Operation canceled".
    THttpFixture large;
    large.ContentType = "application/pdf";
    large.Page = "%PDF-1.4\n" + QByteArray(int(TDownloadHelp::MaxBytes), 'x');
    const struct
    {
        const char* Name;
        QString Address;
        const char* Reason;
    } cases[] = {
        {"ConnectionRefused", refused, "refused"},
        {"NotFound", missing, "HTTP 404"},
        {"TooLarge", large.Url(QStringLiteral("/BVHelp.pdf")), "(larger than 64 MB)"},
    };
    QStringList boxes;
    Station->MessageBoxHook = [&](const QString& text, const QString& caption, int icon, int) {
        boxes << caption + QLatin1Char('|') + text + QLatin1Char('|') + QString::number(icon);
        return int(QMessageBox::Ok);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        boxes.clear();
        const size_t logged = Station->WinSysLog.Lines().size();
        Download(c.Address);
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0], QStringLiteral("Error|The help file could not be downloaded:\n") + c.Address + QLatin1Char('|') +
                                QString::number(QMessageBox::Critical));
        QStringList told;
        const auto& lines = Station->WinSysLog.Lines();
        for (size_t i = logged; i < lines.size(); ++i)
            if (AnsiToQt(lines[i]).contains(QStringLiteral("The help file could not be downloaded: ") + c.Address))
                told << AnsiToQt(lines[i]);
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].contains(QLatin1String(c.Reason), Qt::CaseInsensitive)) << told[0].toStdString();
        EXPECT_FALSE(told[0].contains(QLatin1String("cancel"), Qt::CaseInsensitive)) << told[0].toStdString();
        EXPECT_FALSE(QFile::exists(Station->HelpFilePath()));
        EXPECT_TRUE(Opened.isEmpty());
    }
    boxes.clear();
    Station->Command("Contents2")->trigger();
    QTest::mouseClick(DownloadHelp->Button2, Qt::LeftButton);
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(HelpWindowsTest, AddressesLeaveOnlyAsWebAddresses)
{
    const struct
    {
        const char* Address;
        bool Opened;
    } cases[] = {
        {"https://broker.example.com/bv_doc/bv_doc.html", true},
        {"http://127.0.0.1/help", true},
        {"file:///usr/bin/xterm", false},
        {"/usr/bin/xterm", false},
        {"javascript:alert(1)", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Address);
        Opened.clear();
        EXPECT_EQ(TQuoteStation::OpenWebAddress(QString::fromLatin1(c.Address)), c.Opened);
        EXPECT_EQ(Opened.size(), c.Opened ? 1 : 0);
    }
    // Online Help uses the server's HelpURL, which is held to the same rule.
    Opened.clear();
    Station->HelpURL = "file:///etc/passwd";
    Station->Command("Contents1")->trigger();
    EXPECT_TRUE(Opened.isEmpty());
    Station->HelpURL = "";
    Station->Command("Contents1")->trigger();
    ASSERT_EQ(Opened.size(), 1);
    EXPECT_EQ(Opened[0].toString(), AnsiToQt(TQuoteStation::DefaultHelpURL()));
}

// Online Help where no browser can be started: the desktop's own services are asked, with no program on
// the path to start and none named, and a box gives the address in the interface's language. Once the
// only trace was a line on stderr.
TEST_F(HelpWindowsTest, OnlineHelpWithoutABrowserGivesTheAddressInABox)
{
    auto none = std::make_unique<TNoBrowser>();
    ASSERT_TRUE(none->NoPrograms.isValid());
    Station->OpenExternal = nullptr;
    Station->MessageBoxHook = nullptr;
    const struct
    {
        unsigned char Language;
        const char* Words;
    } cases[] = {{TLanManager::English, "No web browser could be started"},
                 {TLanManager::Russian, "Не удалось запустить веб-браузер"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Language));
        LanManager->SetLanguage(c.Language);
        Station->HelpURL = c.Language == TLanManager::English ? "https://help.example.com/bv_doc/bv_doc.html" : "";
        const QString address = AnsiToQt(Station->HelpURL.isEmpty() ? TQuoteStation::DefaultHelpURL() : Station->HelpURL);
        Station->Command("Contents1")->trigger();
        QPointer<QMessageBox> box = Station->findChild<QMessageBox*>(QStringLiteral("NoBrowserBox"));
        ASSERT_TRUE(box);
        ASSERT_TRUE(WaitFor([&box] { return box->isVisible(); }, WaitMs));
        EXPECT_TRUE(box->text().startsWith(QString::fromUtf8(c.Words))) << box->text().toStdString();
        EXPECT_TRUE(box->text().endsWith(QLatin1Char('\n') + address)) << box->text().toStdString();
        EXPECT_EQ(box->windowTitle(), Station->Text(91, "Message"));
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        // The address is there to be copied into a browser by hand.
        EXPECT_TRUE(box->textInteractionFlags() & Qt::TextSelectableByMouse);
        box->button(QMessageBox::Ok)->click();
        ASSERT_TRUE(WaitFor([&box] { return !box; }, WaitMs));
    }
    none.reset();
    // A browser that starts brings no box.
    Station->OpenExternal = [this](const QUrl& url) {
        Opened << url;
        return true;
    };
    Station->Command("Contents1")->trigger();
    EXPECT_EQ(Opened.size(), 1);
    EXPECT_FALSE(Station->findChild<QMessageBox*>(QStringLiteral("NoBrowserBox")));
}

// A file of the terminal that no program could open (the local help file, a list window's page, the chart's
// data page): the box says so and where the file is, in the interface's language. Once nothing was said.
TEST_F(HelpWindowsTest, AFileNoProgramOpensIsNamedInABox)
{
    auto none = std::make_unique<TNoBrowser>();
    ASSERT_TRUE(none->NoPrograms.isValid());
    Station->OpenExternal = nullptr;
    Station->MessageBoxHook = nullptr;
    ASSERT_TRUE(WriteFileWhole(Station->HelpFilePath(), "%PDF-1.4\n%%EOF\n"));
    struct TOpener
    {
        const char* Name;
        QString File;
        std::function<void()> Open;
    };
    const TOpener openers[] = {
        {"Help > Local help", Station->HelpFilePath(), [this] { Station->Command("Contents2")->trigger(); }},
        {"Account Statistic > Preview", Home.File("AccountOp.html"),
         [this] {
             Station->Forms().OpenForm(wkAccountOps, true);
             auto* list = qobject_cast<TListGridForm*>(Station->Forms().FirstForm(wkAccountOps));
             ASSERT_TRUE(list);
             list->Preview1->trigger();
         }},
        {"the chart's data page", Home.File("ChartData.html"),
         [this] {
             ASSERT_TRUE(WriteFileWhole(Home.File("ChartData.html"), "<html></html>"));
             Station->Charts().OpenDocument(Home.File("ChartData.html"));
         }},
    };
    const struct
    {
        unsigned char Language;
        const char* Words;
    } languages[] = {{TLanManager::English, "No program could be started to open the file"},
                     {TLanManager::Russian, "Не удалось запустить программу, чтобы открыть файл"}};
    for (const auto& language : languages) {
        LanManager->SetLanguage(language.Language);
        for (const TOpener& opener : openers) {
            SCOPED_TRACE(std::string(opener.Name) + " " + std::to_string(language.Language));
            ASSERT_NO_FATAL_FAILURE(opener.Open());
            QPointer<QMessageBox> box;
            ASSERT_TRUE(WaitFor([&box] {
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (top->objectName() == QLatin1String("NoProgramBox") && top->isVisible())
                        box = qobject_cast<QMessageBox*>(top);
                return !box.isNull();
            }, WaitMs)) << "nothing was said";
            EXPECT_TRUE(QFileInfo::exists(opener.File));
            EXPECT_TRUE(box->text().startsWith(QString::fromUtf8(language.Words))) << box->text().toStdString();
            EXPECT_TRUE(box->text().endsWith(QLatin1Char('\n') + QDir::toNativeSeparators(opener.File)))
                << box->text().toStdString();
            EXPECT_TRUE(box->textInteractionFlags() & Qt::TextSelectableByMouse);
            box->button(QMessageBox::Ok)->click();
            ASSERT_TRUE(WaitFor([&box] { return !box; }, WaitMs));
        }
    }
}

// The order ticket's explanations open in the help box with their caption and lines, not in a message box.
TEST_F(HelpWindowsTest, TicketHelpOpensTheHelpBox)
{
    int messageBoxes = 0;
    Station->MessageBoxHook = [&](const QString&, const QString&, int, int) { return ++messageBoxes; };
    auto* host = Station->findChild<TStationTradingHost*>();
    ASSERT_TRUE(host);
    host->HelpBox(QStringLiteral("Ордер не принят"),
                  {QStringLiteral(" "), QStringLiteral(" Market is close - рынок закрыт"), QStringLiteral("    Возможные причины:")});
    ASSERT_TRUE(HelpBoxForm->isVisible());
    EXPECT_TRUE(HelpBoxForm->isModal());
    EXPECT_EQ(HelpBoxForm->SlimForm->Caption(), QStringLiteral("Ордер не принят"));
    EXPECT_EQ(HelpBoxForm->HelpText->toPlainText(),
              QStringLiteral(" \n Market is close - рынок закрыт\n    Возможные причины:"));
    EXPECT_EQ(messageBoxes, 0);
    HelpBoxForm->close();
}

TEST_F(HelpWindowsTest, AboutShowsTheVersionAndOneBuildNumber)
{
    Station->Command("About")->trigger();
    ASSERT_TRUE(AboutBox->isVisible());
    EXPECT_EQ(AboutBox->Label1->text(), "Version " + AnsiToQt(Station->VersionText));
    EXPECT_EQ(AboutBox->Label2->text(), "Build " + QString::number(Station->BuildNumber));
    QTest::mouseClick(AboutBox->OKBtn, Qt::LeftButton);
    EXPECT_FALSE(AboutBox->isVisible());
}

TEST_F(HelpWindowsTest, ProposalsAndSignUpShareOneWindowAtTheirOwnSizes)
{
    Station->Command("Proposals1")->trigger();
    ASSERT_TRUE(DemoRegForm->isVisible());
    // The skin may round the frame by a pixel.
    EXPECT_NEAR(DemoRegForm->width(), 600, 2);
    EXPECT_NEAR(DemoRegForm->height(), 600, 2);
    EXPECT_EQ(DemoRegForm->windowTitle(), "Proposals for Brinvaldex");
    DemoRegForm->close();
    Station->Command("DemoReg")->trigger();
    EXPECT_NEAR(DemoRegForm->width(), 400, 2);
    EXPECT_NEAR(DemoRegForm->height(), 400, 2);
    EXPECT_EQ(DemoRegForm->windowTitle(), "Demo Account Registration");
    DemoRegForm->close();
}

} // namespace
