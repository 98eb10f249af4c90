// The main window at 1024 pixels wide, in English and in Russian: every command toolbar of the default
// layout shows every button as a picture with its command's text as the hint, nothing goes behind an
// overflow arrow, and the menu bar shows every menu. The windows with tool bars of their own show them
// whole at their first size.
#include "forms/ChildForm.h"
#include "forms/GridForm.h"
#include "forms/StationIcons.h"
#include "forms/WindowKind.h"
#include "forms/WindowProps.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/QuoteStation.h"
#include "platform/FileUtil.h"
#include "support/TempHome.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

namespace {

class ToolbarFit : public ::testing::TestWithParam<int>
{
protected:
    std::unique_ptr<TQuoteStation> Start(int language, int width)
    {
        EXPECT_TRUE(WriteFileWhole(Home.File("KL_setup.ini"),
                                   "[Translator]\r\nInterfaceLanguage=" + QByteArray::number(language) + "\r\n"));
        auto w = std::make_unique<TQuoteStation>(Home.Path());
        w->MessageBoxHook = [](const QString&, const QString&, int, int) { return int(QMessageBox::Ok); };
        w->FormShow();
        w->show();
        QApplication::processEvents();
        w->setGeometry(0, 0, width, 700);
        QApplication::processEvents();
        return w;
    }
    TTempHome Home;
};

TEST_P(ToolbarFit, EveryButtonOfTheDefaultToolbarsAndEveryMenuShowAt1024Pixels)
{
    auto w = Start(GetParam(), 1024);
    ASSERT_EQ(w->width(), 1024);
    int shownBars = 0;
    for (QToolBar* bar : w->GetToolbars()) {
        if (bar->isHidden())
            continue;
        ++shownBars;
        SCOPED_TRACE(bar->objectName().toStdString());
        if (auto* more = bar->findChild<QWidget*>(QStringLiteral("qt_toolbar_ext_button"))) {
            EXPECT_FALSE(more->isVisible()) << "buttons behind the overflow arrow";
        }
        for (QAction* action : bar->actions()) {
            QWidget* button = bar->widgetForAction(action);
            ASSERT_TRUE(button);
            SCOPED_TRACE(action->objectName().toStdString());
            EXPECT_TRUE(button->isVisible());
            EXPECT_TRUE(bar->rect().contains(button->geometry()));
            EXPECT_TRUE(w->rect().contains(QRect(button->mapTo(w.get(), QPoint(0, 0)), button->size())));
            auto* tool = qobject_cast<QToolButton*>(button);
            if (!tool)
                continue; // the analysis toolbar's label and edit
            EXPECT_FALSE(action->icon().isNull());
            EXPECT_EQ(tool->toolButtonStyle(), Qt::ToolButtonIconOnly);
            EXPECT_FALSE(action->toolTip().isEmpty());
        }
    }
    EXPECT_EQ(shownBars, 4); // Standard, Trading, Chart, Connect
    // Every menu as a session with every service shows them (the markets' menus wait for the login).
    QMenuBar* menus = w->menuBar();
    for (QAction* menu : menus->actions())
        if (!menu->isSeparator())
            menu->setVisible(true);
    QApplication::processEvents();
    if (auto* more = menus->findChild<QWidget*>(QStringLiteral("qt_menubar_ext_button"))) {
        EXPECT_FALSE(more->isVisible()) << "menus behind the menu bar's overflow arrow";
    }
    int shownMenus = 0;
    for (QAction* menu : menus->actions()) {
        if (!menu->isVisible())
            continue;
        ++shownMenus;
        const QRect place = menus->actionGeometry(menu);
        EXPECT_TRUE(place.isValid() && menus->rect().contains(place)) << menu->text().toStdString();
    }
    EXPECT_EQ(shownMenus, 12);
}

// A window opens with its whole tool bar in sight in both languages, also after the last window of its
// kind was left narrower and short (a tile): the size it opened with came from the grid's columns or from that last
// window alone, and in Russian Open Positions put "Открыть график" behind "»".
TEST_P(ToolbarFit, EveryWindowsToolbarShowsWholeAtTheSizeItOpensWith)
{
    ResetWindowProps();
    auto w = Start(GetParam(), 1024);
    for (int kind : {int(wkOpenPositions), int(wkActiveOrders), int(wkActiveOptionTable)}) {
        for (const bool leftNarrow : {false, true}) {
            SCOPED_TRACE(kind);
            SCOPED_TRACE(leftNarrow ? "the last one left narrow and short" : "the first one");
            if (leftNarrow) {
                TChildForm* last = w->Forms().FirstForm(kind);
                ASSERT_TRUE(last);
                last->Frame()->resize(260, 60);
                QApplication::processEvents();
                w->Forms().CloseChildForm(last);
                QApplication::processEvents();
            }
            ASSERT_TRUE(w->Forms().OpenForm(kind, true));
            TChildForm* form = w->Forms().FirstForm(kind);
            ASSERT_TRUE(form);
            QApplication::processEvents();
            int shown = 0;
            for (QToolBar* bar : form->findChildren<QToolBar*>()) {
                if (!bar->isVisible())
                    continue; // the if-done orders' bar shows with its pane
                ++shown;
                SCOPED_TRACE(bar->objectName().toStdString());
                if (auto* more = bar->findChild<QWidget*>(QStringLiteral("qt_toolbar_ext_button"))) {
                    EXPECT_FALSE(more->isVisible()) << "buttons behind the overflow arrow at " << form->width() << " pixels";
                }
                for (QAction* action : bar->actions()) {
                    if (!action->isVisible())
                        continue;
                    SCOPED_TRACE(action->text().toStdString());
                    QWidget* button = bar->widgetForAction(action);
                    ASSERT_TRUE(button);
                    EXPECT_TRUE(button->isVisible());
                    EXPECT_TRUE(bar->rect().contains(button->geometry()));
                }
            }
            EXPECT_GE(shown, 1);
            // And with room for a row, however short the last one was left.
            auto* grid = static_cast<TGridForm*>(form)->Grid();
            EXPECT_GE(grid->viewport()->height(), grid->DefaultRowHeight()) << "no room for a row";
        }
    }
    ResetWindowProps();
}

INSTANTIATE_TEST_SUITE_P(Languages, ToolbarFit, ::testing::Values(0, 1),
                         [](const auto& info) { return std::string(info.param == 0 ? "English" : "Russian"); });

// The pictures are drawn, not empty, at the sizes a toolbar asks for, and a disabled command's fades.
TEST(StationIcons, EveryPictureDrawsAtSixteenAndTwentyFourPixels)
{
    const QStringList names = StationIconNames();
    ASSERT_GE(names.size(), 45);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QIcon icon = StationIcon(name);
        ASSERT_FALSE(icon.isNull());
        for (int size : {16, 24, 32}) {
            const QImage picture = icon.pixmap(size, size).toImage();
            ASSERT_EQ(picture.width(), size);
            int inked = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    inked += qAlpha(picture.pixel(x, y)) > 128;
            EXPECT_GT(inked, size * size / 20) << size;
        }
        const QImage normal = icon.pixmap(16, 16).toImage();
        const QImage faded = icon.pixmap(QSize(16, 16), QIcon::Disabled).toImage();
        int normalAlpha = 0, fadedAlpha = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                normalAlpha += qAlpha(normal.pixel(x, y));
                fadedAlpha += qAlpha(faded.pixel(x, y));
            }
        EXPECT_LT(fadedAlpha, normalAlpha * 6 / 10);
    }
    EXPECT_TRUE(StationIcon(QStringLiteral("no-such-picture")).isNull());
    EXPECT_FALSE(MainImage(miChat).isNull());
    EXPECT_FALSE(MainImage(miChatUnread).isNull());
    EXPECT_NE(MainImage(miChat).pixmap(16, 16).toImage(), MainImage(miChatUnread).pixmap(16, 16).toImage());
}

} // namespace
