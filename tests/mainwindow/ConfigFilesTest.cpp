// Configuration files: the same bytes after a round trip, the files of every version gate read into the
// layout they describe, the question to save a change, the recent list and the File menu's commands.
// Set TL_REGENERATE_FIXTURES=1 to rewrite the version fixtures from the writer below.
#include "charts/GraphForm.h"
#include "forms/ChildForm.h"
#include "forms/WindowKind.h"
#include "forms/WindowProps.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationChartHost.h"
#include "mainwindow/UserDesktop.h"
#include "mainwindow/support/BrokerStation.h"
#include "market/QuoteManager.h"
#include "market/SymbTable.h"
#include "platform/Codepage.h"
#include "platform/FileUtil.h"
#include "support/TempHome.h"
#include "testbroker/BrokerMarket.h"

#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

QString FixturePath(int version)
{
    return QStringLiteral(TL_FIXTURES_DIR "/config/v%1.bv").arg(version);
}

// A configuration of the given version written field by field, apart from the terminal's own writer:
// no quote tables, a saved client area of 1000 x 500, kind 9 with row height 120, bold Arial 9 and grid
// lines off, one page "Work" holding the system log.
QByteArray HandWrittenConfig(int version)
{
    TIPString m;
    m.AddInt(version);
    m.AddInt(-1);
    m.AddInt(1000);
    m.AddInt(500);
    if (version >= 815) {
        for (int v : {5, 6, 700, 400})
            m.AddInt(v);
        m.AddInt(0); // normal
    }
    for (int kind = 0; kind < 40; ++kind) {
        m.AddByte(1);
        m.AddInt(kind == 9 ? 120 : 17);
        for (int c = 0; c < 16; ++c)
            m.AddInt(kind == 9 ? 50 + c : 0);
        m.AddInt(kind == 9 ? 250 : 0); // height
        m.AddInt(kind == 9 ? 400 : 0); // width
        m.AddInt(0);
        m.AddInt(0);
        m.AddByte(kind == 9 ? 204 : 1);
        m.AddString(kind == 9 ? "Arial" : "Tahoma");
        m.AddByte(kind == 9 ? 9 : 8);
        if (version >= 843)
            m.AddInt(kind == 9 ? 0 : 1);
        m.AddByte(kind == 9 ? 1 : 0);
        for (int c = 0; c < 15; ++c)
            m.AddInt(kind == 9 && c == 1 ? 0x0000FF : 0xFFFFFF);
    }
    m.AddInt(0); // last page
    m.AddByte(0);
    m.AddString("Work");
    if (version >= 8430116)
        m.AddInt(0x00FF00);
    m.AddInt(0); // last window
    m.AddByte(wkSysLog);
    m.AddByte(0);
    for (int v : {10, 20, 300, 200})
        m.AddInt(v);
    return m.Body();
}

class ConfigFiles : public ::testing::Test
{
protected:
    void SetUp() override { OpenStation("[Translator]\r\nInterfaceLanguage=0\r\n"); }
    // A new run of the terminal on the home, with these settings.
    void OpenStation(const QByteArray& settings)
    {
        Station.reset();
        ResetWindowProps();
        ASSERT_TRUE(WriteFileWhole(Home.File("KL_setup.ini"), settings));
        Station = std::make_unique<TQuoteStation>(Home.Path());
        Station->MessageBoxHook = [this](const QString& text, const QString&, int, int) {
            Asked.append(text);
            return Answer;
        };
        Station->FileDialogHook = [this](bool) { return Chosen; };
        Station->FormShow();
        Station->setWindowState(Qt::WindowNoState);
        Station->resize(1000, 700);
    }
    void TearDown() override
    {
        Station.reset();
        ResetWindowProps();
    }
    QByteArray Bytes(const QString& path)
    {
        QByteArray bytes;
        EXPECT_TRUE(ReadFileWhole(path, bytes)) << path.toStdString();
        return bytes;
    }

    TTempHome Home;
    std::unique_ptr<TQuoteStation> Station;
    QStringList Asked;
    int Answer = QMessageBox::No;
    QString Chosen;
};

