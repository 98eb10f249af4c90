// Home files cut short or filled with other bytes, read by a whole main window: each keeps its whole
// records, drops what lies past them, and is named once in the system log with what was kept; a
// configuration cut short is refused with a message and leaves the desktop, its page and the window
// kinds' settings as they were.
#include "charts/HistoryManager.h"
#include "charts/TemplateMenuMan.h"
#include "connection/IPString.h"
#include "forms/WindowKind.h"
#include "forms/WindowProps.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationOptions.h"
#include "mainwindow/UserDesktop.h"
#include "market/CMPManager.h"
#include "market/HolydaysForm.h"
#include "market/OPTManager.h"
#include "newschat/NewsManager.h"
#include "newschat/TraderChatManager.h"
#include "market/QuoteManager.h"
#include "platform/Codepage.h"
#include "platform/DateTime.h"
#include "platform/FileUtil.h"
#include "support/TempHome.h"
#include "texts/HotKeyInfer.h"

#include <QDir>
#include <QListWidget>
#include <QFileInfo>
#include <QMessageBox>
#include <QTabBar>
#include <QToolBar>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>

namespace {

class DamagedFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetWindowProps();
        ASSERT_TRUE(WriteFileWhole(Home.File("KL_setup.ini"), "[Translator]\r\nInterfaceLanguage=0\r\n"));
    }
    void TearDown() override
    {
        Station.reset();
        ResetWindowProps();
    }
    void Open()
    {
        Station = std::make_unique<TQuoteStation>(Home.Path());
        Station->MessageBoxHook = [this](const QString& text, const QString&, int, int) {
            Asked.append(text);
            return int(QMessageBox::Ok);
        };
        Station->FormShow();
    }
    // The system log lines that name the file.
    QStringList LinesNaming(const QString& name) const
    {
        QStringList found;
        for (const AnsiString& line : Station->WinSysLog.Lines())
            if (AnsiToQt(line).contains(QDir::toNativeSeparators(Home.File(name))))
                found << AnsiToQt(line);
        return found;
    }

    // The damaged bytes were kept beside the file before anything wrote it again, and the log line names
    // where; the copies are removed for the next case.
    void ExpectKeptAside(const QString& name, const QByteArray& bytes)
    {
        const QString copy = Home.File(name) + ".damaged";
        QByteArray held;
        EXPECT_TRUE(ReadFileWhole(copy, held)) << copy.toStdString();
        EXPECT_EQ(held, bytes);
        EXPECT_FALSE(QFileInfo::exists(copy + "2")) << "one copy of one damage";
        const QStringList lines = LinesNaming(name);
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].endsWith("Its bytes are kept in " + QDir::toNativeSeparators(copy) + "."))
            << lines[0].toStdString();
    }
    void RemoveCopies(const QString& name)
    {
        QFile::remove(Home.File(name) + ".damaged");
        QFile::remove(Home.File(name) + ".damaged2");
    }

    TTempHome Home;
    std::unique_ptr<TQuoteStation> Station;
    QStringList Asked;
};

QByteArray ChatLogRecords(int count)
{
    TIPString log;
    for (int i = 0; i < count; ++i) {
        log.AddString("demo");
        log.AddByte(i % 2);
        log.AddDateTime(EncodeDateTime(2026, 12, 14, 10, i, 0));
        log.AddString("Navy");
        log.AddString("line " + AnsiString::number(i));
    }
    return log.Body();
}

// Bytes of the given length that no writer made; the same at every run.
QByteArray RandomBytes(qsizetype size, unsigned seed)
{
    std::mt19937 random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& b : bytes)
        b = static_cast<char>(1 + random() % 255);
    return bytes;
}

// One home file: its whole bytes, where the cut falls (inside the record after `Kept` whole ones) and what the
// main window shows of the records that were kept.
struct TDamagedFile
{
    const char* Name;
    std::function<QByteArray()> Whole;
    std::function<qsizetype(const QByteArray&)> CutAt;
    int Kept;
    // Reads the file where the terminal does after the start (nothing for those read at the start).
    std::function<void(TQuoteStation&)> Read;
    // What the window shows after the cut file was read.
    std::function<void(TQuoteStation&)> CheckCut;
};

