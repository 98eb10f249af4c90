// Boxes and drop-down lists opened from dialogs on a real display, read on the X server's own coordinates: a
// box opens centred on the dialog it came from, unframed by the window manager, a list at its combo. Qt's idea of a dialog's place has been
// left at the screen's corner while the screen showed the dialog centred, and every box and list of it went
// there.
#include "charts/GraphForm.h"
#include "charts/HorLineForms.h"
#include "display/DialogWatch.h"
#include "display/DisplayStation.h"
#include "forms/SlimForm.h"
#include "mainwindow/DesktopManager.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationChartHost.h"
#include "mainwindow/UserDesktop.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>

namespace {

class PopupPlacement : public TQuietDisplayStationTest
{
protected:
    void SetUp() override
    {
        TQuietDisplayStationTest::SetUp();
        if (HasFatalFailure())
            return;
        ServeHistory(80);
        // Message boxes really show here.
        Station->MessageBoxHook = nullptr;
    }
    void TearDown() override
    {
        if (Station)
            Station->MessageBoxHook = AnswerWith(QMessageBox::No);
        TQuietDisplayStationTest::TearDown();
    }

    // `outer` is where the screen shows it, and Qt holds it there.
    static void ExpectHeldWhereShown(QWidget* outer)
    {
        const TDialogSeen seen = SeeDialog(outer, DisplayWaitMs);
        EXPECT_TRUE(seen.Active) << "the keyboard goes elsewhere";
        EXPECT_TRUE(seen.QtPlace == seen.XPlace) << "Qt holds it at " << seen.QtPlace.x() << "," << seen.QtPlace.y()
                                                 << ", the screen shows it at " << seen.XPlace.x() << "," << seen.XPlace.y();
    }

    // A box that `open` opens from `outer` shows centred on it, and is closed.
    static void ExpectCentredOn(QWidget* outer, const char* what, const std::function<void()>& open)
    {
        SCOPED_TRACE(what);
        const bool came = WhileShown(
            open,
            [outer](QWidget* box) {
                (void)SeeDialog(box, DisplayWaitMs);
                const QPoint off = OffCentre(box, outer);
                EXPECT_TRUE(CentredOnIt(off)) << "at " << XFrameGeometry(box).x() << "," << XFrameGeometry(box).y()
                                              << ", off the centre by " << off.x() << "," << off.y();
                // A box wears the skin, the name box as the message boxes: no frame of the window manager's,
                // whose buttons would offer to minimise a modal box.
                EXPECT_TRUE(XFrameGeometry(box) == XGeometry(box)) << "framed by the window manager";
                EXPECT_FALSE(FrameOffersMinimise(box)) << "the window manager's frame offers a minimise";
                const TSlimForm* skin = TSlimForm::Of(box);
                EXPECT_TRUE(skin && skin->BtnClose->isVisible() && !skin->BtnMinimize->isVisible() &&
                            !skin->BtnMaximize->isVisible())
                    << "not the skin's caption with its close button alone";
                EXPECT_TRUE(CloseDialog(box, DisplayWaitMs));
            },
            DisplayWaitMs);
        EXPECT_TRUE(came) << "nothing opened";
    }
};

// Right-click a page tab > Edit Desktop: the name box (New, Edit), "Verify" (Delete) and the ten-page message
// opened over the menu and the quote table, away from the manager.
TEST_P(PopupPlacement, DesktopManagerBoxesOpenCentredOnIt)
{
    auto* tabs = Station->findChild<QTabBar*>();
    auto* menu = Station->findChild<QMenu*>(QStringLiteral("PopupMenu3"));
    auto* edit = Station->findChild<QAction*>(QStringLiteral("EditDesktop1"));
    ASSERT_TRUE(tabs && menu && edit);
    const bool came = WhileShown(
        [&] {
            emit tabs->customContextMenuRequested(tabs->tabRect(0).center());
            // A menu pops up at once; the ceiling is for a machine busy with much more than this program.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(menu, 4 * DisplayWaitMs));
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(edit).center());
        },
        [&](QWidget* outer) {
            auto* manager = dynamic_cast<TDesktopManager*>(outer);
            ASSERT_TRUE(manager);
            ExpectHeldWhereShown(manager);
            auto* list = manager->findChild<QListWidget*>();
            ASSERT_TRUE(list && list->count() > 0);
            for (int opening = 1; opening <= 2; ++opening) {
                SCOPED_TRACE(opening);
                ExpectCentredOn(manager, "the name box of New", [manager] { manager->BtnNewClick(); });
                list->setCurrentRow(0);
                ExpectCentredOn(manager, "the name box of Edit", [manager] { manager->BtnEditClick(); });
                ExpectCentredOn(manager, "Verify", [manager] { manager->BtnDelClick(); });
            }
            while (Station->Desktop().PageCount() < MaxDesktopPages)
                Station->Desktop().AddPage("Page");
            ExpectCentredOn(manager, "the ten-page message", [manager] { manager->BtnNewClick(); });
            EXPECT_TRUE(CloseDialog(manager, DisplayWaitMs));
        },
        DisplayWaitMs);
    EXPECT_TRUE(came) << "the manager did not open";
}

// The horizontal line dialog's number error ("'abc' is not a valid ...") opened framed at the screen's top
// left, far from the line dialog; its lists (symbol, style) open at their combos.
TEST_P(PopupPlacement, HorizontalLineBoxesAndListsOpenAtTheLineDialog)
{
    TGraphForm* chart = Station->Charts().OpenChart(1, "EURUSD", itH1);
    ASSERT_TRUE(chart);
    ASSERT_TRUE(WaitFor([chart] { return chart->ChartData.IsComplete(); }, DisplayWaitMs));
    const bool came = WhileShown(
        [chart] { chart->ShowHorLineManager(); },
        [&](QWidget* outer) {
            auto* manager = dynamic_cast<THorlineManagerForm*>(outer);
            ASSERT_TRUE(manager);
            for (int opening = 1; opening <= 2; ++opening) {
                SCOPED_TRACE(opening);
                const bool shown = WhileShown(
                    [manager] { QTest::mouseClick(manager->BtnNew, Qt::LeftButton); },
                    [&](QWidget* dialog) {
                        auto* line = dynamic_cast<THorLineParamForm*>(dialog);
                        ASSERT_TRUE(line);
                        ExpectHeldWhereShown(line);
                        for (QComboBox* combo : {line->CBSymb, line->CBObjectStyle}) {
                            const TDropDownSeen list = SeeDropDown(combo, DisplayWaitMs);
                            EXPECT_TRUE(UnderItsControl(list))
                                << combo->objectName().toStdString() << " at " << list.Combo.x() << ","
                                << list.Combo.y() << ", its list at " << list.List.x() << "," << list.List.y();
                        }
                        line->CBSymb->setCurrentIndex(0);
                        line->Price->setText(QStringLiteral("abc"));
                        ExpectCentredOn(line, "the number error", [line] { QTest::mouseClick(line->BtnOK, Qt::LeftButton); });
                        EXPECT_TRUE(CloseDialog(line, DisplayWaitMs));
                    },
                    DisplayWaitMs);
                EXPECT_TRUE(shown) << "the line dialog did not open";
            }
            EXPECT_TRUE(CloseDialog(manager, DisplayWaitMs));
        },
        DisplayWaitMs);
    EXPECT_TRUE(came) << "the manager did not open";
}

INSTANTIATE_LANGUAGES(PopupPlacement);

} // namespace