TEST_F(ConfigFiles, VersionFixturesReadIntoTheirLayout)
{
    const bool regenerate = qEnvironmentVariableIsSet("TL_REGENERATE_FIXTURES");
    struct TCase
    {
        int Version;
        bool GridLinesFromFile;
        bool TallerPages; // versions before 8600630 stretch heights by a fifth
    } cases[] = {{814, false, true},     {842, false, true},      {843, true, true},
                 {8430116, true, true}, {8600630, true, false}, {8630100, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Version);
        if (regenerate) {
            ASSERT_TRUE(WriteFileWhole(FixturePath(c.Version), HandWrittenConfig(c.Version)));
        }
        ASSERT_EQ(Bytes(FixturePath(c.Version)), HandWrittenConfig(c.Version));
        ASSERT_TRUE(Station->LoadConfig(QtToAnsi(FixturePath(c.Version))));
        const TWindowProps& table = WindowProps()[9];
        EXPECT_EQ(table.RowHeight, 120);
        EXPECT_EQ(table.ColWidths[15], 65);
        EXPECT_EQ(table.Font.family(), "Arial");
        EXPECT_EQ(table.Font.pointSize(), 9);
        EXPECT_TRUE(table.Font.bold());
        EXPECT_EQ(table.Charset, 204);
        EXPECT_EQ(table.Colors[1], 0x0000FFu);
        EXPECT_EQ(table.ShowNet, !c.GridLinesFromFile);
        const float widthRatio = float(Station->ClientAreaWidth()) / 1000.0f;
        float heightRatio = float(Station->ClientAreaHeight()) / 500.0f;
        if (c.TallerPages)
            heightRatio += heightRatio * 0.2f;
        EXPECT_EQ(table.Width, int(400 * widthRatio));
        EXPECT_EQ(table.Height, int(250 * heightRatio));
        ASSERT_EQ(Station->Desktop().PageCount(), 1);
        EXPECT_EQ(Station->Desktop().PageName(0), AnsiString("Work"));
        EXPECT_EQ(Station->Desktop().PageColor(0), c.Version >= 8430116 ? 0x00FF00u : DefaultPageColor);
        ASSERT_EQ(Station->Forms().Forms(wkSysLog).size(), 1u);
    }
}

TEST_F(ConfigFiles, BuiltSavedLoadedAndBuiltAgainIsTheSameBytes)
{
    ASSERT_TRUE(Station->LoadConfig(QtToAnsi(FixturePath(8600630))));
    ASSERT_TRUE(Station->SymbTables);
    TSymbTable* table = Station->SymbTables->Add();
    ASSERT_TRUE(table);
    table->Name = "Majors";
    const QString first = Home.File("first.bv"), second = Home.File("second.bv");
    ASSERT_TRUE(Station->SaveConfig(QtToAnsi(first)));
    ASSERT_TRUE(Station->LoadConfig(QtToAnsi(first)));
    ASSERT_TRUE(Station->SaveConfig(QtToAnsi(second)));
    EXPECT_EQ(Bytes(first), Bytes(second));
    ASSERT_EQ(Station->SymbTables->Count(), 1); // the watch list came back with the configuration
    EXPECT_EQ(Station->SymbTables->Table(0)->Name, AnsiString("Majors"));
    Station->CloseAllWindows();
    EXPECT_EQ(Station->SymbTables->Count(), 0);
    EXPECT_EQ(Station->ConfigName, QtToAnsi(second));
}

// A window kind's font style reads back as saved, whichever configuration was open before.
TEST_F(ConfigFiles, AFontStyleComesBackAsSavedWhateverWasOpenBefore)
{
    const AnsiString bold = QtToAnsi(Home.File("bold.bv")), plain = QtToAnsi(Home.File("plain.bv"));
    WindowProps()[wkActiveOrders].Font.setBold(true);
    WindowProps()[wkActiveOrders].Font.setItalic(true);
    ASSERT_TRUE(Station->SaveConfig(bold));
    WindowProps()[wkActiveOrders].Font.setBold(false);
    WindowProps()[wkActiveOrders].Font.setItalic(false);
    ASSERT_TRUE(Station->SaveConfig(plain));
    ASSERT_TRUE(Station->LoadConfig(bold));
    EXPECT_TRUE(WindowProps()[wkActiveOrders].Font.bold());
    EXPECT_TRUE(WindowProps()[wkActiveOrders].Font.italic());
    ASSERT_TRUE(Station->LoadConfig(plain));
    EXPECT_FALSE(WindowProps()[wkActiveOrders].Font.bold());
    EXPECT_FALSE(WindowProps()[wkActiveOrders].Font.italic());
}