const TDamagedFile Files[] = {
    {"toolbar.dat",
     [] {
         TIPString m; // all six toolbars on the right dock, one row each
         for (int i = 0; i < 6; ++i) {
             m.AddByte(2);
             m.AddInt(i);
             m.AddInt(0);
         }
         return m.Body();
     },
     [](const QByteArray& whole) { return whole.size() / 2 + 1; }, 3, nullptr,
     [](TQuoteStation& s) {
         const std::vector<QToolBar*> bars = s.GetToolbars();
         ASSERT_EQ(bars.size(), 6u);
         for (size_t i = 0; i < bars.size(); ++i) {
             SCOPED_TRACE(i);
             // The three whole records are applied, and the dock byte of the torn fourth; the others keep
             // their places at the top.
             EXPECT_EQ(s.toolBarArea(bars[i]), i < 4 ? Qt::RightToolBarArea : Qt::TopToolBarArea);
         }
     }},
    {"hotkey.dat",
     [] {
         TIPString m;
         for (int i = 0; i < 5; ++i) {
             m.AddByte(static_cast<unsigned char>(i));
             m.AddInt(0x470 + i);
         }
         return m.Body();
     },
     // Inside the fourth binding's key.
     [](const QByteArray& whole) { return whole.size() * 3 / 5 + 2; }, 3, nullptr,
     [](TQuoteStation&) {
         ASSERT_TRUE(HotKeyInfer);
         ASSERT_EQ(HotKeyInfer->Count(), 3);
         EXPECT_EQ(HotKeyInfer->HotKeys[2].Key, 0x472);
     }},
    {"Quotes.ini", [] { return QByteArray("[OPT]\r\nCount=2\r\nSymb0=@ESH5C95\r\nSymb1=@ESH5P90\r\nSymb2=@NQH5C20\r\n"); },
     [](const QByteArray& whole) { return whole.indexOf("Symb2"); }, 2, nullptr,
     [](TQuoteStation&) {
         ASSERT_TRUE(QuoteManager);
         ASSERT_EQ(QuoteManager->OPTManager->LastIndex, 1);
         EXPECT_EQ(QuoteManager->OPTManager->Items[1].Name, "@ESH5P90");
     }},
    {"ChatLog.dat", [] { return ChatLogRecords(3); },
     [](const QByteArray& whole) { return whole.size() - 4; }, 2,
     [](TQuoteStation& s) { s.Forms().OpenForm(wkChatLog, true); },
     [](TQuoteStation& s) {
         QByteArray page;
         ASSERT_TRUE(ReadFileWhole(s.HomePath() + "/logchat.html", page));
         EXPECT_TRUE(page.contains("line 1"));
         EXPECT_FALSE(page.contains("line 2"));
         EXPECT_FALSE(page.contains("30/12/99")) << "no entry of zeros for the torn record";
     }},
    {"News/data01.hdl",
     [] {
         TIPString m; // one section of three headlines
         m.AddInt(0);
         m.AddString("Markets");
         m.AddInt(2);
         for (int i = 0; i < 3; ++i) {
             m.AddInt(70 + i);
             m.AddString("title " + AnsiString::number(i));
             m.AddByte(0);
             m.AddString("");
             m.AddDateTime(EncodeDateTime(2026, 12, 14, 10, i, 0));
             m.AddByte(0);
         }
         return m.Body();
     },
     // Before the last headline's last byte: every field but one is there.
     [](const QByteArray& whole) { return whole.size() - 1; }, 2, nullptr,
     [](TQuoteStation&) {
         ASSERT_TRUE(NewsManager);
         EXPECT_EQ(NewsManager->LastSection, 0);
         ASSERT_EQ(NewsManager->LastHeadline[0], 1);
         EXPECT_EQ(NewsManager->Headline(0, 1).Title, "title 1");
     }},
    {"Holydays.dat",
     [] {
         TIPString m; // three holidays of one CMP symbol
         m.AddInt(2);
         for (int i = 0; i < 3; ++i) {
             m.AddInt(40 + i);
             m.AddString("holiday " + AnsiString::number(i));
             m.AddDateTime(EncodeDateTime(2026, 12, 20 + i, 0, 0, 0));
             m.AddDateTime(EncodeDateTime(2026, 12, 20 + i, 23, 0, 0));
             m.AddString("MSFT;");
             for (int list = 0; list < 4; ++list)
                 m.AddString("");
         }
         return m.Body();
     },
     // Before the last holiday's INF list: the CMP list of a torn record came whole.
     [](const QByteArray& whole) { return whole.size() - 1; }, 2,
     [](TQuoteStation& s) { HolidayCalendar(s); },
     [](TQuoteStation& s) {
         ASSERT_TRUE(s.HolydaysForm);
         const QListWidget* list = s.HolydaysForm->LBHolydays;
         ASSERT_EQ(list->count(), 2);
         for (int i = 0; i < list->count(); ++i)
             EXPECT_FALSE(list->item(i)->text().contains("holiday 2")) << list->item(i)->text().toStdString();
         // Saved back with the whole ones only.
         TIPString saved;
         ASSERT_TRUE(saved.LoadFromFile(s.HomePath() + "/Holydays.dat"));
         EXPECT_EQ(saved.ReadInt(), 1);
     }},
};

