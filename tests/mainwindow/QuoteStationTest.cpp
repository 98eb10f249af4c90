/*
 * Tests the main window class, each with a fresh temporary home that holds its settings file and
 * program folders. Start builds a window there whose message-box hook records every box and
 * answers with the fixture's Answer. PutSettings writes the settings file before Start, so the new
 * window reads it. The tests cover folder creation and its error, version fields, the global
 * managers made at first show and cleared at destruction, settings with their defaults and ranges,
 * the saved window rectangle and how it is brought back on screen, the exit question while online,
 * posted export warnings, Qt's own texts and the one-time sound warning.
 */
#include "connection/Session.h"
#include "charts/HistoryManager.h"
#include "charts/OmegaExport.h"
#include "charts/TemplateMenuMan.h"
#include "connection/FrameCoder.h"
#include "connection/MsgReceiver.h"
#include "connection/Synchronizer.h"
#include "mainwindow/QuoteStation.h"
#include "market/DBCSignal.h"
#include "market/QuoteManager.h"
#include "newschat/NewsManager.h"
#include "newschat/TraderChatManager.h"
#include "platform/FileUtil.h"
#include "platform/Codepage.h"
#include "platform/HomeFolder.h"
#include "platform/Sound.h"
#include "support/TempHome.h"
#include "texts/HotKeyInfer.h"
#include "texts/LanManager.h"
#include "trading/AccountOpManager.h"
#include "trading/AlarmManager.h"
#include "trading/OrdManager.h"
#include "trading/PosManager.h"
#include "trading/TradeManager.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include <memory>

namespace {

// One recorded message box. WasMinimized holds the window's state when the hook ran, which lets a
// test show that the window was restored before the box appeared.
struct TBoxCall
{
    QString Text;
    QString Caption;
    bool WasMinimized = false;
};

// The main window in a temporary home; message boxes are answered by the test.
class QuoteStationTest : public ::testing::Test
{
protected:
    // With show false, FormShow is skipped, so tests can check what the constructor alone does:
    // folders, placement, and managers that do not exist yet. The hook captures the raw window
    // pointer, which stays valid while the returned unique_ptr lives. It reads Answer at call
    // time, so a test can change the answer between boxes.
    std::unique_ptr<TQuoteStation> Start(bool show = true)
    {
        auto w = std::make_unique<TQuoteStation>(Home.Path());
        w->MessageBoxHook = [this, win = w.get()](const QString& text, const QString& caption, int, int) {
            Boxes.push_back({text, caption, win->isMinimized()});
            return Answer;
        };
        if (show)
            w->FormShow();
        return w;
    }
    // Call before Start. It also overwrites whatever an earlier window in the same home saved when
    // it was destroyed.
    void PutSettings(const QByteArray& bytes) { ASSERT_TRUE(WriteFileWhole(Home.File("KL_setup.ini"), bytes)); }

    TTempHome Home;
    std::vector<TBoxCall> Boxes;
    // Yes by default, so the close and exit questions are accepted unless a test sets No.
    int Answer = QMessageBox::Yes;
};

} // namespace

TEST_F(QuoteStationTest, StartUpMakesTheProgramFolders)
{
    // Not shown: the constructor alone makes the folders.
    auto w = Start(false);
    for (const char* folder : {"ChatStatistics", "Templates", "ExtraParam"})
        EXPECT_TRUE(QFileInfo(Home.File(folder)).isDir()) << folder;
    EXPECT_EQ(w->HomePath(), Home.Path());
    EXPECT_EQ(w->SettingsPath(), Home.Path() + "/KL_setup.ini");
    // The global QuoteStation points at the live window, and destruction sets it back to null.
    EXPECT_EQ(QuoteStation, w.get());
    w.reset();
    EXPECT_EQ(QuoteStation, nullptr);
}

