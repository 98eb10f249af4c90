// The screenshot album: the terminal logs in to the local test broker on the offscreen platform, once in
// English and once in Russian, opens every window of the album's rows and saves one PNG per window and
// language into the build folder's album/ (or ALBUM_DIR; a temporary folder when neither can be written).
#include "BrokerLoginSupport.h"
#include "connection/Session.h"
#include "mainwindow/Album.h"

#include "forms/ChildForm.h"
#include "forms/WindowProps.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/PasswordDlg.h"
#include "mainwindow/QuoteStation.h"
#include "platform/FileUtil.h"
#include "support/TempHome.h"
#include "connection/Synchronizer.h"
#include "testbroker/BrokerLogin.h"
#include "testbroker/BrokerMarket.h"
#include "testbroker/TestBroker.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPixmap>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

std::vector<TAlbumRow>& AlbumRows()
{
    static std::vector<TAlbumRow> rows;
    return rows;
}

QWidget* AlbumOpenForm(TAlbumContext& context, int kind)
{
    TFormRegistry& forms = context.Station->Forms();
    if (!forms.HasFormOfKind(kind) && !forms.OpenForm(kind, true))
        return nullptr;
    TChildForm* form = forms.FirstForm(kind);
    if (!form)
        return nullptr;
    form->ShowFrame();
    return form->Frame();
}

namespace {

constexpr int WaitMs = 15000;

// A folder the album can be written to: ALBUM_DIR, else the build folder's album/, else a temporary one.
QString AlbumFolder()
{
    QStringList choices;
    if (qEnvironmentVariableIsSet("ALBUM_DIR"))
        choices << qEnvironmentVariable("ALBUM_DIR");
    choices << QStringLiteral(TL_BUILD_DIR "/album") << QDir::tempPath() + QStringLiteral("/quotestation-album");
    for (const QString& folder : choices) {
        if (!QDir().mkpath(folder))
            continue;
        QFile probe(folder + QStringLiteral("/.probe"));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.close();
            probe.remove();
            return folder;
        }
    }
    return {};
}

class Album : public ::testing::TestWithParam<unsigned char>
{
protected:
    void SetUp() override
    {
        TSessionTimer::RealTime = false;
        Broker = std::make_unique<TTestBroker>();
        ASSERT_TRUE(Broker->Listen(0));
        BrokerLogin(*Broker).Accounts.append(TBrokerLogin::DemoAccount());
        Feed = std::make_unique<TBrokerQuoteFeed>(Broker.get());
    }
    void TearDown() override
    {
        Station.reset();
        Feed.reset();
        Broker.reset();
        TSessionTimer::RealTime = true;
    }

    // The demo account against the broker, in the language of the run, logged in by hand.
    void LogIn(unsigned char language)
    {
        const QByteArray port = QByteArray::number(Broker->Port());
        ASSERT_TRUE(WriteFileWhole(Home.File("KL_setup.ini"),
                                   "[Translator]\r\nInterfaceLanguage=" + QByteArray::number(language) +
                                       "\r\n[User]\r\nLogin=demo\r\nLastConnectDemo=127.0.0.1:" + port +
                                       "\r\n[Settings]\r\nDemoAccount=1\r\nAutoReconnect=0\r\nProxyType=0\r\n"));
        // Each language is a terminal of its own: the windows' sizes start from their own texts, not from
        // the sizes the other language's windows left in the process.
        ResetWindowProps();
        Station = std::make_unique<TQuoteStation>(Home.Path());
        Station->MessageBoxHook = [](const QString&, const QString&, int, int) { return int(QMessageBox::Ok); };
        Station->FormShow();
        Station->setGeometry(0, 0, 1024, 700);
        ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
        // The session's timers only tick when told to here: one tick of the authorisation watch, a second
        // after the login as the user sees it, turns the connection panel from "Authorising" to "Online".
        ASSERT_TRUE(QTest::qWaitFor([this] { return Synchronizer && !Synchronizer->GetStatusText().isEmpty(); }, WaitMs));
        Station->Session().AuthoriseTimerTimer();
        EXPECT_EQ(Station->StatusPanel(8), "Online");
        // A few quote batches, so that the windows show prices that moved.
        for (int step = 0; step < 3; ++step)
            Feed->Step(BrokerTimeNow());
        QTest::qWait(50);
    }

    TTempHome Home;
    std::unique_ptr<TTestBroker> Broker;
    std::unique_ptr<TBrokerQuoteFeed> Feed;
    std::unique_ptr<TQuoteStation> Station;
};

TEST_P(Album, EveryWindowIsPhotographed)
{
    const unsigned char language = GetParam();
    const char* suffix = language == 0 ? "en" : "ru";
    const QString folder = AlbumFolder();
    ASSERT_FALSE(folder.isEmpty()) << "no folder for the album can be written";
    LogIn(language);
    if (HasFatalFailure())
        return;

    std::vector<TAlbumRow> rows = AlbumRows();
    ASSERT_FALSE(rows.empty());
    std::sort(rows.begin(), rows.end(), [](const TAlbumRow& a, const TAlbumRow& b) { return qstrcmp(a.Name, b.Name) < 0; });
    TAlbumContext context {Station.get(), Broker.get(), Feed.get(), language};
    for (const TAlbumRow& row : rows) {
        SCOPED_TRACE(row.Name);
        QWidget* window = row.Open(context);
        EXPECT_TRUE(window) << "the window could not be opened";
        if (!window)
            continue;
        QApplication::processEvents();
        const QImage picture = window->grab().toImage();
        EXPECT_GE(picture.width(), 40);
        EXPECT_GE(picture.height(), 20);
        const QString file = QStringLiteral("%1/%2_%3.png").arg(folder, QString::fromLatin1(row.Name), QLatin1String(suffix));
        EXPECT_TRUE(picture.save(file, "PNG")) << file.toStdString();
        if (row.Close)
            row.Close(context, window);
        else if (window != Station.get())
            window->close();
        QApplication::processEvents();
    }
    std::printf("album: %s\n", qPrintable(folder));
}

INSTANTIATE_TEST_SUITE_P(Languages, Album, ::testing::Values<unsigned char>(0, 1),
                         [](const auto& info) { return std::string(info.param == 0 ? "English" : "Russian"); });

} // namespace