TEST_F(DamagedFiles, CutFilesKeepTheirWholeRecordsAndAreNamedOnce)
{
    for (const TDamagedFile& f : Files) {
        SCOPED_TRACE(f.Name);
        const QByteArray whole = f.Whole();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(Home.File(f.Name)).absolutePath()));
        ASSERT_TRUE(WriteFileWhole(Home.File(f.Name), whole.left(f.CutAt(whole))));
        Open();
        if (f.Read) {
            // Read twice: still one line.
            f.Read(*Station);
            f.Read(*Station);
        }
        f.CheckCut(*Station);
        const QStringList lines = LinesNaming(f.Name);
        ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines[0].contains(QStringLiteral(": %1 whole records were kept.").arg(f.Kept)))
            << lines[0].toStdString();
        EXPECT_TRUE(Asked.isEmpty());
        ExpectKeptAside(f.Name, whole.left(f.CutAt(whole)));
        Station.reset();
        // Damaged the same way at the next start: the copy of the damage stays the one copy.
        ASSERT_TRUE(WriteFileWhole(Home.File(f.Name), whole.left(f.CutAt(whole))));
        Open();
        if (f.Read)
            f.Read(*Station);
        ExpectKeptAside(f.Name, whole.left(f.CutAt(whole)));
        Station.reset();
        RemoveCopies(f.Name);
        // The whole file is read silently.
        ASSERT_TRUE(WriteFileWhole(Home.File(f.Name), whole));
        Open();
        if (f.Read)
            f.Read(*Station);
        EXPECT_TRUE(LinesNaming(f.Name).isEmpty());
        Station.reset();
        ASSERT_TRUE(QFile::remove(Home.File(f.Name)));
    }
}

TEST_F(DamagedFiles, FilesOfOtherBytesAreNamedOnce)
{
    unsigned seed = 59;
    for (const TDamagedFile& f : Files) {
        SCOPED_TRACE(f.Name);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(Home.File(f.Name)).absolutePath()));
        const QByteArray bytes = RandomBytes(f.Whole().size(), ++seed);
        ASSERT_TRUE(WriteFileWhole(Home.File(f.Name), bytes));
        Open();
        if (f.Read)
            f.Read(*Station);
        EXPECT_EQ(LinesNaming(f.Name).size(), 1);
        EXPECT_TRUE(Asked.isEmpty());
        ExpectKeptAside(f.Name, bytes);
        Station.reset();
        RemoveCopies(f.Name);
        ASSERT_TRUE(QFile::remove(Home.File(f.Name)));
    }
}

TEST_F(DamagedFiles, AConfigurationCutInsideItsLastWindowIsRefused)
{
    Open();
    ASSERT_TRUE(Station->Forms().OpenForm(wkAlarms, true));
    ASSERT_TRUE(Station->SaveConfig(QtToAnsi(Home.File("alarms.bv"))));
    Station->Forms().CloseAllForms();
    ASSERT_TRUE(Station->SaveConfig(QtToAnsi(Home.File("none.bv"))));
    QByteArray whole;
    ASSERT_TRUE(ReadFileWhole(Home.File("alarms.bv"), whole));
    // The alarm list's record is its rectangle: cut inside its last number, or before its height.
    for (const qsizetype cut : {qsizetype(1), qsizetype(3)}) {
        SCOPED_TRACE(cut);
        ASSERT_TRUE(WriteFileWhole(Home.File("cut.bv"), whole.left(whole.size() - cut)));
        Asked.clear();
        EXPECT_FALSE(Station->LoadConfig(QtToAnsi(Home.File("cut.bv"))));
        ASSERT_EQ(Asked.size(), 1);
        EXPECT_TRUE(Asked[0].contains("damaged or cut short"));
        EXPECT_EQ(Station->ConfigName, QtToAnsi(Home.File("none.bv")));
        EXPECT_TRUE(Station->Desktop().PageForms(Station->Desktop().GetCurrent()).empty());
    }
    EXPECT_TRUE(Station->LoadConfig(QtToAnsi(Home.File("alarms.bv"))));
    EXPECT_EQ(Station->Desktop().PageForms(Station->Desktop().GetCurrent()).size(), 1u);
}