TEST_F(QuoteStationTest, AFolderThatCannotBeMadeStopsStartUpWithItsPath)
{
    // A file where the folder should be; the folders before it are made, the ones after it are not.
    struct Case
    {
        const char* Blocked;
        QString Path;
        const char* NotMade;
    } cases[] = {
        {"ChatStatistics", "/ChatStatistics/", "Templates"},
        {"Templates", "/Templates/", "ExtraParam"},
        {"ExtraParam", "/ExtraParam", nullptr},
    };
    // Each case has its own TTempHome, so the file that blocks one folder cannot affect the next
    // case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Blocked);
        TTempHome home;
        // A plain file with the folder's name makes creating that folder fail.
        ASSERT_TRUE(WriteFileWhole(home.File(c.Blocked), "x"));
        try {
            TQuoteStation w(home.Path());
            ADD_FAILURE() << "start-up went on";
        } catch (const EFolderError& e) {
            // The expected path has a trailing slash for the first two folders but not for
            // ExtraParam, exactly as the case table gives it.
            EXPECT_EQ(e.Text(), "Cannot create " + home.Path() + c.Path);
            EXPECT_EQ(QString::fromStdString(e.what()), e.Text());
        }
        // NotMade is null for ExtraParam because no folder is made after it.
        if (c.NotMade) {
            EXPECT_FALSE(QFileInfo::exists(home.File(c.NotMade)));
        }
        // A constructor that threw leaves the global null, the same as a destroyed window.
        EXPECT_EQ(QuoteStation, nullptr);
    }
}

TEST_F(QuoteStationTest, VersionNumbersComeFromTheProgramVersion)
{
    auto w = Start(false);
    EXPECT_EQ(w->VersionNumber, 863);
    EXPECT_EQ(w->VersionText, "8.63");
    EXPECT_EQ(w->BuildNumber, 120);
    // The expected config number is 863 followed by the build number padded to four digits, 0120.
    EXPECT_EQ(w->ConfigVersion, 8630120);
    EXPECT_EQ(w->windowTitle(), "Brinvaldex 8");
    EXPECT_EQ(w->MonthNames[0], "Jan");
    EXPECT_EQ(w->MonthNames[11], "Dec");
    // Indexes 12 to 18 hold seven day abbreviations after the twelve months, starting with Su and
    // ending with Sa.
    EXPECT_EQ(w->MonthNames[12], "Su");
    EXPECT_EQ(w->MonthNames[18], "Sa");
}

TEST_F(QuoteStationTest, FirstShowCreatesTheManagersAndDestructionDeletesThem)
{
    // Not shown yet: the managers come from FormShow, not from the constructor.
    auto w = Start(false);
    EXPECT_EQ(QuoteManager, nullptr);
    w->FormShow();
    // Seventeen globals are read after the first show. A failure names the manager by its 1-based
    // place in this list.
    const void* globals[] = {FrameCoder,    LanManager,   MsgReceiver,      DBCSignal,       QuoteManager,
                             OrdManager,    PosManager,   TradeManager,     NewsManager,     AlarmManager,
                             AccountOpManager, Synchronizer, TraderChatManager, HistoryManager, OmegaExport,
                             HotKeyInfer,   TemplateMenuMan};
    for (size_t i = 0; i < std::size(globals); ++i)
        EXPECT_NE(globals[i], nullptr) << "manager " << i + 1;
    // A second show creates nothing new.
    const void* quotes = QuoteManager;
    w->FormShow();
    EXPECT_EQ(QuoteManager, quotes);
    EXPECT_TRUE(w->isVisible());

    w.reset();
    // The same globals are read again after reset destroyed the window. Each must be null.
    const void* after[] = {FrameCoder,    LanManager,   MsgReceiver,      DBCSignal,       QuoteManager,
                           OrdManager,    PosManager,   TradeManager,     NewsManager,     AlarmManager,
                           AccountOpManager, Synchronizer, TraderChatManager, HistoryManager, OmegaExport,
                           HotKeyInfer,   TemplateMenuMan};
    for (size_t i = 0; i < std::size(after); ++i)
        EXPECT_EQ(after[i], nullptr) << "manager " << i + 1;
}

