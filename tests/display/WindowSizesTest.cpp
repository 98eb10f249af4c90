// Every window kind on a real display, resized and moved by the user (larger, and narrower than its tool bar
// and shorter), closed and opened again: it comes back at the size it was closed at, to the pixel, however
// often, whichever close the user took, and again after a restart of the terminal.
#include "display/DisplayStation.h"
#include "forms/ChildForm.h"
#include "forms/SlimForm.h"
#include "forms/WindowKind.h"
#include "forms/WindowProps.h"
#include "charts/GraphForm.h"
#include "mainwindow/DataRouter.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/StationChartHost.h"
#include "market/OptionForm.h"
#include "market/OptionManager.h"
#include "market/QuoteManager.h"
#include "market/SymbTable.h"
#include "platform/Codepage.h"
#include "platform/Sound.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolButton>

#include <map>

namespace {

class WindowSizes : public TQuietDisplayStationTest
{
protected:
    void SetUp() override
    {
        TQuietDisplayStationTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(AddQuoteTables());
    }

    // One watch list per quote table kind, of a few symbols each: the kinds differ in rows and columns.
    void AddQuoteTables()
    {
        TSymbTableList* tables = Station->SymbTables;
        ASSERT_TRUE(tables && QuoteManager);
        std::vector<AnsiString> names;
        QuoteManager->GetNames(1, names);
        ASSERT_FALSE(names.empty());
        while (tables->Count() < TSymbTableList::MaxTables) {
            const int index = tables->Count();
            TSymbTable* table = tables->Add();
            ASSERT_TRUE(table);
            TIPString rows, fields, settings;
            const int count = 1 + index % static_cast<int>(names.size());
            rows.AddInt(count - 1);
            for (int i = 0; i < count; ++i) {
                rows.AddByte(1);
                rows.AddString(names[static_cast<size_t>(i)]);
            }
            const std::vector<const char*> columns = {"Symbol", "Bid", "Ask", "High", "Low", "Time"};
            const int columnCount = 2 + index % 5;
            fields.AddInt(columnCount - 1);
            for (int c = 0; c < columnCount; ++c)
                fields.AddString(columns[static_cast<size_t>(c)]);
            settings.AddString(AnsiString("Table ") + AnsiString::number(index + 1));
            settings.AddByte(0);
            settings.AddCurr(70000);
            settings.AddByte(0);
            table->Apply(rows, fields, settings);
        }
    }

    TFormRegistry& Forms() { return Station->Forms(); }

    // The kind's window, opened and shown on the screen. An option table opens by its underlying, as from a
    // quote table's menu, and is shown once its rows came.
    TChildForm* Open(int kind)
    {
        if (kind == wkOptionTable)
            Station->Data().OpenOptionTable("ES", false);
        else if (!Forms().HasFormOfKind(kind) && !Forms().OpenForm(kind, true))
            return nullptr;
        TChildForm* form = Forms().FirstForm(kind);
        if (!form)
            return nullptr;
        if (auto* options = qobject_cast<TOptionForm*>(form); options && kind == wkOptionTable)
            if (!WaitFor([options] { return options->Table()->LastIndex >= 0; }, DisplayWaitMs))
                return nullptr;
        form->ShowFrame();
        // Shown, laid out and painted once: what a user sees before touching it.
        QTest::qWait(0);
        if (!WaitFor([form] { return form->Frame()->isVisible() && form->isVisible(); }, DisplayWaitMs))
            return nullptr;
        QApplication::processEvents();
        return form;
    }

    // Closed as the user closes it: the caption's close button, or the window's own close (its Close or OK).
    bool Close(TChildForm* form, bool byCaption, int kind)
    {
        if (byCaption) {
            TSlimForm* skin = TSlimForm::Of(form);
            if (!skin || !skin->BtnClose->isVisible())
                return false;
            QTest::mouseClick(skin->BtnClose, Qt::LeftButton);
        } else {
            form->close();
        }
        return WaitFor([this, kind] { return !Forms().HasFormOfKind(kind); }, DisplayWaitMs);
    }