TEST_F(DamagedFiles, AConfigurationCutShortLeavesThePageAndTheSettings)
{
    Open();
    // The system log opened below keeps the place it opened at in its kind's record: the file compared
    // at the end must hold that place too.
    ASSERT_TRUE(Station->Forms().OpenForm(wkSysLog, true));
    Station->Forms().CloseAllForms();
    ASSERT_TRUE(Station->SaveConfig(QtToAnsi(Home.File("whole.bv"))));
    const AnsiString openName = Station->ConfigName;
    QByteArray whole;
    ASSERT_TRUE(ReadFileWhole(Home.File("whole.bv"), whole));
    const QFont font = WindowProps()[wkChart].Font;
    struct TCase
    {
        const char* Name;
        QByteArray Bytes;
        bool Told; // an empty file is opened as a missing one: the standard page, no message
    } cases[] = {
        // Past the quote tables, inside the window kinds' records: a read past the end gives bold italic.
        {"half.bv", whole.left(whole.size() / 2), true},
        {"tables.bv", whole.left(1), true},
        {"empty.bv", QByteArray(), false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(WriteFileWhole(Home.File(c.Name), c.Bytes));
        for (int open = 0; open < 2; ++open) {
            Asked.clear();
            EXPECT_FALSE(Station->LoadConfig(QtToAnsi(Home.File(c.Name))));
            ASSERT_EQ(Asked.size(), c.Told ? 1 : 0);
            if (c.Told) {
                EXPECT_TRUE(Asked[0].contains("damaged or cut short"));
                EXPECT_EQ(Station->ConfigName, openName);
            }
            // A page to open windows on, and the kinds' settings of before.
            ASSERT_GE(Station->Desktop().PageCount(), 1);
            EXPECT_EQ(Station->Forms().PageTabs()->count(), Station->Desktop().PageCount());
            EXPECT_FALSE(WindowProps()[wkChart].Font.italic());
            EXPECT_EQ(WindowProps()[wkChart].Font, font);
        }
        EXPECT_EQ(LinesNaming(c.Name).size(), 1);
        // A window opened now belongs to the page and is saved with it.
        ASSERT_TRUE(Station->Forms().OpenForm(wkSysLog, true));
        const int page = Station->Desktop().GetCurrent();
        ASSERT_GE(page, 0);
        EXPECT_EQ(Station->Desktop().PageForms(page).size(), 1u);
        Station->Forms().CloseAllForms();
    }
    // What is saved afterwards is the terminal's own: no style taken from past a file's end.
    ASSERT_TRUE(Station->SaveConfig(QtToAnsi(Home.File("after.bv"))));
    QByteArray after;
    ASSERT_TRUE(ReadFileWhole(Home.File("after.bv"), after));
    EXPECT_EQ(after, whole);
}

// A chat log kept damaged grows behind its damage: the damage is copied once, however often the log is
// read, and only a new damage gets a copy of its own.
TEST_F(DamagedFiles, AChatLogKeptDamagedIsCopiedOncePerDamage)
{
    const QByteArray records = ChatLogRecords(4);
    // The second record torn 4 bytes short, between whole ones: its text takes in the next one's login.
    const QByteArray first = ChatLogRecords(1);
    const qsizetype secondEnd = ChatLogRecords(2).size();
    QByteArray bytes = records;
    bytes.remove(secondEnd - 4, 4);
    ASSERT_TRUE(WriteFileWhole(Home.File("ChatLog.dat"), bytes));
    const QString copy = Home.File("ChatLog.dat.damaged");
    const auto shown = [this] {
        Station->Forms().OpenForm(wkChatLog, true);
        QByteArray page;
        EXPECT_TRUE(ReadFileWhole(Station->HomePath() + "/logchat.html", page));
        Station->Forms().CloseAllForms();
        QStringList lines;
        for (int from = 0, at; (at = int(page.indexOf("line ", from))) >= 0; from = at + 1)
            lines << QString::fromLatin1(page.mid(at, 6));
        return lines;
    };
    const auto answer = [this](const AnsiString& text) {
        TIPString admin;
        admin.AddByte(cmtFromAdmin);
        admin.AddDateTime(EncodeDateTime(2026, 12, 14, 11, 0, 0));
        admin.AddString("Navy");
        admin.AddString("");
        admin.AddString(text);
        ASSERT_TRUE(TraderChatManager);
        TraderChatManager->OnAdminMessage(admin);
    };
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        Open();
        // The torn record is not shown with the next one's bytes as its text, and the next one is shown.
        EXPECT_EQ(shown(), QStringList({"line 0", "line 2", "line 3"}) + QStringList(3 * start, "line 9"));
        for (int reading = 0; reading < 3; ++reading) {
            answer("line 9");
            shown();
        }
        QByteArray held;
        ASSERT_TRUE(ReadFileWhole(copy, held));
        EXPECT_EQ(held, bytes) << "the first copy stays the copy of the damage";
        EXPECT_FALSE(QFileInfo::exists(copy + "2"));
        EXPECT_EQ(LinesNaming("ChatLog.dat").size(), 1);
        Station.reset();
    }
    // Another damage behind the first: one copy more, then again no more.
    ASSERT_TRUE(AppendToFile(Home.File("ChatLog.dat"), first.left(first.size() - 6) + first));
    QByteArray twice;
    ASSERT_TRUE(ReadFileWhole(Home.File("ChatLog.dat"), twice));
    Open();
    shown();
    answer("line 9");
    shown();
    QByteArray held;
    ASSERT_TRUE(ReadFileWhole(copy + "2", held));
    EXPECT_EQ(held, twice);
    EXPECT_FALSE(QFileInfo::exists(copy + "3"));
    Station.reset();
    for (int n = 1; n <= 2; ++n)
        QFile::remove(copy + (n > 1 ? QString::number(n) : QString()));
}

