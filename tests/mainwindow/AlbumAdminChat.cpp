// The album's rows of the administrator chat (a notice of the desk, the user's line and the desk's answer;
// lines that look like markup, shown as sent) and of the chat log (a short one, and one of 2,000 entries
// scrolled to its newest).
#include "mainwindow/Album.h"

#include "connection/MsgCodes.h"
#include "forms/WebView.h"
#include "forms/WindowKind.h"
#include "mainwindow/QuoteStation.h"
#include "newschat/ChatForm.h"
#include "newschat/ChatLogForm.h"
#include "newschat/TraderChatManager.h"
#include "platform/Codepage.h"
#include "platform/DateTime.h"
#include "testbroker/TestBroker.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

namespace {

TAlbumRegistration AdminChatRow({"AdminChat", [](TAlbumContext& c) -> QWidget* {
    c.Broker->Send(DeskLine(MsgAdminNotice, c.Language ? "\xc4\xee\xe1\xf0\xee\xe5 \xf3\xf2\xf0\xee! \xd2\xee\xf0\xe3\xe8 \xee\xf2\xea\xf0\xfb\xf2\xfb."
                                                        : "Good morning! Trading is open."));
    // The row opens no window itself: it waits up to 10,000 ms for CurrentChatForm to exist and
    // show some text after the desk's notice, and returns nullptr (a failed row) if that never
    // happens.
    if (!WaitFor([] { return CurrentChatForm && !CurrentChatForm->DialogWin()->toPlainText().isEmpty(); }, 10000))
        return nullptr;
    CurrentChatForm->EditWin()->setPlainText(c.Language ? QStringLiteral("Когда закроется мой ордер?")
                                                        : QStringLiteral("When will my order be filled?"));
    CurrentChatForm->BtnSendClick();
    // Waits for the dialog text to hold at least two line breaks, taken as the sign that the sent
    // question now stands beside the notice.
    if (!WaitFor([] { return CurrentChatForm->DialogWin()->toPlainText().count(QLatin1Char('\n')) >= 2; }, 10000))
        return nullptr;
    // This text is typed but never sent, so the picture shows a reply still being written in the
    // edit box.
    CurrentChatForm->EditWin()->setPlainText(c.Language ? QStringLiteral("Спасибо!") : QStringLiteral("Thank you!"));
    // A fixed frame size, so that the English and Russian pictures are taken at the same size.
    CurrentChatForm->Frame()->resize(520, 380);
    return CurrentChatForm->Frame();
}});

// Lines of the desk that look like markup: each shows exactly as sent.
QStringList HostileDeskLines(bool ru)
{
    // Four kinds of line: an image tag, links with script and file targets, bold tags with a bare
    // "<", and a table next to entities that are already escaped. The Check below expects each of
    // them shown as literal text.
    return {ru ? QStringLiteral("Картинка: <img src=\"/dev/zero\">") : QStringLiteral("A picture: <img src=\"/dev/zero\">"),
            QStringLiteral("<a href=\"javascript:alert(1)\">") + (ru ? QStringLiteral("ссылка") : QStringLiteral("link")) +
                QStringLiteral("</a> <a href=\"file:///etc/passwd\">file</a>"),
            ru ? QStringLiteral("<b>жирный</b> и x<y") : QStringLiteral("use <b>bold</b> and x<y"),
            QStringLiteral("<table><tr><td>1.0850</td></tr></table> &lt;b&gt; &amp;")};
}

TAlbumRegistration AdminChatHostileRow({"AdminChatHostile",
    [](TAlbumContext& c) -> QWidget* {
        // Only Language 1 picks the Russian lines; any other value gives the English ones.
        const QStringList lines = HostileDeskLines(c.Language == 1);
        for (const QString& line : lines)
            c.Broker->Send(DeskLine(MsgAdminNotice, QtToAnsi(line)));
        // Only the last line is awaited. The Check then looks for all four lines, so a line that
        // never arrives is still reported.
        if (!WaitFor([&lines] {
                return CurrentChatForm && CurrentChatForm->DialogWin()->toPlainText().contains(lines.last());
            }, 10000))
            return nullptr;
        CurrentChatForm->Frame()->resize(560, 380);
        return CurrentChatForm->Frame();
    },
    {},
    [](TAlbumContext& c, QWidget*, QStringList& faults) {
        // When the chat form is gone, shown is empty and every line becomes a fault.
        const QString shown = CurrentChatForm ? CurrentChatForm->DialogWin()->toPlainText() : QString();
        for (const QString& line : HostileDeskLines(c.Language == 1))
            if (!shown.contains(QStringLiteral("]: ") + line))
                faults << QStringLiteral("the desk's line is not shown as sent: ") + line;
    }});

} // namespace

