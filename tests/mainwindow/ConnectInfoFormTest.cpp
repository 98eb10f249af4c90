// The reconnect box: its text is never cut, whatever the font.
#include "mainwindow/ConnectInfoForm.h"

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

TEST(ConnectInfoForm, TheTextIsNeverCut)
{
    for (int points : {9, 14, 22}) {
        SCOPED_TRACE(points);
        TConnectInfoForm box(nullptr);
        QFont font = box.font();
        font.setPointSize(points);
        box.Label1->setFont(font);
        box.Button1->setFont(font);
        box.LayOut();
        const QFontMetrics metrics(font);
        const QRect label = box.Label1->geometry();
        EXPECT_GE(label.width(), metrics.horizontalAdvance(box.Label1->text()));
        EXPECT_GE(label.height(), metrics.height());
        EXPECT_LE(label.right() + 12, box.width() - 1);
        const QRect button = box.Button1->geometry();
        EXPECT_GE(button.width(), metrics.horizontalAdvance(box.Button1->text()));
        EXPECT_GE(button.top(), label.bottom());
        EXPECT_LE(button.bottom(), box.height());
        // The box keeps at least its designed size.
        EXPECT_GE(box.width(), 230);
    }
}