// The terminal copies aside only the files of its home, which it rewrites: a damaged configuration opened
// from another folder is refused and named, and nothing is written beside it.
TEST_F(DamagedFiles, AConfigurationFromAnotherFolderIsNotCopied)
{
    Open();
    ASSERT_TRUE(Station->SaveConfig(QtToAnsi(Home.File("whole.bv"))));
    QByteArray whole;
    ASSERT_TRUE(ReadFileWhole(Home.File("whole.bv"), whole));
    TTempHome elsewhere;
    for (const QString& path : {elsewhere.File("cut.bv"), Home.File("cut.bv")}) {
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(WriteFileWhole(path, whole.left(whole.size() / 2)));
        Asked.clear();
        EXPECT_FALSE(Station->LoadConfig(QtToAnsi(path)));
        ASSERT_EQ(Asked.size(), 1);
        EXPECT_EQ(QFileInfo::exists(path + ".damaged"), path.startsWith(Home.Path()));
        int named = 0;
        for (const AnsiString& line : Station->WinSysLog.Lines())
            named += AnsiToQt(line).contains(QDir::toNativeSeparators(path)) ? 1 : 0;
        EXPECT_EQ(named, 1);
    }
    EXPECT_EQ(QDir(elsewhere.Path()).entryList(QDir::Files), QStringList {"cut.bv"});
}

// A record file for the walk below: its head, its records and what the main window holds of them.
struct TRecordFile
{
    const char* Name;
    QByteArray Head;
    std::vector<QByteArray> Records;
    // The head counts the records: a file that ends between two of them is told from a whole one.
    bool Counted;
    // The reader steps over damaged bytes and keeps the whole records behind them.
    bool ReadsPastDamage;
    std::function<void(TQuoteStation&)> Read;
    // The names of the records the window holds, in order.
    std::function<std::vector<AnsiString>(TQuoteStation&)> Kept;
};

QByteArray Fields(const std::function<void(TIPString&)>& write)
{
    TIPString m;
    write(m);
    return m.Body();
}

