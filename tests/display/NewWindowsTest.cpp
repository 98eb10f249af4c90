// New windows opened into the demo's default workspace (the FX table above the EURUSD hour chart) on a real
// display, as a newcomer opens them: each goes into the free room beside the workspace only where that room
// shows all of it readable, else it opens at its designed size in front; what it shows is never cut.
#include "display/DisplayStation.h"
#include "charts/GraphForm.h"
#include "forms/ChildForm.h"
#include "forms/WindowKind.h"
#include "forms/WindowProps.h"
#include "mainwindow/DataRouter.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/StationChartHost.h"
#include "market/OptionForm.h"
#include "market/OptionManager.h"
#include "market/SymbTable.h"
#include "platform/Sound.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMdiArea>
#include <QScrollBar>

#include <algorithm>

namespace {

class NewWindows : public TDisplayStationTest
{
protected:
    void SetUp() override
    {
        SetSoundPlayback(false);
        ResetWindowProps();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
            << "run by tests/scripts/real-display.sh, on an X display";
        Language = GetParam();
        ASSERT_TRUE(StartBroker());
        ASSERT_NO_FATAL_FAILURE(InstallDemoWorkspace());
        ASSERT_NO_FATAL_FAILURE(StartStation());
    }
    void TearDown() override
    {
        TBrokerStationTest::TearDown();
        ResetWindowProps();
        SetSoundPlayback(true);
    }

    TFormRegistry& Forms() { return Station->Forms(); }

    // The kind's new window, shown with what it shows loaded: a chart's bars, an option table's rows.
    TChildForm* Open(int kind)
    {
        if (kind == wkChart) {
            const auto before = Forms().Forms(wkChart).size();
            TGraphForm* chart = Station->Charts().OpenChart(1, "EURUSD", itM1);
            if (!chart || Forms().Forms(wkChart).size() == before ||
                !WaitFor([chart] { return chart->ChartData.IsComplete(); }, DisplayWaitMs))
                return nullptr;
            chart->Redraw(true);
            QApplication::processEvents();
            return chart;
        }
        if (kind == wkOptionTable) {
            Station->Data().OpenOptionTable("ES", false);
            auto* options = dynamic_cast<TOptionForm*>(Forms().FirstForm(wkOptionTable));
            if (!options || !WaitFor([options] { return options->Table()->LastIndex >= 0; }, DisplayWaitMs))
                return nullptr;
        } else if (!Forms().OpenForm(kind, true)) {
            return nullptr;
        }
        TChildForm* form = Forms().FirstForm(kind);
        if (!form || !WaitFor([form] { return form->Frame()->isVisible() && form->isVisible(); }, DisplayWaitMs))
            return nullptr;
        QApplication::processEvents();
        return form;
    }

    // Closed, its kind keeping no size: the next one opens as new.
    void Forget(int kind, TChildForm* form)
    {
        Forms().CloseChildForm(form);
        QApplication::processEvents();
        WindowProps()[kind].Width = 0;
        WindowProps()[kind].Height = 0;
        if (IsQuoteTableKind(kind)) {
            Station->SymbTables->Props(kind - wkQuoteTable).ClientWidth = 0;
            Station->SymbTables->Props(kind - wkQuoteTable).ClientHeight = 0;
        }
    }

    // A list of the window that scrolls its columns sideways.
    static bool ScrollsColumns(const TChildForm* form)
    {
        const QList<QAbstractItemView*> views = form->findChildren<QAbstractItemView*>();
        return std::any_of(views.begin(), views.end(), [](const QAbstractItemView* view) {
            return view->isVisible() && view->horizontalScrollBar()->maximum() > 0;
        });
    }

    // The rows out of sight of the window's lists, the most of any.
    static int HiddenRows(const TChildForm* form)
    {
        int most = 0;
        for (const QAbstractItemView* view : form->findChildren<QAbstractItemView*>())
            if (view->isVisible())
                most = std::max(most, view->verticalScrollBar()->maximum());
        return most;
    }
};

TEST_P(NewWindows, EachKindOpensIntoTheWorkspaceWithNothingCut)
{
    ASSERT_TRUE(WaitFor([this] { return Forms().Forms().size() == 2; }, DisplayWaitMs)) << "the demo workspace";
    const std::vector<TChildForm*> workspace = Forms().Forms();
    // A watch list of one symbol, the kind a user makes first.
    TSymbTable* oneRow = Station->SymbTables->Add();
    ASSERT_TRUE(oneRow);
    TIPString rows, fields, settings;
    rows.AddInt(0);
    rows.AddByte(1);
    rows.AddString("EURUSD");
    fields.AddInt(3);
    for (const char* column : {"Symbol", "Bid", "Ask", "Time"})
        fields.AddString(column);
    settings.AddString("One");
    settings.AddByte(0);
    settings.AddCurr(0);
    settings.AddByte(0);
    oneRow->Apply(rows, fields, settings);
    const int oneRowKind = wkQuoteTable + Station->SymbTables->LastIndex();

    int opened = 0;
    for (int kind : {int(wkChart), oneRowKind, int(wkOptionTable), int(wkActiveOrders), int(wkOpenPositions),
                     int(wkTrades), int(wkOrderStats), int(wkAccountOps), int(wkAlarms), int(wkSysLog),
                     int(wkNewsManager)}) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        // Its designed size, and the rows it shows: as it opens on an empty desktop.
        for (TChildForm* form : workspace)
            form->Frame()->hide();
        TChildForm* form = Open(kind);
        for (TChildForm* other : workspace)
            other->Frame()->show();
        if (!form)
            continue;
        ++opened;
        const QSize designed = form->Frame()->size();
        const int hidden = HiddenRows(form);
        const bool scrolled = ScrollsColumns(form);
        Forget(kind, form);

        form = Open(kind);
        ASSERT_TRUE(form);
        const QRect place = form->Frame()->geometry();
        const auto where = [&place] {
            return testing::Message() << place.x() << "," << place.y() << " " << place.width() << "x" << place.height();
        };
        const bool covers = std::any_of(workspace.begin(), workspace.end(), [&](const TChildForm* other) {
            return other->Frame()->geometry().intersects(place);
        });
        // In front it is at its designed size; in free room it may be smaller only where nothing is cut.
        if (covers) {
            EXPECT_EQ(place.size(), designed) << where();
        }
        if (kind == wkChart) {
            EXPECT_EQ(place.size(), designed) << where();
        }
        EXPECT_TRUE(Station->MdiArea()->viewport()->rect().contains(place)) << where();
        for (const QAbstractItemView* view : form->findChildren<QAbstractItemView*>()) {
            // A desktop narrower than its columns scrolls them at its designed size too.
            if (!view->isVisible() || (scrolled && place.size() == designed))
                continue;
            EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0)
                << where() << ": columns of " << view->objectName().toStdString() << " behind a scroll bar";
            EXPECT_LE(view->verticalScrollBar()->maximum(), hidden)
                << where() << ": rows of " << view->objectName().toStdString() << " out of sight";
        }
        Forget(kind, form);
    }
    EXPECT_GE(opened, 10);
}

INSTANTIATE_LANGUAGES(NewWindows);

} // namespace