// Quote tables in a normal main window, opened from the File menu and saved under a new name again and
// again: every file holds the same bytes as the first, for a lone table and for five. A window's columns
// were fitted once before the file's widths came; where that fit happened to give the file's widths, the
// file's were not taken as the base, and the fit after the read moved a pixel between columns. Which open
// met it depended on where the tables' shared leftover-pixel counter stood: six rounds let it come round.
TEST_F(ConfigFiles, QuoteTablesSaveTheSameBytesAtEveryOpen)
{
    TIPString symbols = SymbolTablesMessage();
    symbols.ReadByte();
    QuoteManager->ReadSymbols(symbols);
    Station->resize(1540, 930);
    const std::vector<std::vector<const char*>> columnSets = {
        {"Symbol", "Price", "Change", "High", "Low", "Time"}, // what Table Manager > New gives
        {"Symbol", "Bid", "Ask", "High", "Low", "Change", "Time"},
        {"Symbol", "Bid", "Ask"},
        {"Symbol", "Last", "%Change", "Time"},
        {"Symbol", "Price", "Low", "High", "Change"},
    };
    for (const int tables : {1, 5}) {
        SCOPED_TRACE(tables);
        Station->CloseAllWindows();
        Station->ResetDesktop();
        Station->RebuildPageTabs();
        for (int t = 0; t < tables; ++t) {
            TIPString rows, columns, settings;
            rows.AddInt(2);
            for (const char* pair : {"EURUSD", "GDUSD", "USDJPY"}) {
                rows.AddByte(1);
                rows.AddString(pair);
            }
            columns.AddInt(static_cast<int>(columnSets[t].size()) - 1);
            for (const char* title : columnSets[t])
                columns.AddString(title);
            settings.AddString(AnsiString("T") + AnsiString::number(t));
            settings.AddByte(0);
            settings.AddCurr(0);
            settings.AddByte(0);
            TSymbTable* table = Station->SymbTables->Add();
            ASSERT_TRUE(table);
            table->Apply(rows, columns, settings);
            ASSERT_TRUE(Station->OpenForm(wkQuoteTable + t, true));
        }
        QApplication::processEvents();
        QString previous = Home.File(QStringLiteral("t%1-0.bv").arg(tables));
        Chosen = previous;
        Station->Command("SaveAs1")->trigger();
        const QByteArray first = Bytes(previous);
        for (int round = 1; round <= 6; ++round) {
            const QPointer<TChildForm> before = Station->Forms().FirstForm(wkQuoteTable);
            Chosen = previous;
            Station->Command("Open1")->trigger();
            QApplication::processEvents();
            ASSERT_FALSE(before) << "the file was not opened";
            for (int t = 0; t < tables; ++t)
                ASSERT_EQ(Station->Forms().Forms(wkQuoteTable + t).size(), 1u);
            previous = Home.File(QStringLiteral("t%1-%2.bv").arg(tables).arg(round));
            Chosen = previous;
            Station->Command("SaveAs1")->trigger();
            EXPECT_TRUE(Bytes(previous) == first) << "open " << round;
        }
    }
}

TEST_F(ConfigFiles, ACutConfigurationIsRefusedAndTheDesktopStaysAsItWas)
{
    ASSERT_TRUE(Station->LoadConfig(QtToAnsi(FixturePath(8600630))));
    ASSERT_TRUE(Station->SaveConfig(QtToAnsi(Home.File("open.bv"))));
    const AnsiString openName = Station->ConfigName;
    const QByteArray whole = HandWrittenConfig(8600630);
    // Cut inside the first window kind's font name, and inside the page's name.
    auto inside = [&whole](const AnsiString& text) {
        TIPString encoded;
        encoded.AddString(text);
        const qsizetype at = whole.indexOf(encoded.Body());
        return at < 0 ? at : at + encoded.Body().size() - 2;
    };
    const qsizetype font = inside("Tahoma"), page = inside("Work");
    ASSERT_GT(font, 0);
    ASSERT_GT(page, 0);
    for (const qsizetype cut : {font, page}) {
        SCOPED_TRACE(cut);
        ASSERT_TRUE(WriteFileWhole(Home.File("cut.bv"), whole.left(cut)));
        Asked.clear();
        EXPECT_FALSE(Station->LoadConfig(QtToAnsi(Home.File("cut.bv"))));
        ASSERT_EQ(Asked.size(), 1);
        EXPECT_TRUE(Asked[0].contains("damaged or cut short")) << Asked[0].toStdString();
        EXPECT_TRUE(Asked[0].contains("cut.bv"));
        // The desktop, its window and the window kinds' settings are those of the open configuration.
        EXPECT_EQ(Station->ConfigName, openName);
        ASSERT_EQ(Station->Desktop().PageCount(), 1);
        EXPECT_EQ(Station->Desktop().PageName(0), AnsiString("Work"));
        EXPECT_EQ(Station->Forms().Forms(wkSysLog).size(), 1u);
        EXPECT_EQ(WindowProps()[9].RowHeight, 120);
        EXPECT_EQ(WindowProps()[9].Font.family(), "Arial");
        // Nothing changed: no question to save at the exit.
        Asked.clear();
        EXPECT_TRUE(Station->AskSaveConfig());
        EXPECT_TRUE(Asked.isEmpty());
    }
}

