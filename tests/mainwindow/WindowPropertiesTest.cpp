// What the user sets in a window's Properties comes back: every window kind with a Properties command,
// its font and first colour changed through the real dialog, shows them again after its configuration is
// opened again and after a restart that loads the configuration at the login.
#include "forms/ChildForm.h"
#include "forms/PropForm.h"
#include "forms/WindowKind.h"
#include "forms/WindowProps.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/support/BrokerStation.h"
#include "market/QuoteForm.h"
#include "market/SymbTable.h"
#include "platform/Codepage.h"
#include "platform/Color.h"
#include "support/TestEnv.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int WaitMs = 15000;
constexpr int Points = 14;
const QColor Chosen(0x12, 0x34, 0x56);

// The kinds whose windows open on a logged-in terminal without a request of their own.
const int Kinds[] = {wkAlarms,    wkActiveOrders, wkOrderStats, wkOpenPositions, wkTrades,
                     wkNewsManager, wkAccountOps, wkQuoteTable, wkChat};

class WindowProperties : public TBrokerStationTest
{
protected:
    void SetUp() override
    {
        ResetWindowProps();
        ASSERT_TRUE(StartBroker());
        ASSERT_NO_FATAL_FAILURE(InstallDemoWorkspace());
        Start();
    }
    void TearDown() override
    {
        TBrokerStationTest::TearDown();
        ResetWindowProps();
    }
    void Start()
    {
        OpenStation(AnswerWith(QMessageBox::No));
        ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
        // The demo workspace holds one quote table, opened at the login.
        ASSERT_TRUE(WaitFor([this] { return Station->Forms().HasFormOfKind(wkQuoteTable); }, WaitMs));
    }
    TChildForm* Window(int kind)
    {
        if (!Station->Forms().HasFormOfKind(kind))
            Station->Forms().OpenForm(kind, true);
        return Station->Forms().FirstForm(kind);
    }
    // The window's Properties command, answered as the user would: a 14 point font and a new first colour.
    bool ChangeProperties(TChildForm* form, bool italic = false)
    {
        return AnswerProperties(form, [italic](TPropForm* dialog) {
            dialog->AskFont = [italic](QFont& font) {
                font.setPointSize(Points);
                font.setItalic(italic);
                return true;
            };
            dialog->AskColor = [](const QColor&) { return Chosen; };
            dialog->BtnChangeFontClick();
            dialog->Items()->setCurrentIndex(0);
            dialog->BtnChangeColorClick();
            dialog->BtnOKClick();
        });
    }
    // The window's Properties command with the dialog answered by `answer`.
    bool AnswerProperties(TChildForm* form, const std::function<void(TPropForm*)>& answer)
    {
        QAction* command = nullptr;
        for (QAction* action : form->findChildren<QAction*>())
            if (!command && action->text() == QLatin1String("Properties"))
                command = action;
        if (!command)
            return false;
        bool done = false;
        // Some kinds show the dialog in a loop of its own, others without one: it is answered where it shows.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<TPropForm*>(top);
                if (done || !dialog || !dialog->isVisible())
                    continue;
                done = true;
                answer(dialog);
            }
        });
        poll.start(5);
        command->trigger();
        return WaitFor([&] { return done; }, WaitMs);
    }
    // The window shows the font somewhere in its client: the grid, the list or the text it draws with.
    static bool ShowsFont(TChildForm* form)
    {
        for (QWidget* child : form->findChildren<QWidget*>())
            if (child->font().pointSize() == Points)
                return true;
        return false;
    }
    void ExpectShown(const char* when)
    {
        SCOPED_TRACE(when);
        for (int kind : Kinds) {
            SCOPED_TRACE(kind);
            TChildForm* form = Station->Forms().FirstForm(kind);
            ASSERT_TRUE(form) << "the window came back with its configuration";
            EXPECT_TRUE(ShowsFont(form));
            EXPECT_EQ(WindowProps()[kind].Font.pointSize(), Points);
            EXPECT_EQ(ColorToQt(WindowProps()[kind].Colors[0]), Chosen);
        }
        auto* table = qobject_cast<TQuoteForm*>(Station->Forms().FirstForm(wkQuoteTable));
        ASSERT_TRUE(table);
        EXPECT_EQ(table->Grid()->font().pointSize(), Points);
        EXPECT_EQ(table->Grid()->palette().color(QPalette::Base), Chosen);
    }
};

} // namespace

