// The main window and the workspace it holds on a real display: a layout opened while the window manager
// keeps the main window maximised, and the user's resizes of the main window afterwards.
#include "display/DisplayStation.h"
#include "forms/ChildForm.h"
#include "forms/WindowKind.h"
#include "forms/WindowProps.h"
#include "mainwindow/FormRegistry.h"
#include "market/SymbTable.h"
#include "platform/Sound.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

namespace {

class MainWindowLayout : public TQuietDisplayStationTest
{
protected:
    // The File menu's first recent configuration, as the user picks it.
    QAction* FirstRecent()
    {
        auto* file = Station->findChild<QMenu*>(QStringLiteral("File1"));
        if (!file)
            return nullptr;
        for (QAction* item : file->actions())
            if (item->property("RecentTag").toInt() == 2)
                return item;
        return nullptr;
    }
};

// A layout opened from the recent list while the main window was maximised: the main window takes its normal
// rectangle back and the windows their places in it. The user's first resize of the main window afterwards
// rescaled every window once (a table 565 px wide became 515), as if the layout still waited for the window
// manager's answer.
TEST_P(MainWindowLayout, TheUsersResizeAfterALayoutOpenedMaximisedMovesNoWindow)
{
    // A normal rectangle whole on the screen, caption and all: the window manager gives it back as it is.
    const QRect rect(QPoint(90, 60), QSize(1040, 640));
    Station->setGeometry(rect);
    ASSERT_TRUE(WaitFor([this, rect] { return Station->geometry().size() == rect.size(); }, DisplayWaitMs));
    TChildForm* quotes = OpenQuoteTable("FX");
    ASSERT_TRUE(quotes);
    quotes->SetNormalRect(QRect(20, 10, 565, 240));
    const QString file = Home.File("layout.bv");
    Station->FileDialogHook = [file](bool) { return file; };
    Station->Command("SaveAs1")->trigger();
    const QRect normal = SettledFrame();

    Station->showMaximized();
    ASSERT_TRUE(WaitFor([this, normal] {
        return Station->isMaximized() && (DisplayWindowManager() == "none" || Station->frameGeometry() != normal);
    }, DisplayWaitMs));
    SettledFrame();
    QAction* recent = FirstRecent();
    ASSERT_TRUE(recent);
    recent->trigger();
    ASSERT_FALSE(Station->isMaximized());
    SettledFrame();
    quotes = Station->Forms().FirstForm(wkQuoteTable);
    ASSERT_TRUE(quotes);
    const QRect placed = quotes->NormalRect();

    // The user's resizes: the windows stay where they are, whatever the main window's size.
    for (const QSize less : {QSize(180, 120), QSize(60, 40)}) {
        SCOPED_TRACE(testing::Message() << "smaller by " << less.width() << " x " << less.height());
        const QSize wanted = Station->size() - less;
        Station->resize(wanted);
        ASSERT_TRUE(WaitFor([this, wanted] { return Station->size() == wanted; }, DisplayWaitMs));
        SettledFrame();
        EXPECT_EQ(quotes->NormalRect(), placed) << quotes->NormalRect().width() << " x " << quotes->NormalRect().height()
                                                << ", placed " << placed.width() << " x " << placed.height();
    }
}

INSTANTIATE_LANGUAGES(MainWindowLayout);

} // namespace