std::vector<TRecordFile> RecordFiles()
{
    std::vector<TRecordFile> files;
    {
        TRecordFile f {"hotkey.dat", {}, {}, false, false, nullptr, [](TQuoteStation&) {
                           // The file's keys: with none read whole, the defaults (other keys) come instead.
                           std::vector<AnsiString> keys;
                           for (const TAppHotKey& k : HotKeyInfer->HotKeys)
                               if (k.Key >= 0x470 && k.Key < 0x474)
                                   keys.push_back(AnsiString::number(k.Key));
                           return keys;
                       }};
        for (int i = 0; i < 4; ++i)
            f.Records.push_back(Fields([i](TIPString& m) {
                m.AddByte(static_cast<unsigned char>(i));
                m.AddInt(0x470 + i);
            }));
        files.push_back(f);
    }
    {
        TRecordFile f {"hister.dat", Fields([](TIPString& m) {
                           for (int i = 0; i < 3; ++i)
                               m.AddByte(1);
                       }),
                       {}, false, false, nullptr, [](TQuoteStation&) {
                           std::vector<AnsiString> symbols;
                           for (int i = 0; i <= HistoryManager->LastIndex; ++i)
                               symbols.push_back(HistoryManager->Symbs[static_cast<size_t>(i)].Symbol);
                           return symbols;
                       }};
        for (const char* symbol : {"EURUSD", "USDJPY", "GBPUSD", "MSFT"})
            f.Records.push_back(Fields([symbol](TIPString& m) {
                m.AddByte(1);
                m.AddString(symbol);
            }));
        files.push_back(f);
    }
    {
        TRecordFile f {"News/data01.hdl", Fields([](TIPString& m) {
                           m.AddInt(0);
                           m.AddString("Markets");
                           m.AddInt(3);
                       }),
                       {}, true, false, nullptr, [](TQuoteStation&) {
                           std::vector<AnsiString> titles;
                           for (int i = 0; NewsManager->LastSection >= 0 && i <= NewsManager->LastHeadline[0]; ++i)
                               titles.push_back(NewsManager->Headline(0, i).Title);
                           return titles;
                       }};
        for (int i = 0; i < 4; ++i)
            f.Records.push_back(Fields([i](TIPString& m) {
                m.AddInt(70 + i);
                m.AddString("title " + AnsiString::number(i));
                m.AddByte(0);
                m.AddString("");
                m.AddDateTime(EncodeDateTime(2026, 12, 14, 10, i, 0));
                m.AddByte(0);
            }));
        files.push_back(f);
    }
    {
        TRecordFile f {"Holydays.dat", Fields([](TIPString& m) { m.AddInt(3); }), {}, true, false,
                       [](TQuoteStation& s) { HolidayCalendar(s); },
                       [](TQuoteStation& s) {
                           // The list shows them in its own order.
                           std::vector<AnsiString> names;
                           const QListWidget* list = s.HolydaysForm->LBHolydays;
                           for (int i = 0; i < list->count(); ++i)
                               for (int h = 0; h < 4; ++h)
                                   if (list->item(i)->text().contains(QStringLiteral("holiday %1").arg(h)))
                                       names.push_back("holiday " + AnsiString::number(h));
                           std::sort(names.begin(), names.end());
                           return names;
                       }};
        for (int i = 0; i < 4; ++i)
            f.Records.push_back(Fields([i](TIPString& m) {
                m.AddInt(40 + i);
                m.AddString("holiday " + AnsiString::number(i));
                m.AddDateTime(EncodeDateTime(2026, 12, 20 + i, 0, 0, 0));
                m.AddDateTime(EncodeDateTime(2026, 12, 20 + i, 23, 0, 0));
                m.AddString("MSFT;");
                for (int list = 0; list < 4; ++list)
                    m.AddString("");
            }));
        files.push_back(f);
    }
    {
        TRecordFile f {"cmp.dat", {}, {}, false, false, nullptr, [](TQuoteStation&) {
                           std::vector<AnsiString> names;
                           for (int i = 0; i <= QuoteManager->CMPManager->LastIndex; ++i)
                               names.push_back(QuoteManager->CMPManager->Items[i].Name);
                           return names;
                       }};
        for (const char* name : {"MSFT", "IBM", "AAPL", "ORCL"})
            f.Records.push_back(Fields([name](TIPString& m) {
                m.AddString(name);
                m.AddInt(2);
                m.AddInt(40);
                m.AddByte(1);
                m.AddString(AnsiString(name) + "_c");
            }));
        files.push_back(f);
    }
    {
        TRecordFile f {"ChatLog.dat", {}, {}, false, true,
                       [](TQuoteStation& s) { s.Forms().OpenForm(wkChatLog, true); },
                       [](TQuoteStation& s) {
                           std::vector<AnsiString> lines;
                           QByteArray page;
                           EXPECT_TRUE(ReadFileWhole(s.HomePath() + "/logchat.html", page));
                           // Each line once, in order, and no entry of zeros.
                           EXPECT_FALSE(page.contains("30/12/99"));
                           for (int from = 0, at; (at = page.indexOf("chat line ", from)) >= 0; from = at + 1)
                               lines.push_back(page.mid(at, 11));
                           return lines;
                       }};
        for (int i = 0; i < 4; ++i)
            f.Records.push_back(Fields([i](TIPString& m) {
                m.AddString("demo");
                m.AddByte(cmtFromAdmin);
                m.AddDateTime(EncodeDateTime(2026, 12, 14, 10, i, 0));
                m.AddString("Navy");
                m.AddString("chat line " + AnsiString::number(i));
            }));
        files.push_back(f);
    }
    return files;
}