TEST_F(WindowProperties, WhatTheUserSetComesBackAfterOpenAndAfterARestart)
{
    for (int kind : Kinds) {
        SCOPED_TRACE(kind);
        TChildForm* form = Window(kind);
        ASSERT_TRUE(form);
        ASSERT_TRUE(ChangeProperties(form));
    }
    ASSERT_NO_FATAL_FAILURE(ExpectShown("at once"));
    const AnsiString file = QtToAnsi(Home.File("DefDesktop.bv"));
    ASSERT_TRUE(Station->SaveConfig(file));

    ASSERT_TRUE(Station->LoadConfig(file));
    ASSERT_NO_FATAL_FAILURE(ExpectShown("after File > Open"));

    // A restart: the kinds' records start from their defaults, and the login loads the configuration.
    Station.reset();
    ResetWindowProps();
    ASSERT_NE(WindowProps()[wkQuoteTable].Font.pointSize(), Points);
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(ExpectShown("after a restart"));
}

// A quote table's font set to 14 point italic came back after File > Open and after a restart with every column
// wider (Symbol 152 -> 170 px), its header in the small font and its last column behind a scroll bar. A table
// comes back as it was saved: its columns, its header and its font.
TEST_F(WindowProperties, AQuoteTableComesBackAsItWasSaved)
{
    struct TLook
    {
        std::vector<int> Columns;
        QFont Header;
        QFont Grid;
        int Scroll = 0;
        QSize Size;
    };
    const auto look = [this] {
        TLook seen;
        auto* table = qobject_cast<TQuoteForm*>(Station->Forms().FirstForm(wkQuoteTable));
        if (!table)
            return seen;
        QTableView* grid = table->Grid();
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            seen.Columns.push_back(grid->columnWidth(c));
        seen.Header = grid->horizontalHeader()->font();
        seen.Grid = grid->font();
        seen.Scroll = grid->horizontalScrollBar()->maximum();
        seen.Size = table->Frame()->size();
        return seen;
    };
    const auto expectSame = [](const TLook& now, const TLook& saved) {
        EXPECT_EQ(now.Columns, saved.Columns);
        EXPECT_EQ(now.Grid.pointSize(), Points);
        EXPECT_TRUE(now.Grid.italic());
        EXPECT_EQ(now.Header.pointSize(), now.Grid.pointSize());
        EXPECT_EQ(now.Header.italic(), now.Grid.italic());
        EXPECT_EQ(now.Scroll, saved.Scroll);
        EXPECT_EQ(now.Size, saved.Size);
    };
    TChildForm* form = Window(wkQuoteTable);
    ASSERT_TRUE(form);
    ASSERT_TRUE(ChangeProperties(form, true));
    QApplication::processEvents();
    const TLook saved = look();
    ASSERT_FALSE(saved.Columns.empty());
    // What the user sees at once: the header in the table's font, every column's figures whole.
    EXPECT_EQ(saved.Header.pointSize(), Points);
    EXPECT_EQ(saved.Scroll, 0);
    const AnsiString file = QtToAnsi(Home.File("DefDesktop.bv"));
    ASSERT_TRUE(Station->SaveConfig(file));

    ASSERT_TRUE(Station->LoadConfig(file));
    QApplication::processEvents();
    {
        SCOPED_TRACE("after File > Open");
        expectSame(look(), saved);
    }
    Station.reset();
    ResetWindowProps();
    ASSERT_NO_FATAL_FAILURE(Start());
    QApplication::processEvents();
    {
        SCOPED_TRACE("after a restart");
        expectSame(look(), saved);
    }
}

