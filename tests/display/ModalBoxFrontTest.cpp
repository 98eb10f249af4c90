// On a real display, under openbox and with no window manager: a modal box stays in front of its window, with
// the keyboard, whatever the server brings forward while it is up. Without a window manager an administrator's
// line raised the main window over File > Exit's question: the box was out of sight and every click on it was
// lost.
#include "display/DisplayStation.h"
#include "connection/MsgCodes.h"
#include "mainwindow/HelpWindows.h"
#include "newschat/ChatForm.h"
#include "platform/Codepage.h"
#include "testbroker/BrokerTraderChat.h"
#include "testbroker/TestBroker.h"

#include <QAction>
#include <QApplication>
#include <QTextEdit>

namespace {

class ModalBoxFront : public TBoxesDisplayStationTest
{
};

TEST_P(ModalBoxFront, AnAdministratorsLineLeavesTheBoxInFrontWithTheKeyboard)
{
    int lines = 0;
    const struct
    {
        const char* Name;
        std::function<void()> Open;
    } boxes[] = {
        {"File > Exit's question", [this] { Station->Command("Exit1")->trigger(); }},
        {"the order's help box", [this] {
             if (!HelpBoxForm)
                 Station->CreateHelpDialogs();
             HelpBoxForm->SetLines(Station->Text(174, "Error! Use hot telephone."), {QStringLiteral(" "), QStringLiteral("No answer")});
             HelpBoxForm->open();
         }},
    };
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.Name);
        const bool came = WhileShown(
            b.Open,
            [&](QWidget* box) {
                ASSERT_TRUE(SeeDialog(box, DisplayWaitMs).InFront);
                // The first line opens the administrator's chat, the next brings it and the terminal forward.
                for (int i = 0; i < 2; ++i) {
                    const AnsiString text = "Admin line " + AnsiString::number(++lines);
                    Broker->Send(DeskLine(MsgAdminChat, text));
                    ASSERT_TRUE(WaitFor([&] {
                        return CurrentChatForm && CurrentChatForm->DialogWin()->toPlainText().contains(AnsiToQt(text));
                    }, DisplayWaitMs)) << "the line did not come";
                    ASSERT_TRUE(DisplayCaughtUp(DisplayWaitMs));
                    EXPECT_TRUE(WindowsOver(box).isEmpty()) << "covered by " << WindowTitles(WindowsOver(box));
                    EXPECT_TRUE(KeyboardSettled(DisplayWaitMs));
                    EXPECT_TRUE(box->isActiveWindow()) << "the keyboard went elsewhere";
                }
                EXPECT_TRUE(CloseDialog(box, DisplayWaitMs));
            },
            DisplayWaitMs);
        ASSERT_TRUE(came) << "no box came";
        ExpectTerminalAnswers();
    }
}

INSTANTIATE_LANGUAGES(ModalBoxFront);

} // namespace