TEST_F(QuoteStationTest, MissingOrEmptySettingsGiveEveryDefault)
{
    // The missing file and the empty file must give identical defaults. The second pass writes the
    // empty file over anything the first window saved on destruction.
    for (const bool emptyFile : {false, true}) {
        SCOPED_TRACE(emptyFile ? "empty file" : "no file");
        if (emptyFile)
            PutSettings("");
        auto w = Start();
        // An empty stored value becomes the home path plus a slash.
        EXPECT_EQ(w->DefDesktop, Home.Path().toLatin1() + "/");
        EXPECT_FALSE(w->LoadDefDesktop);
        EXPECT_FALSE(w->SaveDefDesktop);
        EXPECT_TRUE(w->FixedDesktopArea);
        EXPECT_TRUE(w->StickingDesktopBorder);
        EXPECT_EQ(w->DefOrdType, 2);
        EXPECT_TRUE(w->AdminChatYell);
        EXPECT_TRUE(w->PrivateChatYell);
        EXPECT_TRUE(w->RoomChatYell);
        EXPECT_FALSE(w->YellOrdExe);
        EXPECT_TRUE(w->Session().AutoReconnect);
        EXPECT_FALSE(w->HideBottomChartPanel);
        EXPECT_EQ(w->ChartWinCountInc, 20);
        EXPECT_EQ(w->HourOffset, 0);
        EXPECT_EQ(w->NewsBodyType, 0);
        EXPECT_EQ(w->ChatSortBy, 0);
        EXPECT_EQ(w->ChatFontSize, 3);
        EXPECT_FALSE(w->FDesktop);
        EXPECT_EQ(w->HelpURL, TQuoteStation::DefaultHelpURL());
        EXPECT_TRUE(w->HelpURL.endsWith("/bv_doc/bv_doc.html"));
        EXPECT_EQ(w->ChatMode, 0);
        EXPECT_TRUE(w->ShowStatusBarBalance);
        EXPECT_EQ(w->Session().UserName, "");
        EXPECT_EQ(w->Session().ConnectionState, csOffline);
        // No configuration is open: the window comes up maximised.
        EXPECT_TRUE(w->isMaximized());
        // The first start has no placement of its own: the screen's free area.
        EXPECT_EQ(w->normalGeometry().size(), QGuiApplication::primaryScreen()->availableGeometry().size());
    }
}

TEST_F(QuoteStationTest, StoredSettingsAreReadWhateverTheirCase)
{
    // Section and key names in mixed case must still be found. The hex chartwincountinc=0x10 must
    // read as 16. The login value is compared as raw bytes, with no conversion.
    PutSettings("[settings]\r\n"
                "defdesktop=work.bv\r\nLOADDEFDESKTOP=1\r\nsavedefdesktop=1\r\nfixeddesktoparea=0\r\n"
                "stickingdesktopborder=0\r\ndefordtype=1\r\nadminchatyell=0\r\nprivatechatyell=0\r\n"
                "roomchatyell=0\r\nyellordexe=1\r\nautoreconnect=0\r\nhidebottomchartpanel=1\r\n"
                "chartwincountinc=0x10\r\nhouroffset=-3\r\nnewsbodytype=1\r\nchatsortby=1\r\nchatfontsize=4\r\n"
                "helpurl=http://help.local/x.html\r\nchatmode=2\r\nshowstatusbarbalance=0\r\n"
                "[USER]\r\nlogin=\xC8\xE2\xE0\xED\r\n");
    auto w = Start();
    EXPECT_EQ(w->DefDesktop, Home.Path().toLatin1() + "/work.bv");
    EXPECT_TRUE(w->LoadDefDesktop);
    EXPECT_TRUE(w->SaveDefDesktop);
    EXPECT_FALSE(w->FixedDesktopArea);
    EXPECT_FALSE(w->StickingDesktopBorder);
    EXPECT_EQ(w->DefOrdType, 1);
    EXPECT_FALSE(w->AdminChatYell);
    EXPECT_FALSE(w->PrivateChatYell);
    EXPECT_FALSE(w->RoomChatYell);
    EXPECT_TRUE(w->YellOrdExe);
    EXPECT_FALSE(w->Session().AutoReconnect);
    EXPECT_TRUE(w->HideBottomChartPanel);
    EXPECT_EQ(w->ChartWinCountInc, 16);
    EXPECT_EQ(w->HourOffset, -3);
    EXPECT_EQ(w->NewsBodyType, 1);
    EXPECT_EQ(w->ChatSortBy, 1);
    EXPECT_EQ(w->ChatFontSize, 4);
    EXPECT_EQ(w->HelpURL, "http://help.local/x.html");
    EXPECT_EQ(w->ChatMode, 2);
    EXPECT_FALSE(w->ShowStatusBarBalance);
    EXPECT_EQ(w->Session().UserName, "\xC8\xE2\xE0\xED");
}