TEST_F(ConfigFiles, ChangedLayoutAsksToSaveAndCancelKeepsEverything)
{
    const QString file = Home.File("desk.bv");
    ASSERT_TRUE(Station->LoadConfig(QtToAnsi(FixturePath(8600630))));
    ASSERT_TRUE(Station->SaveConfig(QtToAnsi(file)));
    EXPECT_TRUE(Station->AskSaveConfig());
    EXPECT_TRUE(Asked.isEmpty()); // nothing changed: no question

    // A window kind's column grew (as a table writes back its widths).
    WindowProps()[9].ColWidths[0] += 5;
    Answer = QMessageBox::Cancel;
    EXPECT_FALSE(Station->AskSaveConfig());
    ASSERT_EQ(Asked.size(), 1);
    EXPECT_EQ(Asked[0], "Save desktop configuration?");
    EXPECT_FALSE(Station->FormCloseQuery());
    EXPECT_EQ(Station->Forms().Forms(wkSysLog).size(), 1u);

    Answer = QMessageBox::No;
    EXPECT_TRUE(Station->AskSaveConfig());
    Answer = QMessageBox::Yes;
    const QByteArray before = Bytes(file);
    EXPECT_TRUE(Station->AskSaveConfig());
    EXPECT_NE(Bytes(file), before);
    Asked.clear();
    EXPECT_TRUE(Station->AskSaveConfig());
    EXPECT_TRUE(Asked.isEmpty());
}

TEST_F(ConfigFiles, RecentListKeepsFiveInOrder)
{
    for (const char* name : {"a.bv", "b.bv", "c.bv", "d.bv", "e.bv", "f.bv"})
        Station->AddRecentConfig(name);
    EXPECT_EQ(Station->RecentConfigs(), (std::vector<AnsiString>{"f.bv", "e.bv", "d.bv", "c.bv", "b.bv"}));
    // A file already listed moves to the top; the other four stay.
    Station->AddRecentConfig("c.bv");
    EXPECT_EQ(Station->RecentConfigs(), (std::vector<AnsiString>{"c.bv", "f.bv", "e.bv", "d.bv", "b.bv"}));
    // Loading a missing file still puts it on top, leaves the standard page and answers false.
    EXPECT_FALSE(Station->LoadConfig("missing.bv"));
    EXPECT_EQ(Station->RecentConfigs().front(), AnsiString("missing.bv"));
    EXPECT_EQ(Station->Desktop().PageCount(), 1);

    struct TCase
    {
        const char* Path;
        const char* Short;
    } names[] = {{"C:\\Work\\Desks\\a.bv", "C:\\..\\a.bv"}, {"C:\\a.bv", "C:\\a.bv"}, {"/home/u/a.bv", "/ho../a.bv"},
                 {"a.bv", "a.bv"}};
    for (const auto& n : names) {
        SCOPED_TRACE(n.Path);
        EXPECT_EQ(RecentShortName(n.Path), AnsiString(n.Short));
    }
}

