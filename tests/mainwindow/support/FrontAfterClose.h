#pragma once
// The window the user works in, another window opened over it and closed: the front and the keyboard go back
// to the user's window, never on to the first window of the workspace (the FX table) that Qt's focus chain
// and the MDI area's order would pick. Shared by the offscreen check and the one on a real display.
#include "charts/GraphForm.h"
#include "connection/MsgCodes.h"
#include "forms/ChildForm.h"
#include "forms/SlimForm.h"
#include "forms/WindowKind.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationChartHost.h"
#include "platform/Codepage.h"
#include "support/TestEnv.h"
#include "testbroker/TestBroker.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

struct TFrontCase
{
    const char* Name;
    int Kind;
    // The window's own closing button, if it has one ("Hide" of the order ticket).
    const char* OwnButton;
    // How the user opens it: a command of the menus, else this.
    const char* Command;
    std::function<void()> Open;
    // A server line opens it: behind the user's window, which keeps the keyboard, until the user clicks it.
    bool FromServer = false;
};

// Every kind a user opens from the menus or that a server line opens, closed by its caption's X and by its
// own button.
inline std::vector<TFrontCase> FrontCases(TQuoteStation& station, TTestBroker& broker)
{
    return {
        {"order ticket", wkSetOrder, "BtnExit", "SetOrder", nullptr},
        {"active orders", wkActiveOrders, nullptr, "ActiveOrd", nullptr},
        {"open positions", wkOpenPositions, nullptr, "OpenPos", nullptr},
        {"orders' statistic", wkOrderStats, nullptr, "OrdStat", nullptr},
        {"trades' statistic", wkTrades, nullptr, "TradesStat", nullptr},
        {"balance's statistic", wkAccountOps, nullptr, "BalanceStat", nullptr},
        {"trade report", wkTradeReport, nullptr, "TradeReport", nullptr},
        {"traders' chat", wkTraderChat, nullptr, "ChatItem", nullptr},
        {"chat log", wkChatLog, "BtnOK", "ChatLogItem", nullptr},
        {"alarm list", wkAlarms, nullptr, "ViewAlarms", nullptr},
        {"news manager", wkNewsManager, nullptr, "NewsItem", nullptr},
        {"browser", wkBrowser, nullptr, "SlimBrowser", nullptr},
        {"DBC log", wkDBCLog, nullptr, "DBCLog1", nullptr},
        {"system log", wkSysLog, nullptr, "ShowSysLog1", nullptr},
        {"administrator chat", wkChat, "BtnClose", nullptr,
         [&broker] {
             static int lines = 0;
             broker.Send(DeskLine(MsgAdminChat, QtToAnsi(QStringLiteral("Desk line %1").arg(++lines))));
         }, true},
        {"chart", wkChart, nullptr, nullptr, [&station] { station.Charts().OpenChart(1, "EURUSD", itM1); }},
    };
}

// The window holds the main window's keyboard: its focus widget is inside it.
inline bool HoldsKeyboard(const QWidget* mainWindow, const QMdiSubWindow* sub)
{
    const QWidget* focus = mainWindow->focusWidget();
    return sub && focus && (focus == sub || sub->isAncestorOf(focus));
}

// Opens `c` over `user` (the window the user works in, active), closes it by its caption's X or its own button,
// and checks that `user` has the front and the keyboard again and that `first` (the workspace's first window)
// was neither activated nor raised over it.
inline void ExpectFrontGoesBack(TQuoteStation& station, const TFrontCase& c, bool ownButton, TChildForm* user,
                                TChildForm* first, int waitMs)
{
    QMdiArea* area = station.MdiArea();
    TFormRegistry& forms = station.Forms();
    QMdiSubWindow* userSub = user->SubWindow();
    QMdiSubWindow* firstSub = first->SubWindow();
    ASSERT_EQ(area->activeSubWindow(), userSub) << "the user's window is not active to start with";
    ASSERT_TRUE(HoldsKeyboard(&station, userSub)) << "the user's window has not the keyboard to start with";

    const auto before = forms.Forms(c.Kind);
    if (c.Command)
        station.Command(c.Command)->trigger();
    else
        c.Open();
    TChildForm* form = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        for (TChildForm* f : forms.Forms(c.Kind))
            if (std::find(before.begin(), before.end(), f) == before.end())
                form = f;
        return form && form->SubWindow() && form->Frame()->isVisible() &&
               (c.FromServer || area->activeSubWindow() == form->SubWindow());
    }, waitMs)) << "did not open active";
    if (c.FromServer) {
        QApplication::processEvents();
        EXPECT_EQ(area->activeSubWindow(), userSub) << "the line took the user's window";
        // The user clicks into it.
        area->setActiveSubWindow(form->SubWindow());
        ASSERT_TRUE(WaitFor([&] { return area->activeSubWindow() == form->SubWindow(); }, waitMs));
    }
    QApplication::processEvents();
    QPointer<QMdiSubWindow> sub = form->SubWindow();

    QList<QMdiSubWindow*> activated;
    const QMetaObject::Connection watch = QObject::connect(area, &QMdiArea::subWindowActivated,
                                                           [&activated](QMdiSubWindow* s) { activated << s; });
    if (ownButton) {
        auto* button = form->findChild<QPushButton*>(QString::fromLatin1(c.OwnButton));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    } else {
        TSlimForm* skin = TSlimForm::Of(form);
        ASSERT_NE(skin, nullptr);
        QTest::mouseClick(skin->BtnClose, Qt::LeftButton);
    }
    const bool gone = WaitFor([&] { return sub.isNull(); }, waitMs);
    QApplication::processEvents();
    QObject::disconnect(watch);
    ASSERT_TRUE(gone) << "did not close";

    EXPECT_EQ(area->activeSubWindow(), userSub)
        << "active: " << (area->activeSubWindow() ? area->activeSubWindow()->windowTitle().toStdString() : "none");
    EXPECT_TRUE(HoldsKeyboard(&station, userSub))
        << "the keyboard is with " << (station.focusWidget() ? station.focusWidget()->metaObject()->className() : "nothing");
    EXPECT_FALSE(activated.contains(firstSub)) << "the workspace's first window was activated on the way";
    const QList<QMdiSubWindow*> stack = area->subWindowList(QMdiArea::StackingOrder);
    EXPECT_GT(stack.indexOf(userSub), stack.indexOf(firstSub)) << "the workspace's first window was raised over it";
}