TEST_F(QuoteStationTest, DefaultConfigurationPathRule)
{
    struct Case
    {
        const char* Stored;
        QByteArray Expected; // empty: the stored value unchanged
    } cases[] = {
        {"", "/"},
        {"mine.bv", "/mine.bv"},
        {"/opt/configs/mine.bv", ""},
        {"configs/mine.bv", ""}, // a relative path is used as it stands
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Stored);
        PutSettings(QByteArray("[Settings]\r\nDefDesktop=") + c.Stored + "\r\n");
        auto w = Start();
        // An empty Expected means the stored text is compared unchanged.
        EXPECT_EQ(w->DefDesktop, c.Expected.isEmpty() ? QByteArray(c.Stored) : Home.Path().toLatin1() + c.Expected);
    }
}

TEST_F(QuoteStationTest, MalformedValuesFallBackToTheirDefaults)
{
    // A word, an empty value, "yes" and a fraction each fail to read, so each field keeps its
    // default.
    PutSettings("[Settings]\r\nChartWinCountInc=twenty\r\nHourOffset=\r\nFixedDesktopArea=yes\r\nDefOrdType=1.5\r\n");
    auto w = Start();
    EXPECT_EQ(w->ChartWinCountInc, 20);
    EXPECT_EQ(w->HourOffset, 0);
    EXPECT_TRUE(w->FixedDesktopArea);
    EXPECT_EQ(w->DefOrdType, 2);
}

// A value the settings dialogs never write, typed into the file by hand, reads as one that does not read:
// its default. An offset of 99 hours was taken as it stood and showed every time four days off; a step at
// the ends of the number range would overflow a chart's count at the first + or -.
TEST_F(QuoteStationTest, ValuesOutsideTheirDialogsRangeFallBackToTheirDefaults)
{
    // Accepted ranges by these cases: HourOffset -12..12, ChartWinCountInc 1..100, DefOrdType
    // 0..2, NewsBodyType 0..1, and ChatFontSize 0..4. 258 is rejected even though cutting it to a
    // byte would give the valid 2.
    const struct
    {
        const char* Key;
        const char* Stored;
        int Read;
    } cases[] = {
        {"HourOffset", "99", 0},          {"HourOffset", "-13", 0},         {"HourOffset", "13", 0},
        {"HourOffset", "-12", -12},       {"HourOffset", "12", 12},         {"ChartWinCountInc", "2147483647", 20},
        {"ChartWinCountInc", "-2147483648", 20}, {"ChartWinCountInc", "0", 20}, {"ChartWinCountInc", "101", 20},
        {"ChartWinCountInc", "1", 1},     {"ChartWinCountInc", "100", 100}, {"DefOrdType", "3", 2},
        {"DefOrdType", "-1", 2},          {"DefOrdType", "258", 2},         {"DefOrdType", "0", 0},
        {"NewsBodyType", "2", 0},         {"NewsBodyType", "1", 1},         {"ChatSortBy", "-1", 0},
        {"ChatSortBy", "1", 1},           {"ChatFontSize", "-1", 3},        {"ChatFontSize", "5", 3},
        {"ChatFontSize", "0", 0},         {"ChatFontSize", "4", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Key) + "=" + c.Stored);
        PutSettings(QByteArray("[Settings]\r\n") + c.Key + "=" + c.Stored + "\r\n");
        auto w = Start();
        // Maps each key to its field, so one table covers them all. at() throws if a case names a
        // key the map lacks.
        const std::map<std::string, int> read = {{"HourOffset", w->HourOffset},
                                                 {"ChartWinCountInc", w->ChartWinCountInc},
                                                 {"DefOrdType", w->DefOrdType},
                                                 {"NewsBodyType", w->NewsBodyType},
                                                 {"ChatSortBy", w->ChatSortBy},
                                                 {"ChatFontSize", w->ChatFontSize}};
        EXPECT_EQ(read.at(c.Key), c.Read);
    }
}

