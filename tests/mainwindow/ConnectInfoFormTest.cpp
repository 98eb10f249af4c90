// The reconnect box: its text is never cut, whatever the font.
#include "mainwindow/ConnectInfoForm.h"
#include "support/TempHome.h"
#include "texts/LanManager.h"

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

// Its words come from the interface texts: a Russian terminal once showed the box in English.
TEST(ConnectInfoForm, SpeaksTheInterfaceLanguage)
{
    TTempHome home; // no settings file: Russian
    TLanManager russian(home.Path());
    TLanManager* saved = LanManager;
    LanManager = &russian;
    TConnectInfoForm box(nullptr);
    LanManager = saved;
    EXPECT_EQ(box.windowTitle(), QString::fromUtf8("Переподключение к серверу"));
    EXPECT_EQ(box.Label1->text(), QString::fromUtf8("Переподключение к серверу. Пожалуйста, подождите."));
    EXPECT_EQ(box.Button1->text(), QString::fromUtf8("Отмена"));
    EXPECT_GE(box.Label1->width(), box.Label1->sizeHint().width());
}
