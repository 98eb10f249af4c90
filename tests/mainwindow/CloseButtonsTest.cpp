// Windows with a close, OK or exit button of their own, in the MDI area of a terminal logged in to the test
// broker: the button closes the window as its caption's close does, leaving no empty frame behind, and the
// window opens again the way the user opened it, showing its content.
#include "connection/MsgCodes.h"
#include "forms/ChildForm.h"
#include "forms/SlimForm.h"
#include "forms/WebView.h"
#include "forms/WindowKind.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/UserDesktop.h"
#include "mainwindow/support/BrokerStation.h"
#include "newschat/ChatForm.h"
#include "newschat/ChatLogForm.h"
#include "newschat/TraderChatManager.h"
#include "platform/Codepage.h"
#include "platform/DateTime.h"
#include "platform/Sound.h"
#include "support/TestEnv.h"
#include "testbroker/TestBroker.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr int WaitMs = 15000;

class CloseButtons : public TBrokerStationTest
{
protected:
    void SetUp() override
    {
        SetSoundPlayback(false);
        ASSERT_TRUE(StartBroker());
        // One support entry for the chat log to show.
        TIPString record;
        record.AddString("demo");
        record.AddByte(cmtFromAdmin);
        record.AddDateTime(EncodeDateTime(2026, 12, 9, 10, 15, 0));
        record.AddString("blue");
        record.AddString("Margin call on EURUSD");
        ASSERT_TRUE(record.AppendToFile(Home.File("ChatLog.dat")));
        OpenStation();
        Station->resize(800, 600);
        ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
        Station->show();
    }

    void TearDown() override
    {
        TBrokerStationTest::TearDown();
        SetSoundPlayback(true);
    }

    QMdiArea* Area() const { return Station->MdiArea(); }
    // A frame on screen whose window is not: what a form that closed inside its MDI window leaves.
    bool EmptyFrameShown() const
    {
        for (QMdiSubWindow* sub : Area()->subWindowList())
            if (sub->isVisible() && !(sub->widget() && sub->widget()->isVisible()))
                return true;
        return false;
    }
};

} // namespace

TEST_F(CloseButtons, AWindowsOwnButtonClosesItAsItsCaptionDoesAndItOpensAgain)
{
    int deskLines = 0;
    QString deskText;
    struct TCase
    {
        const char* Name;
        int Kind;
        const char* Button;
        // How the user opens the window; the administrator chat has no command: the desk's line opens it.
        std::function<void()> Open;
        // The window shows what it is for.
        std::function<bool(TChildForm*)> Shows;
    };
    const TCase cases[] = {
        {"chat log, ok", wkChatLog, "BtnOK", [this] { Station->Command("ChatLogItem")->trigger(); },
         [](TChildForm* form) {
             auto* log = qobject_cast<TChatLogForm*>(form);
             return log && log->WebView()->isVisible() &&
                    log->WebView()->toPlainText().contains(QStringLiteral("Margin call on EURUSD"));
         }},
        {"administrator chat, Close", wkChat, "BtnClose",
         [&] {
             // A new text each time: a repeat of the last line is not shown again.
             deskText = QStringLiteral("Desk line %1").arg(++deskLines);
             Broker->Send(DeskLine(MsgAdminChat, QtToAnsi(deskText)));
         },
         [&](TChildForm* form) {
             auto* chat = qobject_cast<TChatForm*>(form);
             return chat && chat->DialogWin()->isVisible() && chat->DialogWin()->toPlainText().contains(deskText);
         }},
        {"order ticket, exit", wkSetOrder, "BtnExit", [this] { Station->Command("SetOrder")->trigger(); },
         [](TChildForm* form) {
             auto* send = form->findChild<QPushButton*>(QStringLiteral("BtnSend"));
             return send && send->isVisible() && !send->text().isEmpty();
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFormRegistry& forms = Station->Forms();
        const auto open = [&]() -> TChildForm* {
            c.Open();
            TChildForm* form = nullptr;
            const bool shown = WaitFor([&] {
                form = forms.FirstForm(c.Kind);
                return form && form->SubWindow() && form->Frame()->isVisible() && c.Shows(form);
            }, WaitMs);
            return shown ? form : nullptr;
        };
        const auto closed = [&](const QPointer<QMdiSubWindow>& sub) {
            return WaitFor([&] { return !sub && !forms.HasFormOfKind(c.Kind); }, WaitMs) &&
                   !forms.Desktop()->IsKindOnCurrentPage(c.Kind) && !EmptyFrameShown();
        };

        // The caption's close, as the reference.
        TChildForm* form = open();
        ASSERT_NE(form, nullptr);
        QPointer<QMdiSubWindow> sub = form->SubWindow();
        TSlimForm* skin = TSlimForm::Of(form);
        ASSERT_NE(skin, nullptr);
        QTest::mouseClick(skin->BtnClose, Qt::LeftButton);
        ASSERT_TRUE(closed(sub));

        // The window's own button.
        form = open();
        ASSERT_NE(form, nullptr);
        sub = form->SubWindow();
        auto* button = form->findChild<QPushButton*>(QString::fromLatin1(c.Button));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(closed(sub));

        // And once more from the start.
        form = open();
        ASSERT_NE(form, nullptr) << "does not open again";
        EXPECT_EQ(Area()->activeSubWindow(), form->SubWindow());
        EXPECT_FALSE(EmptyFrameShown());
        forms.CloseChildForm(form);
    }
}