TEST_F(QuoteStationTest, WindowRectangleSurvivesARestart)
{
    {
        auto w = Start();
        // Returning to normal first makes move and resize set the normal rectangle. The later
        // maximise must not replace it in the saved file.
        w->showNormal();
        w->move(111, 97);
        w->resize(640, 480);
        w->showMaximized(); // quitting maximised keeps the normal rectangle
    }
    // The rectangle is written when the window is destroyed at the end of the block. Reading
    // "desktop" and "DESKTOP" shows that lookup ignores case.
    EXPECT_EQ(TIniFile(Home.File("KL_setup.ini")).ReadInteger("desktop", "left", 0), 111);
    EXPECT_EQ(TIniFile(Home.File("KL_setup.ini")).ReadInteger("DESKTOP", "TOP", 0), 97);
    {
        auto w = Start(false);
        // Checked before FormShow: the constructor already applies the saved placement.
        EXPECT_EQ(w->pos(), QPoint(111, 97));
        EXPECT_EQ(w->size(), QSize(640, 480));
        w->FormShow();
        w->showNormal();
        w->move(20, 30);
        w->resize(500, 400);
    }
    auto w = Start(false);
    EXPECT_EQ(w->pos(), QPoint(20, 30));
    EXPECT_EQ(w->size(), QSize(500, 400));
}

TEST_F(QuoteStationTest, ARectangleFromAMonitorNoLongerAttachedComesBackOnScreen)
{
    {
        // Scoped so the ini object is gone before the window opens the same file.
        TIniFile ini(Home.File("KL_setup.ini"));
        ini.WriteInteger("Desktop", "Left", 4000);
        ini.WriteInteger("Desktop", "Top", 3000);
        ini.WriteInteger("Desktop", "Width", 500);
        ini.WriteInteger("Desktop", "Height", 400);
    }
    auto w = Start(false);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The position is moved inside the screen's free area while the stored size is kept.
    EXPECT_TRUE(screen.contains(QRect(w->pos(), w->size()))) << w->x() << "," << w->y();
    EXPECT_EQ(w->size(), QSize(500, 400));
}

// A damaged settings file: edges and sizes at the ends of the number range, which no rectangle can hold.
TEST_F(QuoteStationTest, ARectangleAtTheEndsOfTheNumberRangeComesBackOnScreen)
{
    {
        TIniFile ini(Home.File("KL_setup.ini"));
        // The minimum int is written as an expression because the literal 2147483648 does not fit
        // in an int.
        ini.WriteInteger("Desktop", "Top", -2147483647 - 1);
        ini.WriteInteger("Desktop", "Left", 2147483647);
        ini.WriteInteger("Desktop", "Width", 2147483647);
        ini.WriteInteger("Desktop", "Height", 2147483647);
    }
    auto w = Start(false);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Here the whole rectangle, position and size, is replaced by the free area.
    EXPECT_EQ(QRect(w->pos(), w->size()), screen) << w->x() << "," << w->y() << " " << w->width() << "x" << w->height();
}

// A damaged settings file: a width or height no one could use the window at. The window takes the screen's
// free area as at a first start, instead of opening too narrow or too low to be seen or grabbed.
TEST_F(QuoteStationTest, ARectangleTooSmallToUseTakesTheScreensFreeArea)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // A negative width, a zero height and a tiny size must each give the full free area.
    for (const QSize size : {QSize(-100, 400), QSize(500, 0), QSize(3, 2)}) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
        {
            TIniFile ini(Home.File("KL_setup.ini"));
            ini.WriteInteger("Desktop", "Left", 20);
            ini.WriteInteger("Desktop", "Top", 30);
            ini.WriteInteger("Desktop", "Width", size.width());
            ini.WriteInteger("Desktop", "Height", size.height());
        }
        auto w = Start(false);
        EXPECT_EQ(QRect(w->pos(), w->size()), screen) << w->x() << "," << w->y() << " " << w->width() << "x" << w->height();
    }
}

// Without a window manager nobody maximises the first window and the user cannot enlarge it: the first
// start takes the screen's free area, the next one the placement the first left behind.
TEST_F(QuoteStationTest, FirstStartTakesTheScreensFreeAreaAndTheNextOneItsSavedPlacement)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    {
        auto w = Start(false);
        // With no saved placement the window covers exactly the free area. The move and resize
        // below are saved at destruction.
        EXPECT_EQ(QRect(w->pos(), w->size()), screen);
        w->move(40, 30);
        w->resize(900, 640);
    }
    auto w = Start(false);
    EXPECT_EQ(w->pos(), QPoint(40, 30));
    EXPECT_EQ(w->size(), QSize(900, 640));
}