// Every file cut where each record ends, and given a zero byte (which no writer makes) where each record
// ends and inside each record: the window holds every whole record before the damage (and, where the
// reader steps over damage, behind it) and nothing else, and names the file once whenever the damage can
// be told.
TEST_F(DamagedFiles, EveryRecordBoundaryAndZeroByteKeepsTheWholeRecordsBeforeIt)
{
    const std::vector<AnsiString> names[] = {
        {"1136", "1137", "1138", "1139"},
        {"EURUSD", "USDJPY", "GBPUSD", "MSFT"},
        {"title 0", "title 1", "title 2", "title 3"},
        {"holiday 0", "holiday 1", "holiday 2", "holiday 3"},
        {"MSFT", "IBM", "AAPL", "ORCL"},
        {"chat line 0", "chat line 1", "chat line 2", "chat line 3"},
    };
    const std::vector<TRecordFile> files = RecordFiles();
    ASSERT_EQ(files.size(), std::size(names));
    for (size_t file = 0; file < files.size(); ++file) {
        const TRecordFile& f = files[file];
        const std::vector<AnsiString>& all = names[file];
        std::vector<qsizetype> ends {f.Head.size()};
        QByteArray whole = f.Head;
        for (const QByteArray& r : f.Records) {
            whole += r;
            ends.push_back(whole.size());
        }
        struct TCase
        {
            std::string Name;
            QByteArray Bytes;
            std::vector<AnsiString> Kept;
            bool Named;
        };
        std::vector<TCase> cases;
        const auto before = [&all](size_t k) { return std::vector<AnsiString>(all.begin(), all.begin() + qsizetype(k)); };
        for (size_t k = 1; k < f.Records.size(); ++k) {
            cases.push_back({"cut after record " + std::to_string(k), whole.left(ends[k]), before(k), f.Counted});
            QByteArray zero = whole;
            zero.insert(ends[k], '\0');
            cases.push_back({"zero byte after record " + std::to_string(k), zero, f.ReadsPastDamage ? all : before(k), true});
        }
        // Past the records its head counts, a reader has nothing more to read: nothing is lost.
        cases.push_back({"zero byte after the last record", whole + '\0', all, !f.Counted});
        for (size_t k = 0; k < f.Records.size(); ++k) {
            QByteArray zero = whole;
            zero[(ends[k] + ends[k + 1]) / 2] = '\0';
            std::vector<AnsiString> kept = before(k);
            if (f.ReadsPastDamage)
                kept.insert(kept.end(), all.begin() + qsizetype(k) + 1, all.end());
            cases.push_back({"zero byte inside record " + std::to_string(k), zero, kept, true});
        }
        ASSERT_TRUE(QDir().mkpath(QFileInfo(Home.File(f.Name)).absolutePath()));
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(f.Name) + ", " + c.Name);
            ASSERT_TRUE(WriteFileWhole(Home.File(f.Name), c.Bytes));
            Open();
            if (f.Read)
                f.Read(*Station);
            EXPECT_EQ(f.Kept(*Station), c.Kept);
            EXPECT_EQ(LinesNaming(f.Name).size(), c.Named ? 1u : 0u);
            EXPECT_TRUE(Asked.isEmpty());
            if (c.Named)
                ExpectKeptAside(f.Name, c.Bytes);
            else
                EXPECT_FALSE(QFileInfo::exists(Home.File(f.Name) + ".damaged"));
            Station.reset();
            RemoveCopies(f.Name);
        }
        ASSERT_TRUE(QFile::remove(Home.File(f.Name)));
    }
}