namespace {

// The chat log with support lines that the traders' chat store wrote.
TAlbumRegistration ChatLogRow({"ChatLog", [](TAlbumContext& c) -> QWidget* {
    if (!TraderChatManager)
        return nullptr;
    const bool ru = c.Language == 1;
    // Each call appends one record to the log file: user "demo", message type, a fixed time,
    // colour and the text in the terminal's codepage.
    auto add = [](unsigned char type, const char* color, const QString& text) {
        TIPString record;
        record.AddString("demo");
        record.AddByte(type);
        record.AddDateTime(EncodeDateTime(2026, 12, 9, 10, 15, 0));
        record.AddString(color);
        record.AddString(QtToAnsi(text));
        record.AppendToFile(TraderChatManager->ChatLogPath());
    };
    // The old log is removed first, so the window lists only the records below, in both language
    // runs.
    QFile::remove(TraderChatManager->ChatLogPath());
    add(cmtToAdmin, "black", ru ? QStringLiteral("Здравствуйте, ордер не исполнился <smiley sad>") : QStringLiteral("Hello, my order was not filled <smiley sad>"));
    add(cmtFromAdmin, "blue", ru ? QStringLiteral("Проверяем, одну минуту.") : QStringLiteral("Checking, one moment please."));
    add(cmtFromAdmin, "blue", ru ? QStringLiteral("Ордер исполнен по <b>1.0850</b>.") : QStringLiteral("Your order was filled at <b>1.0850</b>."));
    add(cmtToAdmin, "black", ru ? QStringLiteral("Спасибо! <smiley happy>") : QStringLiteral("Thank you! <smiley happy>"));
    // The form opens only after the file is written, so it reads these records.
    QWidget* frame = AlbumOpenForm(c, wkChatLog);
    if (frame)
        frame->resize(560, 300);
    return frame;
}});

} // namespace

namespace {

// A log of 2,000 entries: the window holds the newest ones, and scrolled to its end shows the last.
TAlbumRegistration ChatLogLongRow({"ChatLogLong",
    [](TAlbumContext& c) -> QWidget* {
        if (!TraderChatManager)
            return nullptr;
        const bool ru = c.Language == 1;
        QFile::remove(TraderChatManager->ChatLogPath());
        TIPString records;
        // All 2,000 records go into one buffer, which is written with a single append.
        for (int i = 1; i <= 2000; ++i) {
            records.AddString("demo");
            // Odd entries go to the desk and even ones come from it, so entry 2,000 is a blue line
            // from the desk.
            records.AddByte(i % 2 ? cmtToAdmin : cmtFromAdmin);
            // Each entry's time is 1/1440 past the one before, so the times rise steadily with i.
            records.AddDateTime(EncodeDateTime(2026, 12, 9, 10, 15, 0) + i / 1440.0);
            records.AddString(i % 2 ? "black" : "blue");
            records.AddString(QtToAnsi((ru ? QStringLiteral("Сообщение %1") : QStringLiteral("Message %1")).arg(i)));
        }
        records.AppendToFile(TraderChatManager->ChatLogPath());
        QWidget* frame = AlbumOpenForm(c, wkChatLog);
        if (!frame)
            return nullptr;
        frame->resize(560, 300);
        auto* form = frame->findChild<TChatLogForm*>();
        if (!form)
            return nullptr;
        QScrollBar* bar = form->WebView()->verticalScrollBar();
        // The short wait lets the view take in its text, so the scroll bar's maximum is up to date
        // before the view is scrolled to its end.
        QTest::qWait(50);
        bar->setValue(bar->maximum());
        return frame;
    },
    {},
    [](TAlbumContext& c, QWidget* frame, QStringList& faults) {
        auto* form = frame->findChild<TChatLogForm*>();
        // Trimmed so that trailing whitespace or line breaks do not defeat the endsWith test on
        // "Message 2000".
        const QString shown = form ? form->WebView()->toPlainText().trimmed() : QString();
        const QString last = (c.Language == 1 ? QStringLiteral("Сообщение %1") : QStringLiteral("Message %1")).arg(2000);
        if (!shown.endsWith(last))
            faults << QStringLiteral("the chat log does not end at its newest entry");
        // A fault whenever the view's text holds TWebView::CutNote(), even though the view ends at
        // the newest entry.
        if (shown.contains(TWebView::CutNote()))
            faults << QStringLiteral("the chat log is cut");
    }});

} // namespace
