// The album's rows of the administrator chat (a notice of the desk, the user's line and the desk's answer)
// and of the chat log.
#include "mainwindow/Album.h"

#include "connection/MsgCodes.h"
#include "forms/WindowKind.h"
#include "mainwindow/QuoteStation.h"
#include "newschat/ChatForm.h"
#include "newschat/TraderChatManager.h"
#include "platform/Codepage.h"
#include "platform/DateTime.h"
#include "testbroker/TestBroker.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

namespace {

TAlbumRegistration AdminChatRow({"AdminChat", [](TAlbumContext& c) -> QWidget* {
    c.Broker->Send(DeskLine(MsgAdminNotice, c.Language ? "\xc4\xee\xe1\xf0\xee\xe5 \xf3\xf2\xf0\xee! \xd2\xee\xf0\xe3\xe8 \xee\xf2\xea\xf0\xfb\xf2\xfb."
                                                        : "Good morning! Trading is open."));
    if (!WaitFor([] { return CurrentChatForm && !CurrentChatForm->DialogWin()->toPlainText().isEmpty(); }, 10000))
        return nullptr;
    CurrentChatForm->EditWin()->setPlainText(c.Language ? QStringLiteral("Когда закроется мой ордер?")
                                                        : QStringLiteral("When will my order be filled?"));
    CurrentChatForm->BtnSendClick();
    if (!WaitFor([] { return CurrentChatForm->DialogWin()->toPlainText().count(QLatin1Char('\n')) >= 2; }, 10000))
        return nullptr;
    CurrentChatForm->EditWin()->setPlainText(c.Language ? QStringLiteral("Спасибо!") : QStringLiteral("Thank you!"));
    CurrentChatForm->Frame()->resize(520, 380);
    return CurrentChatForm->Frame();
}});

} // namespace

namespace {

// The chat log with support lines that the traders' chat store wrote.
TAlbumRegistration ChatLogRow({"ChatLog", [](TAlbumContext& c) -> QWidget* {
    if (!TraderChatManager)
        return nullptr;
    const bool ru = c.Language == 1;
    auto add = [](unsigned char type, const char* color, const QString& text) {
        TIPString record;
        record.AddString("demo");
        record.AddByte(type);
        record.AddDateTime(EncodeDateTime(2026, 12, 9, 10, 15, 0));
        record.AddString(color);
        record.AddString(QtToAnsi(text));
        record.AppendToFile(TraderChatManager->ChatLogPath());
    };
    QFile::remove(TraderChatManager->ChatLogPath());
    add(cmtToAdmin, "black", ru ? QStringLiteral("Здравствуйте, ордер не исполнился <smiley sad>") : QStringLiteral("Hello, my order was not filled <smiley sad>"));
    add(cmtFromAdmin, "blue", ru ? QStringLiteral("Проверяем, одну минуту.") : QStringLiteral("Checking, one moment please."));
    add(cmtFromAdmin, "blue", ru ? QStringLiteral("Ордер исполнен по <b>1.0850</b>.") : QStringLiteral("Your order was filled at <b>1.0850</b>."));
    add(cmtToAdmin, "black", ru ? QStringLiteral("Спасибо! <smiley happy>") : QStringLiteral("Thank you! <smiley happy>"));
    QWidget* frame = AlbumOpenForm(c, wkChatLog);
    if (frame)
        frame->resize(560, 300);
    return frame;
}});

} // namespace