    // Kinds a user opens from the menus, and the option table of one underlying (charts open by symbol).
    static std::vector<int> Kinds()
    {
        std::vector<int> kinds;
        for (int kind = 0; kind < WindowKindCount; ++kind)
            if (kind != wkChart)
                kinds.push_back(kind);
        return kinds;
    }
};

TEST_P(WindowSizes, EveryWindowComesBackAtTheSizeItWasClosedAt)
{
    // The last opening finds another window standing where the window was closed, the desktop's free
    // room beside it narrower than the window: it still comes back at its size.
    TChildForm* chart = Station->Charts().OpenChart(1, "EURUSD", itH1);
    ASSERT_TRUE(chart);
    QWidget* other = chart->Frame();
    other->hide();
    std::map<int, QSize> closedAt;
    for (int kind : Kinds()) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        if (kind != wkOptionTable && !Forms().CanCreate(kind))
            continue;
        TChildForm* form = Open(kind);
        if (!form) {
            ASSERT_NE(kind, wkOptionTable) << "no option table of ES";
            continue; // not for this account
        }
        QWidget* frame = form->Frame();
        const QRect area = Station->MdiArea()->viewport()->rect();
        // The user's own size and place, unlike the first ones: larger, then narrower than its tool bar (whose
        // buttons then wrap) and shorter, as far as its skin lets the user drag it.
        for (const bool larger : {true, false}) {
            SCOPED_TRACE(larger ? "made larger" : "made narrower and shorter");
            QSize size = (frame->size() + QSize(37, 23)).boundedTo(area.size() - QSize(40, 40));
            if (!larger) {
                QSize least = frame->minimumSize();
                if (const TSlimForm* skin = TSlimForm::Of(form))
                    least = least.expandedTo(QSize(skin->Constraints().MinWidth, skin->Constraints().MinHeight));
                const int bar = form->WholeToolBarWidth() > 0 ? form->WholeToolBarWidth() + frame->width() - form->width()
                                                              : frame->width();
                size = QSize(bar - 30, frame->height() - 20).expandedTo(least);
            }
            frame->setGeometry(QRect(QPoint(11 + kind * 3, 7 + kind * 2), size));
            QApplication::processEvents();
            QSize expected = frame->size();
            for (int opening = 1; opening <= 3; ++opening) {
                SCOPED_TRACE(testing::Message() << "opening " << opening);
                const QRect left = frame->geometry();
                ASSERT_TRUE(Close(form, opening % 2 == 1, kind));
                if (opening == 3) {
                    other->setGeometry(
                        QRect(0, 0, std::max(left.right() + 1, area.width() - left.width() + 20), area.height()));
                    other->show();
                }
                form = Open(kind);
                other->hide();
                ASSERT_TRUE(form);
                frame = form->Frame();
                EXPECT_EQ(frame->size(), expected) << frame->width() << " x " << frame->height() << ", closed at "
                                                   << expected.width() << " x " << expected.height();
                expected = frame->size();
            }
            closedAt[kind] = expected;
        }
        ASSERT_TRUE(Close(form, false, kind));
    }
    EXPECT_GE(closedAt.size(), 25u);

    // A restart: the configuration saved, the terminal closed and started again, the configuration read.
    const AnsiString file = QtToAnsi(Home.File("sizes.bv"));
    ASSERT_TRUE(Station->SaveConfig(file));
    Station.reset();
    ASSERT_NO_FATAL_FAILURE(StartStation());
    ASSERT_TRUE(Station->LoadConfig(file));
    for (const auto& [kind, size] : closedAt) {
        SCOPED_TRACE(testing::Message() << "kind " << kind << " after a restart");
        TChildForm* form = Open(kind);
        ASSERT_TRUE(form);
        EXPECT_EQ(form->Frame()->size(), size) << form->Frame()->width() << " x " << form->Frame()->height();
        ASSERT_TRUE(Close(form, true, kind));
    }
}

// Minimised or maximised by its caption's buttons, then restored or closed and opened again: every kind stands
// where the user left it, to the pixel. The traders' chat came back 9 px wider and 4 px shorter from the maximised
// state, the grid windows taller, and eight kinds closed minimised opened at the minimised strip's size.
TEST_P(WindowSizes, EveryWindowKeepsItsNormalRectangleInEveryState)
{
    const auto settle = [] {
        (void)DisplayCaughtUp(DisplayWaitMs);
        QApplication::processEvents();
    };
    int tried = 0;
    for (int kind : Kinds()) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        if (kind == wkOptionTable || !Forms().CanCreate(kind))
            continue;
        TChildForm* form = Open(kind);
        ASSERT_TRUE(form);
        const QRect area = Station->MdiArea()->viewport()->rect();
        form->Frame()->setGeometry(
            QRect(QPoint(13 + kind, 9 + kind), (form->Frame()->size() + QSize(23, 17)).boundedTo(area.size() - QSize(60, 60))));
        settle();
        const QRect left = form->Frame()->geometry();
        // Closed in the normal state: what a close in every other state must give back too.
        ASSERT_TRUE(Close(form, true, kind));
        form = Open(kind);
        ASSERT_TRUE(form);
        const QRect reopened = form->Frame()->geometry();
        for (const bool maximise : {true, false}) {
            SCOPED_TRACE(maximise ? "maximised" : "minimised");
            TSlimForm* skin = TSlimForm::Of(form);
            ASSERT_TRUE(skin);
            QToolButton* button = maximise ? skin->BtnMaximize : skin->BtnMinimize;
            if (!button->isVisible())
                continue;
            form->Frame()->setGeometry(left);
            settle();
            QTest::mouseClick(button, Qt::LeftButton);
            settle();
            ASSERT_TRUE(maximise ? form->Frame()->isMaximized() : form->Frame()->isMinimized());
            // The restore button of the menu bar, or of the minimised strip's caption.
            form->Frame()->showNormal();
            settle();
            EXPECT_EQ(form->Frame()->geometry(), left) << QDebug::toString(form->Frame()->geometry()).toStdString();
            // Left in that state and closed from its caption there.
            QTest::mouseClick(button, Qt::LeftButton);
            settle();
            form->Frame()->close();
            ASSERT_TRUE(WaitFor([this, kind] { return !Forms().HasFormOfKind(kind); }, DisplayWaitMs));
            form = Open(kind);
            ASSERT_TRUE(form);
            EXPECT_EQ(form->Frame()->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized), Qt::WindowNoState);
            EXPECT_EQ(form->Frame()->geometry(), reopened) << QDebug::toString(form->Frame()->geometry()).toStdString();
            ++tried;
        }
        ASSERT_TRUE(Close(form, true, kind));
    }
    EXPECT_GE(tried, 40);
}

INSTANTIATE_LANGUAGES(WindowSizes);

} // namespace