// A look of a window as the user sees it: where its frame stands and how large, and for every grid and text
// of it the font, the colours, the grid lines and the column widths; and what its kind's record keeps of it.
std::vector<std::string> LookOf(TChildForm* form)
{
    std::vector<std::string> look;
    const auto add = [&look](const QString& line) { look.push_back(line.toStdString()); };
    const QRect frame = form->Frame()->geometry();
    add(QStringLiteral("frame %1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height()));
    int n = 0;
    for (QAbstractScrollArea* view : form->findChildren<QAbstractScrollArea*>()) {
        const QPalette palette = view->viewport()->palette();
        QString line = QStringLiteral("%1 %2 font %3 base %4 text %5")
                           .arg(n++)
                           .arg(QLatin1String(view->metaObject()->className()), view->font().toString(),
                                palette.color(QPalette::Base).name(), palette.color(QPalette::Text).name());
        if (auto* table = qobject_cast<QTableView*>(view)) {
            line += QStringLiteral(" grid %1 rows %2 header %3 columns")
                        .arg(table->showGrid())
                        .arg(table->verticalHeader()->defaultSectionSize())
                        .arg(table->horizontalHeader()->font().toString());
            for (int c = 0; c < table->horizontalHeader()->count(); ++c)
                line += QStringLiteral(" %1").arg(table->columnWidth(c));
        }
        add(line);
    }
    const TWindowProps& props = WindowProps()[form->Tag];
    QString record = QStringLiteral("record %1x%2 row %3 columns").arg(props.Width).arg(props.Height).arg(props.RowHeight);
    for (int w : props.ColWidths)
        record += QStringLiteral(" %1").arg(w);
    add(record);
    return look;
}

// A quote table grew from 752 to 826 px for a 14 point font and stayed so, with its wider columns, after
// Cancel had put the font back. Cancel leaves every window as it was before the dialog: its font, colours,
// grid lines, column widths and size, whatever was changed in the dialog.
TEST_F(WindowProperties, CancelLeavesTheWindowAsItWas)
{
    // Large enough to widen the quote table on every platform's fonts.
    constexpr int Large = 28;
    const struct
    {
        const char* Name;
        bool ShowsEverywhere; // every kind shows the change in its grids or texts
        std::function<void(TPropForm*)> Change;
    } changes[] = {
        {"font", true,
         [](TPropForm* dialog) {
             dialog->AskFont = [](QFont& font) {
                 font.setPointSize(Large);
                 return true;
             };
             dialog->BtnChangeFontClick();
         }},
        {"colour", false,
         [](TPropForm* dialog) {
             dialog->AskColor = [](const QColor&) { return Chosen; };
             dialog->Items()->setCurrentIndex(0);
             dialog->BtnChangeColorClick();
         }},
        {"grid lines", false,
         [](TPropForm* dialog) {
             dialog->ShowNet()->setChecked(!dialog->ShowNet()->isChecked());
             dialog->ChBShowNetClick();
         }},
        {"font, colour and grid lines", true,
         [](TPropForm* dialog) {
             dialog->AskFont = [](QFont& font) {
                 font.setPointSize(Large);
                 font.setBold(true);
                 return true;
             };
             dialog->AskColor = [](const QColor&) { return Chosen; };
             dialog->BtnChangeFontClick();
             dialog->Items()->setCurrentIndex(0);
             dialog->BtnChangeColorClick();
             dialog->ShowNet()->setChecked(!dialog->ShowNet()->isChecked());
             dialog->ChBShowNetClick();
         }},
    };
    for (int kind : Kinds) {
        SCOPED_TRACE(kind);
        TChildForm* form = Window(kind);
        ASSERT_TRUE(form);
        QApplication::processEvents();
        for (const auto& change : changes) {
            SCOPED_TRACE(change.Name);
            const std::vector<std::string> before = LookOf(form);
            bool changedLook = false;
            ASSERT_TRUE(AnswerProperties(form, [&](TPropForm* dialog) {
                change.Change(dialog);
                QApplication::processEvents();
                changedLook = LookOf(form) != before;
                dialog->BtnCancelClick();
            }));
            ASSERT_TRUE(WaitFor([] { return !QApplication::activeModalWidget(); }, WaitMs));
            QApplication::processEvents();
            if (change.ShowsEverywhere) {
                EXPECT_TRUE(changedLook) << "the change showed while the dialog was open";
            }
            EXPECT_EQ(LookOf(form), before);
        }
    }
}
