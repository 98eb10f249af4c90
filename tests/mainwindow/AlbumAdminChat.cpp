// The album's row of the administrator chat: a notice of the desk, the user's line and the desk's answer.
#include "mainwindow/Album.h"

#include "connection/MsgCodes.h"
#include "mainwindow/QuoteStation.h"
#include "newschat/ChatForm.h"
#include "testbroker/TestBroker.h"

#include <QPushButton>
#include <QTest>
#include <QTextEdit>

namespace {

TAlbumRegistration AdminChatRow({"AdminChat", [](TAlbumContext& c) -> QWidget* {
    c.Broker->Send(DeskLine(MsgAdminNotice, c.Language ? "\xc4\xee\xe1\xf0\xee\xe5 \xf3\xf2\xf0\xee! \xd2\xee\xf0\xe3\xe8 \xee\xf2\xea\xf0\xfb\xf2\xfb."
                                                        : "Good morning! Trading is open."));
    if (!QTest::qWaitFor([] { return CurrentChatForm && !CurrentChatForm->DialogWin()->toPlainText().isEmpty(); }, 10000))
        return nullptr;
    CurrentChatForm->EditWin()->setPlainText(c.Language ? QStringLiteral("Когда закроется мой ордер?")
                                                        : QStringLiteral("When will my order be filled?"));
    CurrentChatForm->BtnSendClick();
    if (!QTest::qWaitFor([] { return CurrentChatForm->DialogWin()->toPlainText().count(QLatin1Char('\n')) >= 2; }, 10000))
        return nullptr;
    CurrentChatForm->EditWin()->setPlainText(c.Language ? QStringLiteral("Спасибо!") : QStringLiteral("Thank you!"));
    CurrentChatForm->Frame()->resize(520, 380);
    return CurrentChatForm->Frame();
}});

} // namespace
