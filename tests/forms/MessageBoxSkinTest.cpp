// Message boxes wear the terminal's skin, as its dialogs do: no frame of the window manager's (which offers a
// minimise button on a modal box), a caption with its close button alone, the box's text and buttons whole
// inside the skin, centred on the window the box was given, and the close button answering as Esc does.
#include "forms/DialogPlacement.h"
#include "forms/SlimForm.h"
#include "support/TestEnv.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

struct TBoxCase
{
    const char* Name;
    QMessageBox::Icon Icon;
    QString Caption, Text;
    QMessageBox::StandardButtons Buttons;
    QMessageBox::StandardButton ClosedAs; // what the caption's close button answers
};

void PrintTo(const TBoxCase& c, std::ostream* os)
{
    *os << c.Name;
}

class MessageBoxSkin : public ::testing::TestWithParam<TBoxCase>
{
protected:
    void SetUp() override
    {
        Main.setWindowTitle("Main");
        Main.setGeometry(40, 30, 900, 640);
        Main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main));
        new TDialogPlacement(&Main);
        Owner.setParent(&Main, Qt::Dialog);
        Owner.setGeometry(500, 300, 360, 260);
        Owner.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Owner));
    }

    QWidget Main;
    QWidget Owner;
};

// Every control of the box lies inside the skin's client, clear of its caption and borders.
void ExpectInsideClient(QMessageBox* box, TSlimForm* skin)
{
    const QRect client(skin->Client()->mapTo(box, QPoint(0, 0)), skin->Client()->size());
    for (QWidget* w : box->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (w == skin || w->isHidden())
            continue;
        EXPECT_TRUE(client.contains(w->geometry())) << w->metaObject()->className() << " at " << w->x() << ","
                                                    << w->y() << " " << w->width() << "x" << w->height();
    }
}

TEST_P(MessageBoxSkin, ABoxWearsTheSkinWholeAndCentred)
{
    const TBoxCase& c = GetParam();
    auto* box = new QMessageBox(c.Icon, c.Caption, c.Text, c.Buttons, &Owner);
    box->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));

    TSlimForm* skin = TSlimForm::Of(box);
    ASSERT_TRUE(skin) << "the box wears no skin";
    EXPECT_TRUE(box->windowFlags() & Qt::FramelessWindowHint) << "the window manager frames it";
    EXPECT_TRUE(skin->CaptionLabel->text().trimmed() == c.Caption) << skin->CaptionLabel->text().toStdString();
    EXPECT_FALSE(skin->BtnMinimize->isVisible());
    EXPECT_FALSE(skin->BtnMaximize->isVisible());
    EXPECT_TRUE(skin->BtnClose->isVisible());
    // The close button stands at the caption's right end.
    const QRect close(skin->BtnClose->mapTo(box, QPoint(0, 0)), skin->BtnClose->size());
    EXPECT_TRUE(box->rect().contains(close) && close.right() >= box->width() - 12)
        << "close button at " << close.x() << "," << close.y() << " in a box " << box->width() << " wide";
    EXPECT_EQ(skin->geometry(), box->rect());
    ExpectInsideClient(box, skin);

    // The text reads whole: its label is as tall as its lines at the width it got.
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_TRUE(label);
    const int needed = label->hasHeightForWidth() ? label->heightForWidth(label->width()) : label->sizeHint().height();
    EXPECT_GE(label->height(), needed);
    EXPECT_GE(label->width(), label->minimumSizeHint().width());
    // The caption's text is not cut by the close button.
    EXPECT_LE(skin->WholeCaptionWidth(), box->width());

    // Centred on the window it was given.
    const QPoint off = box->geometry().center() - Owner.frameGeometry().center();
    EXPECT_LE(std::abs(off.x()), 1) << "off the centre by " << off.x() << "," << off.y();
    EXPECT_LE(std::abs(off.y()), 1) << "off the centre by " << off.x() << "," << off.y();

    QTest::mouseClick(skin->BtnClose, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([box] { return !box->isVisible(); }, 5000)) << "the close button left the box up";
    EXPECT_EQ(box->standardButton(box->clickedButton()), c.ClosedAs);
    delete box;
}

const QString LongText = QStringLiteral(
    "The desktop configuration could not be written to the file because the folder it is kept in is full or "
    "read-only; free some room or choose another folder, then save the configuration again before you exit.");

INSTANTIATE_TEST_SUITE_P(
    Boxes, MessageBoxSkin,
    ::testing::Values(
        TBoxCase{"VerifyYesNo", QMessageBox::Question, "Verify", "Delete the page?", QMessageBox::Yes | QMessageBox::No,
                 QMessageBox::No},
        TBoxCase{"MessageLong", QMessageBox::Information, "Message", LongText, QMessageBox::Ok, QMessageBox::Ok},
        TBoxCase{"RussianCaptionWiderThanText", QMessageBox::NoIcon, QStringLiteral("Подтверждение удаления страницы"),
                 "OK?", QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel}),
    [](const ::testing::TestParamInfo<TBoxCase>& info) { return std::string(info.param.Name); });

} // namespace