// The option list is a settings file: each name has its line, so a damaged line costs that name only and
// the names behind it are read; a name of other bytes is not shown. Saved again, the list holds what was
// read, and the damaged bytes are kept aside.
TEST_F(DamagedFiles, TheOptionListKeepsTheNamesBehindADamagedLine)
{
    // The count is the last index: four names.
    const QByteArray head = "[OPT]\r\nCount=3\r\n";
    const QByteArray lines[] = {"Symb0=@ESH5C95\r\n", "Symb1=@ESH5P90\r\n", "Symb2=@NQH5C20\r\n", "Symb3=@NQH5P10\r\n"};
    const std::vector<AnsiString> all {"@ESH5C95", "@ESH5P90", "@NQH5C20", "@NQH5P10"};
    const auto without = [&all](size_t k) {
        std::vector<AnsiString> kept = all;
        kept.erase(kept.begin() + qsizetype(k));
        return kept;
    };
    const auto file = [&](const std::function<QByteArray(size_t, const QByteArray&)>& line) {
        QByteArray bytes = head;
        for (size_t i = 0; i < std::size(lines); ++i)
            bytes += line(i, lines[i]);
        return bytes;
    };
    struct TCase
    {
        std::string Name;
        QByteArray Bytes;
        std::vector<AnsiString> Kept;
        bool Named;
    };
    std::vector<TCase> cases {
        {"whole", file([](size_t, const QByteArray& l) { return l; }), all, false},
        {"count of other bytes", QByteArray(file([](size_t, const QByteArray& l) { return l; })).replace("Count=3", "C\xF7\x01t=3"), all, true},
    };
    for (size_t k = 0; k < std::size(lines); ++k) {
        const std::string at = " at name " + std::to_string(k);
        cases.push_back({"cut" + at, (head + lines[0] + lines[1] + lines[2] + lines[3]).left(head.size() + [&] {
                             qsizetype n = 0;
                             for (size_t i = 0; i < k; ++i)
                                 n += lines[i].size();
                             return n;
                         }()),
                         std::vector<AnsiString>(all.begin(), all.begin() + qsizetype(k)), true});
        cases.push_back({"line missing" + at, file([k](size_t i, const QByteArray& l) { return i == k ? QByteArray() : l; }),
                         without(k), true});
        cases.push_back({"zero byte in the name" + at,
                         file([k](size_t i, const QByteArray& l) { return i == k ? QByteArray(l).insert(9, '\0') : l; }),
                         without(k), true});
        cases.push_back({"name of other bytes" + at,
                         file([k](size_t i, const QByteArray& l) { return i == k ? l.left(6) + "\x01\x9C\x1F\x7F\r\n" : l; }),
                         without(k), true});
        cases.push_back({"line of other bytes" + at,
                         file([k](size_t i, const QByteArray& l) { return i == k ? RandomBytes(l.size() - 2, 70 + unsigned(k)).replace('\r', 'r').replace('\n', 'n').replace('[', 'b') + "\r\n" : l; }),
                         without(k), true});
    }
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(WriteFileWhole(Home.File("Quotes.ini"), c.Bytes));
        Open();
        ASSERT_TRUE(QuoteManager);
        std::vector<AnsiString> shown;
        for (int i = 0; i <= QuoteManager->OPTManager->LastIndex; ++i)
            shown.push_back(QuoteManager->OPTManager->Items[i].Name);
        EXPECT_EQ(shown, c.Kept);
        EXPECT_EQ(LinesNaming("Quotes.ini").size(), c.Named ? 1u : 0u);
        if (c.Named)
            ExpectKeptAside("Quotes.ini", c.Bytes);
        // Written again, the list is what was shown.
        QuoteManager->OPTManager->SaveToFile();
        Station.reset();
        Open();
        shown.clear();
        for (int i = 0; i <= QuoteManager->OPTManager->LastIndex; ++i)
            shown.push_back(QuoteManager->OPTManager->Items[i].Name);
        EXPECT_EQ(shown, c.Kept);
        EXPECT_TRUE(LinesNaming("Quotes.ini").isEmpty());
        Station.reset();
        RemoveCopies("Quotes.ini");
    }
}

} // namespace