TEST_F(ConfigFiles, SaveNamesAndFailures)
{
    // With no recent file, Save writes the default desktop file and leaves the list as it is; with that
    // setting left empty (the program folder), the user names the file.
    Station->DefDesktop = QtToAnsi(Home.File("default.bv"));
    Chosen = Home.File("never.bv");
    Station->Command("Save1")->trigger();
    EXPECT_TRUE(QFile::exists(Home.File("default.bv")));
    EXPECT_FALSE(QFile::exists(Home.File("never.bv")));
    EXPECT_TRUE(Station->RecentConfigs().empty());
    Station->DefDesktop = QtToAnsi(Home.Path()) + '/';
    Chosen = Home.File("work");
    Station->Command("Save1")->trigger();
    EXPECT_TRUE(QFile::exists(Home.File("work.bv")));
    EXPECT_EQ(Station->RecentConfigs(), std::vector<AnsiString>{QtToAnsi(Home.File("work.bv"))});
    struct TCase
    {
        const char* Chosen;
        const char* Written;
    } cases[] = {{"work2", "work2.bv"}, {"work.bv.old", "work.bv.old"}, {"WORK.BV", "WORK.BV.bv"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Chosen);
        Chosen = Home.File(c.Chosen);
        Station->SaveAsConfigClick();
        EXPECT_TRUE(QFile::exists(Home.File(c.Written)));
        EXPECT_EQ(Station->RecentConfigs().front(), QtToAnsi(Home.File(c.Written)));
    }
    // A save that fails is reported and changes neither the name nor the saved image.
    const AnsiString name = Station->ConfigName;
    Asked.clear();
    EXPECT_FALSE(Station->SaveConfig(QtToAnsi(Home.File("no/such/folder/x.bv"))));
    EXPECT_EQ(Asked.size(), 1);
    EXPECT_EQ(Station->ConfigName, name);
}

// The user's round: the default desktop open, saved as mine.bv, the default one opened again, mine.bv
// deleted and clicked in the recent list (a standard page), then Save. Save once rewrote the default
// desktop, the file every login opens, as an empty page.
TEST_F(ConfigFiles, SaveAfterAFailedOpenWritesTheFileClickedNotTheOneBefore)
{
    const QString def = Home.File("DefDesktop.bv"), mine = Home.File("mine.bv");
    ASSERT_TRUE(WriteFileWhole(def, HandWrittenConfig(8600630)));
    Station->LoadDefDesktop = true;
    Station->DefDesktop = QtToAnsi(def);
    Station->LoadDefaultConfig();
    ASSERT_EQ(Station->Forms().Forms(wkSysLog).size(), 1u);
    const QByteArray defBytes = Bytes(def);
    Chosen = mine;
    Station->Command("SaveAs1")->trigger();
    ASSERT_TRUE(QFile::exists(mine));
    // The File menu's recent items, by their place in the list.
    const auto clickRecent = [this](const QString& path) {
        const std::vector<AnsiString> list = Station->RecentConfigs();
        const auto at = std::find(list.begin(), list.end(), QtToAnsi(path));
        ASSERT_NE(at, list.end()) << path.toStdString();
        const int tag = int(at - list.begin()) + 2;
        auto* file = Station->findChild<QMenu*>(QStringLiteral("File1"));
        ASSERT_TRUE(file);
        for (QAction* item : file->actions())
            if (item->property("RecentTag").toInt() == tag)
                return item->trigger();
        FAIL() << "no recent item " << tag;
    };
    clickRecent(def);
    ASSERT_EQ(Station->Forms().Forms(wkSysLog).size(), 1u);
    ASSERT_TRUE(QFile::remove(mine));
    Asked.clear();
    clickRecent(mine);
    EXPECT_TRUE(Asked.isEmpty()); // a missing file gives the standard page without a word
    EXPECT_TRUE(Station->Forms().Forms(wkSysLog).empty());
    ASSERT_EQ(Station->Desktop().PageCount(), 1);

    Station->Command("Save1")->trigger();
    EXPECT_TRUE(Bytes(def) == defBytes) << "the default desktop was written";
    ASSERT_TRUE(QFile::exists(mine));
    ASSERT_TRUE(Station->LoadConfig(QtToAnsi(mine)));
    EXPECT_TRUE(Station->Forms().Forms(wkSysLog).empty());
    EXPECT_EQ(Station->Desktop().PageCount(), 1);

    // A damaged file refused brings back the desktop shown before, and Save writes that one's file.
    ASSERT_TRUE(Station->LoadConfig(QtToAnsi(def)));
    // Cut inside the first window kind's font name.
    TIPString font;
    font.AddString("Tahoma");
    const QByteArray cut = HandWrittenConfig(8600630).left(HandWrittenConfig(8600630).indexOf(font.Body()) + 3);
    ASSERT_TRUE(WriteFileWhole(Home.File("cut.bv"), cut));
    EXPECT_FALSE(Station->LoadConfig(QtToAnsi(Home.File("cut.bv"))));
    ASSERT_EQ(Station->Forms().Forms(wkSysLog).size(), 1u);
    Station->Forms().Forms(wkSysLog).front()->Frame()->move(40, 30);
    Station->Command("Save1")->trigger();
    EXPECT_TRUE(Bytes(Home.File("cut.bv")) == cut) << "the refused file was written";
    EXPECT_TRUE(Bytes(def) != defBytes) << "the file shown was not written";
}

} // namespace