TEST_F(QuoteStationTest, ClosingWhileOnlineAsksFirst)
{
    // Language 0 gives the English question text checked below.
    PutSettings("[Translator]\r\nInterfaceLanguage=0\r\n");
    auto w = Start();
    // Set directly: no connection is needed for the exit question.
    w->Session().ConnectionState = csOnline;
    Answer = QMessageBox::No;
    // Answering No makes close return false and keeps the window open.
    EXPECT_FALSE(w->close());
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, "You are online! Exit anyway?");
    EXPECT_EQ(Boxes[0].Caption, "Verify");
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->Session().ConnectionState, csOnline); // the session is left alone

    Answer = QMessageBox::Yes;
    // The menu exit asks the same question again, so a second box is recorded.
    w->Exit1Click();
    EXPECT_EQ(Boxes.size(), 2u);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->Session().ConnectionState, csOffline); // offline before the socket closes: no reconnection
}

TEST_F(QuoteStationTest, ClosingOfflineAsksNothing)
{
    auto w = Start();
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(QuoteStationTest, ExportWarningsRestoreTheWindowBeforeTheBox)
{
    struct Case
    {
        int Message;
        const char* Text;
    } cases[] = {
        {TQuoteStation::WM_OmegaOffline, "Для импорта данных в ZeviriRezodi, пожалуйста, перейдите в режим офлайн"},
        {TQuoteStation::WM_OmegaRunning, "Для импорта данных в ZeviriRezodi закройте Omega Research"},
    };
    // No language stored: the texts are Russian.
    auto w = Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Message);
        Boxes.clear();
        // Minimised before posting, so that WasMinimized can show the restore.
        w->showMinimized();
        w->PostMessage(c.Message);
        EXPECT_TRUE(Boxes.empty()); // posted, not sent
        // Delivers the posted message, which restores the window and then shows the box.
        QApplication::processEvents();
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Text, QString::fromUtf8(c.Text));
        EXPECT_EQ(Boxes[0].Caption, QString::fromUtf8("Сообщение"));
        EXPECT_FALSE(Boxes[0].WasMinimized);
    }
}

// In Russian the buttons and menus Qt draws itself (the Yes/No/Cancel of the save and exit questions, file
// dialogs, edit menus) are Russian too; back in English they are English again.
TEST_F(QuoteStationTest, QtsOwnTextsFollowTheInterfaceLanguage)
{
    // Builds a new box on each call, so the button text reflects the translators installed at that
    // moment. The mnemonic ampersand is removed before comparing.
    const auto yes = [] {
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        return box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&'));
    };
    PutSettings("[Translator]\r\nInterfaceLanguage=1\r\n");
    {
        // Scoped so this window is destroyed before the English one starts, which must switch Qt's
        // texts back.
        auto w = Start();
        EXPECT_EQ(yes(), QString::fromUtf8("Да")) << "the system's Qt translations (qt6-translations-l10n)";
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8("Отмена"));
    }
    PutSettings("[Translator]\r\nInterfaceLanguage=0\r\n");
    auto w = Start();
    EXPECT_EQ(yes(), QStringLiteral("Yes"));
}

// Sounds that cannot be played are told once in the system log, in the interface language: the line is the
// terminal's own, and in Russian it stayed English.
TEST_F(QuoteStationTest, SoundsThatCannotBePlayedAreToldOnceInTheInterfaceLanguage)
{
    const struct
    {
        const char* Language;
        const char* Line;
    } cases[] = {{"0", "No audio output: sounds are not played"},
                 {"1", "Нет устройства вывода звука: звуки не воспроизводятся"}};
    // The expected count depends on whether this machine has any audio output.
    const bool silentMachine = QMediaDevices::audioOutputs().isEmpty();
    InstallSoundFiles(Home.Path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Language);
        PutSettings(QByteArray("[Translator]\r\nInterfaceLanguage=") + c.Language + "\r\n");
        auto w = Start();
        // Two sounds are played but only one line is allowed, which shows the warning is written
        // once per window.
        PlaySoundFile(Home.File("Alarm.wav"));
        PlaySoundFile(Home.File("OrdFilled.wav"));
        int told = 0;
        for (const AnsiString& line : w->WinSysLog.Lines())
            told += AnsiToQt(line).endsWith(QString::fromUtf8(c.Line));
        EXPECT_EQ(told, silentMachine ? 1 : 0) << w->WinSysLog.Text().constData();
    }
}
