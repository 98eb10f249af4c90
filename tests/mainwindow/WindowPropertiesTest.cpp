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

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>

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