namespace {

TEST_F(ConfigFiles, DefaultConfigurationLoadsAtTheFirstLoginOnly)
{
    const QString file = Home.File("default.bv");
    ASSERT_TRUE(WriteFileWhole(file, HandWrittenConfig(8600630)));
    Station->LoadDefDesktop = true;
    Station->DefDesktop = QtToAnsi(file);
    Station->LoadDefaultConfig();
    EXPECT_EQ(Station->ConfigName, QtToAnsi(file));
    ASSERT_EQ(Station->Forms().Forms(wkSysLog).size(), 1u);
    // A reconnection logs in again: the user's windows stay as they are.
    Station->Forms().OpenForm(wkDBCLog, true);
    Station->LoadDefaultConfig();
    EXPECT_EQ(Station->Forms().Forms(wkDBCLog).size(), 1u);
}

// A default desktop refused at the login told the user twice: the setting's bare name and the fallback
// "<home>/DefDesktop.bv" are one file, read twice. One box for one refused file; the fallback is read only
// when it is another file.
TEST_F(ConfigFiles, ARefusedDefaultDesktopIsToldOnceAndFallsBackOnlyToAnotherFile)
{
    TIPString font;
    font.AddString("Tahoma");
    const QByteArray good = HandWrittenConfig(8600630);
    const QByteArray cut = good.left(good.indexOf(font.Body()) + 3);
    const QByteArray old = HandWrittenConfig(800);
    const struct
    {
        const char* Name;
        QByteArray Setting; // DefDesktop as the user wrote it
        QByteArray Default, Other; // the bytes of DefDesktop.bv and other.bv; empty: no file
        const char* Box; // the box the login shows, if any
        bool Opened; // the page "Work" of the good file is shown
    } cases[] = {
        {"BareNameOfAnOldFile", "DefDesktop.bv", old, "", "This desktop is not provided by current version of Brinvaldex", false},
        {"BareNameOfACutFile", "DefDesktop.bv", cut, "", "The file is damaged or cut short and was not opened:", false},
        {"FullPathOfAnOldFile", "%1/DefDesktop.bv", old, "", "This desktop is not provided by current version of Brinvaldex", false},
        {"SameFileSpeltAnotherWay", "%1/./DefDesktop.bv", old, "", "This desktop is not provided by current version of Brinvaldex", false},
        {"AnotherOldFileFallsBack", "other.bv", good, old, "This desktop is not provided by current version of Brinvaldex", true},
        {"AnotherMissingFileFallsBack", "other.bv", good, "", nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const char* file : {"DefDesktop.bv", "other.bv"})
            QFile::remove(Home.File(QString::fromLatin1(file)));
        if (!c.Default.isEmpty()) {
            ASSERT_TRUE(WriteFileWhole(Home.File("DefDesktop.bv"), c.Default));
        }
        if (!c.Other.isEmpty()) {
            ASSERT_TRUE(WriteFileWhole(Home.File("other.bv"), c.Other));
        }
        const QByteArray setting = QString::fromLatin1(c.Setting).arg(Home.Path()).toUtf8();
        OpenStation("[Translator]\r\nInterfaceLanguage=0\r\n[Settings]\r\nLoadDefDesktop=1\r\nDefDesktop=" + setting + "\r\n");
        Asked.clear();
        Station->LoadDefaultConfig();
        if (c.Box) {
            ASSERT_EQ(Asked.size(), 1) << Asked.join(" | ").toStdString();
            EXPECT_TRUE(Asked[0].startsWith(QLatin1String(c.Box))) << Asked[0].toStdString();
        } else {
            EXPECT_TRUE(Asked.isEmpty()) << Asked.join(" | ").toStdString();
        }
        EXPECT_EQ(Station->Forms().Forms(wkSysLog).size(), c.Opened ? 1u : 0u);
        if (c.Opened) {
            EXPECT_EQ(Station->ConfigName, QtToAnsi(Home.File("DefDesktop.bv")));
        }
    }
}

// The DBC log's size is its kind's record, which the configuration carries over a restart.
TEST_F(ConfigFiles, DBCLogSizeComesBackAfterARestart)
{
    ASSERT_TRUE(Station->Forms().OpenForm(wkDBCLog, true));
    Station->Forms().FirstForm(wkDBCLog)->Frame()->resize(500, 300);
    Station->Forms().CloseChildForm(Station->Forms().FirstForm(wkDBCLog));
    QApplication::processEvents();
    ASSERT_FALSE(Station->Forms().HasFormOfKind(wkDBCLog));
    const QString file = Home.File("dbc.bv");
    ASSERT_TRUE(Station->SaveConfig(QtToAnsi(file)));
    // A new run: a new main window, and the kinds' records as at a start.
    TearDown();
    SetUp();
    ASSERT_TRUE(Station->LoadConfig(QtToAnsi(file)));
    ASSERT_TRUE(Station->Forms().OpenForm(wkDBCLog, true));
    EXPECT_EQ(Station->Forms().FirstForm(wkDBCLog)->Frame()->size(), QSize(500, 300));
}

TEST_F(ConfigFiles, SavedClientSizeOfZeroScalesNothing)
{
    QByteArray bytes = HandWrittenConfig(8600630);
    TIPString body((AnsiString(bytes)));
    // Rewrite the saved client area as 0 x 0.
    TIPString zero;
    zero.AddInt(body.ReadInt());
    zero.AddInt(body.ReadInt());
    body.ReadInt();
    body.ReadInt();
    zero.AddInt(0);
    zero.AddInt(0);
    zero += body;
    ASSERT_TRUE(WriteFileWhole(Home.File("zero.bv"), zero.Body()));
    ASSERT_TRUE(Station->LoadConfig(QtToAnsi(Home.File("zero.bv"))));
    EXPECT_EQ(WindowProps()[9].Width, 400);
    EXPECT_EQ(WindowProps()[9].Height, 250);
}

TEST_F(ConfigFiles, WindowSizesScaledPastAnyScreenAreHeld)
{
    // A saved client area of 1 x 1 scales by the whole client size; window sizes near the Int limit then
    // reach past what an int holds.
    QByteArray bytes = HandWrittenConfig(8600630);
    TIPString body((AnsiString(bytes)));
    TIPString scaled;
    scaled.AddInt(body.ReadInt());
    scaled.AddInt(body.ReadInt());
    body.ReadInt();
    body.ReadInt();
    scaled.AddInt(1);
    scaled.AddInt(1);
    for (int i = 0; i < 5; ++i)
        scaled.AddInt(body.ReadInt());
    // Kind 0: its marker, row height and column widths stay; height and width go to the Int limit.
    scaled.AddByte(body.ReadByte());
    for (int i = 0; i < 17; ++i)
        scaled.AddInt(body.ReadInt());
    body.ReadInt();
    body.ReadInt();
    scaled.AddInt(0x7FFFFFFF);
    scaled.AddInt(-0x7FFFFFFF);
    scaled += body;
    ASSERT_TRUE(WriteFileWhole(Home.File("scaled.bv"), scaled.Body()));
    ASSERT_TRUE(Station->LoadConfig(QtToAnsi(Home.File("scaled.bv"))));
    EXPECT_EQ(WindowProps()[0].Height, 1000000);
    EXPECT_EQ(WindowProps()[0].Width, -1000000);
}

// Ctrl+O opens a damaged file: the main window's box says so and is closed. Nothing hands the activation
// back where no window manager runs: the main window takes it back itself, so that the next Ctrl+O works
// without a click. No window had the keyboard after the box.
TEST_F(ConfigFiles, TheMainWindowHasTheKeyboardAgainWhenItsBoxCloses)
{
    ASSERT_TRUE(WriteFileWhole(Home.File("cut.bv"), "BV"));
    Chosen = Home.File("cut.bv");
    int asked = 0;
    Station->FileDialogHook = [&](bool) {
        ++asked;
        return Chosen;
    };
    Station->MessageBoxHook = nullptr;
    Station->show();
    Station->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Station.get()));
    // The user reads the box and presses Enter.
    QStringList boxes;
    QTimer reader;
    reader.setInterval(0);
    QObject::connect(&reader, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && box->isVisible() && QApplication::activeWindow() == box) {
            boxes << box->text();
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
    reader.start();
    // Keys go to the window that has the keyboard, if any.
    const auto pressCtrlO = [] {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        if (!target)
            return false;
        QTest::keyClick(target, Qt::Key_O, Qt::ControlModifier);
        return true;
    };
    ASSERT_TRUE(pressCtrlO());
    ASSERT_EQ(asked, 1);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(WaitFor([this] { return QApplication::activeWindow() == Station.get(); }, 5000));
    ASSERT_TRUE(pressCtrlO()) << "no window has the keyboard";
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(boxes.size(), 2);
}

} // namespace

namespace {

// A chart saved in a configuration and opened again after a restart, offline from its candle file.
class ChartConfig : public TBrokerStationTest
{
protected:
    void SetUp() override
    {
        ResetWindowProps();
        ASSERT_TRUE(StartBroker());
        ServeHistory(3000);
    }
    void TearDown() override
    {
        TBrokerStationTest::TearDown();
        ResetWindowProps();
    }
    // The main window at the same size in every run, so that a configuration reads back 1:1.
    void Start(const QString& file)
    {
        OpenStation();
        Station->FileDialogHook = [file](bool) { return file; };
        Station->setWindowState(Qt::WindowNoState);
        Station->resize(1000, 700);
        Station->show();
        QApplication::processEvents();
    }
};

// The count of visible bars is saved at the size the window has, maximized or not, and comes back at that
// size: a maximized chart once came back with its count scaled from its normal width to the maximized one
// (182 bars became 300), and the configuration, saved again unchanged, was no longer the file it read. A
// minimised chart keeps the count the user left and shows it again when it is restored.
TEST_F(ChartConfig, ACountOfVisibleBarsComesBackAtTheSizeItWasSavedAt)
{
    enum TState { Normal, Maximized, Minimized };
    for (const TState state : {Maximized, Normal, Minimized}) {
        SCOPED_TRACE(state == Maximized ? "maximized" : state == Minimized ? "minimised" : "normal");
        const QString first = Home.File("first.bv"), second = Home.File("second.bv");
        Start(first);
        ASSERT_TRUE(LogInAsUser(*Station, 15000));
        TGraphForm* chart = Station->Charts().OpenChart(1, "EURUSD", itM5);
        ASSERT_TRUE(chart);
        ASSERT_TRUE(WaitFor([chart] { return chart->ChartData.IsComplete(); }, 15000));
        QApplication::processEvents();
        const int normal = chart->ChartData.GetCount();
        if (state == Maximized)
            chart->ApplyWindowCommand(1);
        if (state == Minimized)
            chart->ApplyWindowCommand(0);
        QApplication::processEvents();
        ASSERT_EQ(chart->Frame()->isMaximized(), state == Maximized);
        ASSERT_EQ(chart->Frame()->isMinimized(), state == Minimized);
        const int count = chart->ChartData.GetCount();
        ASSERT_LT(count, chart->ChartData.GetBarCount());
        if (state == Minimized) {
            ASSERT_EQ(count, normal);
        }
        Station->Command("SaveAs1")->trigger();
        // The session's services are kept for the offline start.
        Station->Command("Disconnect")->trigger();
        ASSERT_TRUE(WaitFor([this] { return Station->Session().ConnectionState == csOffline; }, 15000));
        Station.reset();

        Start(first);
        Station->Command("Open1")->trigger();
        chart = Chart();
        ASSERT_TRUE(chart);
        ASSERT_TRUE(WaitFor([chart] { return chart->ChartData.IsComplete(); }, 15000));
        QApplication::processEvents();
        EXPECT_EQ(chart->Frame()->isMaximized(), state == Maximized);
        EXPECT_EQ(chart->Frame()->isMinimized(), state == Minimized);
        EXPECT_EQ(chart->ChartData.GetCount(), count);
        // Unchanged, it saves as it was read.
        Station->FileDialogHook = [second](bool) { return second; };
        Station->Command("SaveAs1")->trigger();
        QByteArray a, b;
        ASSERT_TRUE(ReadFileWhole(first, a));
        ASSERT_TRUE(ReadFileWhole(second, b));
        const auto differs = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
        EXPECT_TRUE(a == b) << "the files part at byte " << (differs.first - a.begin()) << " of " << a.size();
        if (state == Minimized) {
            chart->ApplyWindowCommand(3);
            QApplication::processEvents();
            ASSERT_FALSE(chart->Frame()->isMinimized());
            EXPECT_EQ(chart->ChartData.GetCount(), normal) << "restored after the restart";
        }
        Station.reset();
    }
}

} // namespace
