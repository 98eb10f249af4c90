#include "newschat/ChatForm.h"

#include "connection/MsgCodes.h"
#include "forms/FormSize.h"
#include "forms/KeptSplitter.h"
#include "forms/LogForm.h"
#include "forms/SlimForm.h"
#include "forms/EditMenu.h"
#include "forms/LongWordRows.h"
#include "forms/WebView.h"
#include "forms/WindowProps.h"
#include "newschat/AdminChatHost.h"
#include "platform/Codepage.h"
#include "platform/DateTime.h"
#include "platform/FileUtil.h"
#include "platform/RtfReader.h"
#include "platform/RtfWriter.h"
#include "platform/Sound.h"
#include "texts/LanManager.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

TChatForm* CurrentChatForm = nullptr;

// The status line under the buttons: two panels drawn by the window, 4/5 and 1/5 of the width, the
// error shown in red.
class TChatStatusBar : public QWidget
{
public:
    explicit TChatStatusBar(QWidget* parent) : QWidget(parent)
    {
        setFixedHeight(fontMetrics().height() + 6);
    }

    QString Panels[2];
    bool Error = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const int first = width() * 4 / 5;
        const QRect rects[2] = {QRect(0, 0, first, height()), QRect(first, 0, width() - first, height())};
        for (int i = 0; i < 2; ++i) {
            p.fillRect(rects[i], palette().window());
            p.setPen(palette().mid().color());
            p.drawRect(rects[i].adjusted(0, 0, -1, -1));
            p.setPen(Error ? QColor(255, 0, 0) : QColor(0, 0, 0));
            p.drawText(rects[i].adjusted(2, 1, -2, 0), Qt::AlignLeft | Qt::AlignTop, Panels[i]);
        }
    }
};

namespace {

QString TimeText(TDateTime value, bool withDate)
{
    const QDateTime t = QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addMSecs(qint64(std::llround(value * 86400000.0)));
    const QString time = t.toString(QStringLiteral("HH:mm:ss"));
    return withDate ? t.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char('|') + time : time;
}

} // namespace

QString ChatLogPath(const QString& homeFolder, const AnsiString& login)
{
    return homeFolder + QStringLiteral("/ChatStatistics/") + AnsiToQt(SafeFileNamePart(login)) +
           QStringLiteral(".rtf");
}

QString ReadChatLog(const QString& path)
{
    QByteArray bytes;
    if (!QFileInfo::exists(path) || !ReadFileWhole(path, bytes))
        return {};
    return RtfToText(bytes);
}

bool AppendChatLogLine(const QString& path, const QString& line)
{
    // Read and rewritten whole, a day's log made every line of a busy desk slower than the one before. The
    // line goes in place of the document's closing brace instead, so that the file ends byte for byte as
    // the rewrite would; a file of another shape (another program's, or one cut short) is read and
    // written whole once, which mends it.
    const QByteArray empty = TextToRtf(QString());
    const QByteArray head = empty.left(empty.size() - 1);
    if (QFileInfo(path).size() > empty.size() &&
        AppendBeforeEnd(path, head, "}", "\\par\n" + TextToRtf(line).mid(head.size())))
        return true;
    const QString old = ReadChatLog(path);
    // Written anew from the text it reads as: a file cut short or damaged keeps its bytes aside first.
    QByteArray bytes;
    if (QFileInfo::exists(path) && ReadFileWhole(path, bytes) && !bytes.isEmpty() &&
        !(bytes.startsWith(head) && bytes.endsWith('}')))
        ReportDamagedFile(path, old.isEmpty() ? 0 : static_cast<int>(old.count(QLatin1Char('\n')) + 1));
    EnsureFolder(QFileInfo(path).absolutePath());
    return WriteFileWhole(path, TextToRtf(old.isEmpty() ? line : old + QLatin1Char('\n') + line));
}

char TChatForm::FillerCharacter()
{
    return static_cast<char>(0x61 + QRandomGenerator::global()->bounded(32));
}

TChatForm::TChatForm(TAdminChatHost* host, int kind, QWidget* parent)
    : TChildForm(static_cast<unsigned char>(kind), parent), FHost(host)
{
    setMinimumSize(378, 322);
    resize(420, 360);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 0);
    layout->setSpacing(3);
    // The conversation keeps the height the user dragged it to; the input box takes the rest.
    FSplitter = new TKeptSplitter(Qt::Vertical, 0, this);
    FSplitter->setHandleWidth(3);
    FSplitter->Kept = [](int) { return WindowProps()[wkChat].ColWidths[0]; };
    FSplitter->Moved = [this](int size, int) {
        if (FCreated)
            WindowProps()[wkChat].ColWidths[0] = size;
    };
    FDialogWin = new TServerTextView(FSplitter);
    FDialogWin->setObjectName(QStringLiteral("DialogWin"));
    FDialogWin->setReadOnly(true);
    FDialogWin->setAcceptRichText(false);
    FDialogWin->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Lines come and go by the program, not by the user: nothing to undo, and no history that keeps every
    // line ever shown.
    FDialogWin->setUndoRedoEnabled(false);
    FEditWin = new QTextEdit(FSplitter);
    FEditWin->setObjectName(QStringLiteral("EditWin"));
    FEditWin->setAcceptRichText(false);
    FEditWin->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FSplitter->addWidget(FDialogWin);
    FSplitter->addWidget(FEditWin);
    FSplitter->setStretchFactor(0, 3);
    FSplitter->setStretchFactor(1, 1);
    layout->addWidget(FSplitter, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    FBtnSend = new QPushButton(this);
    FBtnSend->setObjectName(QStringLiteral("BtnSend"));
    FBtnSend->setDefault(true);
    FBtnClose = new QPushButton(this);
    FBtnClose->setObjectName(QStringLiteral("BtnClose"));
    buttons->addWidget(FBtnSend);
    buttons->addWidget(FBtnClose);
    layout->addLayout(buttons);
    FStatus = new TChatStatusBar(this);
    layout->addWidget(FStatus);

    FPopupEdit = new QMenu(this);
    FPopupDialog = new QMenu(this);
    FSendTimer = new QTimer(this);
    FSendTimer->setInterval(1000);
    connect(FSendTimer, &QTimer::timeout, this, &TChatForm::SendTimerTimer);
    connect(FBtnSend, &QPushButton::clicked, this, &TChatForm::BtnSendClick);
    connect(FBtnClose, &QPushButton::clicked, this, [this] { close(); });
    for (QTextEdit* edit : {FDialogWin, FEditWin}) {
        edit->setContextMenuPolicy(Qt::CustomContextMenu);
        edit->installEventFilter(this);
    }
    connect(FEditWin, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        UpdateEditMenu();
        FPopupEdit->popup(FEditWin->mapToGlobal(at));
    });
    connect(FDialogWin, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        UpdateDialogMenu();
        FPopupDialog->popup(FDialogWin->mapToGlobal(at));
    });
    ApplyProps();
    SetHasKeptSize(WindowProps()[wkChat].Width > 0 && WindowProps()[wkChat].Height > 0);
    FCreated = true;
    // The chat keeps its proportions: its skin offers no maximise, and no free room shrinks it below the size
    // that shows the conversation, the input box and the buttons.
    if (TSlimForm* skin = TSlimForm::Dress(this)) {
        skin->SetMaximize(false);
        skin->SetConstraints({378, 322, 0, 0});
    }
}

TChatForm::~TChatForm()
{
    if (CurrentChatForm == this)
        CurrentChatForm = nullptr;
}

void TChatForm::ApplyProps()
{
    setWindowTitle(SlotText(235, "Chat"));
    FBtnSend->setText(SlotText(206, "Send"));
    FBtnClose->setText(SlotText(211, "Close"));
    FSendingText = SlotText(236, "Sending...");
    FErrorText = SlotText(237, "Error");

    FPopupEdit->clear();
    AddEditActions(FPopupEdit, FEditWin);
    FPopupEdit->addSeparator();
    FPopupEdit->addAction(SlotText(83, "Properties"), this, &TChatForm::ShowProperties)->setObjectName(QStringLiteral("Properties2"));

    FPopupDialog->clear();
    // Cut, Paste and Clear stand in the menu but never apply to the read-only conversation.
    auto* cut = FPopupDialog->addAction(SlotText(92, "Cut"));
    cut->setObjectName(QStringLiteral("DialogWinCut"));
    FPopupDialog->addAction(SlotText(93, "Copy"), FDialogWin, &QTextEdit::copy)->setObjectName(QStringLiteral("DialogWinCopy"));
    auto* paste = FPopupDialog->addAction(SlotText(94, "Paste"));
    paste->setObjectName(QStringLiteral("DialogWinPaste"));
    FPopupDialog->addSeparator();
    auto* clear = FPopupDialog->addAction(SlotText(95, "Clear"));
    clear->setObjectName(QStringLiteral("DialogWinClear"));
    FPopupDialog->addAction(SlotText(96, "Select All"), FDialogWin, &QTextEdit::selectAll)->setObjectName(QStringLiteral("DialogWinSelAll"));
    FPopupDialog->addSeparator();
    FPopupDialog->addAction(SlotText(83, "Properties"), this, &TChatForm::ShowProperties)->setObjectName(QStringLiteral("Properties1"));
    for (QAction* a : {cut, paste, clear})
        a->setEnabled(false);

    const TWindowProps& props = WindowProps()[wkChat];
    auto paint = [&props](QTextEdit* edit, int background, int text) {
        edit->setFont(props.Font);
        QPalette pal = edit->palette();
        pal.setColor(QPalette::Base, ColorToQt(props.Colors[background]));
        pal.setColor(QPalette::Text, ColorToQt(props.Colors[text]));
        edit->setPalette(pal);
    };
    paint(FDialogWin, 0, 1);
    // The server's lines are Latin and Cyrillic text: laid out without the shaper's features, which
    // took half of the time of a window full of long lines.
    QFont conversation = FDialogWin->font();
    conversation.setStyleStrategy(QFont::PreferNoShaping);
    FDialogWin->setFont(conversation);
    paint(FEditWin, 2, 3);
    if (props.Width > 0 && props.Height > 0)
        SetClientSize(QSize(props.Width, props.Height));
    HoldTheInputLine();
    FSplitter->ApplyKept();
    FStatus->update();
}

void TChatForm::HoldTheInputLine()
{
    // The input box shows a whole line of its font, however large the font: the conversation gives up its
    // share, and the window grows where it cannot.
    const int line = QFontMetrics(FEditWin->font()).lineSpacing() +
                     2 * static_cast<int>(std::ceil(FEditWin->document()->documentMargin())) + 2 * FEditWin->frameWidth();
    FEditWin->setMinimumHeight(line);
    FSplitter->setCollapsible(1, false);
    const TSlimForm* skin = TSlimForm::Of(this);
    if (!FCreated || !skin || !skin->Client()->layout())
        return;
    skin->Client()->layout()->activate();
    GrowToHold(skin->Client()->layout()->minimumSize() + skin->FrameSize());
}

void TChatForm::ShowProperties()
{
    if (FHost)
        FHost->ShowProperties(wkChat, [this] { ApplyProps(); });
}

QString TChatForm::StatusText(int panel) const
{
    return panel == 0 || panel == 1 ? FStatus->Panels[panel] : QString();
}

bool TChatForm::StatusIsError() const
{
    return FStatus->Error;
}

bool TChatForm::IsSending() const
{
    return FSendTimer->isActive();
}

void TChatForm::SetReady(bool ready)
{
    QPalette pal = FEditWin->palette();
    pal.setColor(QPalette::Base, ready ? ColorToQt(WindowProps()[wkChat].Colors[2]) : palette().midlight().color());
    FEditWin->setPalette(pal);
    FEditWin->setEnabled(ready);
    FBtnSend->setEnabled(ready);
    // A hidden window is unlocked as well; only the focus waits until it is shown.
    if (ready)
        FocusInput();
}

bool TChatForm::IsActiveChat() const
{
    if (QMdiSubWindow* sub = SubWindow())
        return sub->mdiArea() && sub->mdiArea()->activeSubWindow() == sub;
    return isActiveWindow();
}

void TChatForm::FocusInput()
{
    // Only in the active chat: the focus given to a window behind activates it over the user's window.
    if (isVisible() && FEditWin->isEnabled() && IsActiveChat())
        FEditWin->setFocus();
}

void TChatForm::FrameAttached()
{
    QMdiSubWindow* sub = SubWindow();
    if (!sub)
        return;
    connect(sub, &QMdiSubWindow::windowStateChanged, this, &TChatForm::FrameStateChanged, Qt::UniqueConnection);
}

void TChatForm::FrameStateChanged(Qt::WindowStates before, Qt::WindowStates now)
{
    // Once the activation has settled: the MDI window hands the focus to a child of its own choice.
    if (!(before & Qt::WindowActive) && (now & Qt::WindowActive))
        QMetaObject::invokeMethod(this, &TChatForm::FocusInput, Qt::QueuedConnection);
}

void TChatForm::BtnSendClick()
{
    const QString text = FEditWin->toPlainText();
    if (text.isEmpty() || !FHost)
        return;
    TIPString message;
    message.AddByte(MsgUserChat);
    message.AddString(FHost->UserName());
    message.AddString(AnsiString(1, FillerCharacter()) + QtToAnsi(text));
    FHost->SendToServer(message);
    FSentText = text;
    FTicks = 0;
    SetReady(false);
    FStatus->Panels[0] = FSendingText;
    FStatus->Panels[1].clear();
    FStatus->Error = false;
    FSendTimer->start();
    FStatus->update();
}

void TChatForm::AddLine(const QString& who, const QString& text)
{
    const TDateTime now = FHost ? FHost->ServerTime() : 0;
    const QString shown = who + QLatin1Char('[') + TimeText(now, false) + QStringLiteral("]: ") + text;
    // A word of tens of thousands of characters is laid out again for every row it wraps to: a 60 KB line
    // held the window for half a second, fifty of them for twenty. A line of such a word comes in marked and
    // takes its own rows; the other lines wrap at their words.
    QTextBlockFormat format;
    if (TWebView::LongestWord(shown) > TWebView::MaxWordChars)
        TLongWordRows::MarkNew(FDialogWin, format);
    AppendTextLine(FDialogWin, shown, format);
    TrimConversation();
    TLongWordRows::Settle(FDialogWin);
    ScrollDialogToEnd();
    if (!FHost)
        return;
    const QString path = ChatLogPath(FHost->HomeFolder(), FHost->UserName());
    if (!AppendChatLogLine(path, who + QLatin1Char('[') + TimeText(now, true) + QStringLiteral("]: ") + text))
        FHost->AddSysLog(QtToAnsi(SlotText(979, "Chat: cannot write %1").arg(path)));
}

void TChatForm::TrimConversation()
{
    // A desk that writes for days, or in lines of tens of kilobytes, would otherwise fill the memory.
    QTextDocument* document = FDialogWin->document();
    if (document->blockCount() <= ConversationLines && document->characterCount() <= ConversationChars)
        return;
    QTextBlock keep = document->firstBlock();
    int blocks = document->blockCount(), chars = document->characterCount();
    while (keep.next().isValid() && (blocks > ConversationLines || chars > ConversationChars)) {
        chars -= keep.length();
        --blocks;
        keep = keep.next();
    }
    QTextCursor cursor(document);
    cursor.setPosition(keep.position(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void TChatForm::OnMessageSent()
{
    // Nothing went out from this window (or its echo came already).
    if (FSentText.isEmpty())
        return;
    const QString sent = FSentText;
    FSentText.clear();
    AddLine(FHost ? AnsiToQt(FHost->UserName()) : QString(), sent);
    // A box the user has started again after a time-out keeps the new text.
    if (FEditWin->toPlainText() == sent)
        FEditWin->clear();
    FSendTimer->stop();
    FTicks = 0;
    SetReady(true);
    FStatus->Panels[0] = QStringLiteral("OK");
    FStatus->Panels[1].clear();
    FStatus->Error = false;
    FStatus->update();
}

void TChatForm::OnAdminMessage(TIPString msg)
{
    AnsiString line = msg.ReadString();
    // The wire puts one filler character in front of every line.
    line = line.mid(1);
    if (FHost) {
        AnsiString& last = FHost->LastAdminText();
        if (line == last)
            return;
        last = line;
    }
    AddLine(QStringLiteral("Admin"), AnsiToQt(line));
    if (!FHost)
        return;
    FHost->BringToFront();
    if (FHost->AdminChatYell())
        PlaySoundFile(FHost->HomeFolder() + QStringLiteral("/MessageCome.wav"));
}

void TChatForm::ForgetAccount()
{
    FDialogWin->clear();
    FEditWin->clear();
    // An echo still owed would be shown and logged as the new account's line.
    FSentText.clear();
    FSendTimer->stop();
    FTicks = 0;
    SetReady(true);
    FStatus->Panels[0].clear();
    FStatus->Panels[1].clear();
    FStatus->Error = false;
    FStatus->update();
}

void TChatForm::SendTimerTimer()
{
    if (++FTicks < EchoTimeoutTicks)
        return;
    FTicks = 0;
    FSendTimer->stop();
    SetReady(true);
    FStatus->Panels[0] = SlotText(174, "Error! Use hot telephone.");
    FStatus->Panels[1] = FErrorText;
    FStatus->Error = true;
    FStatus->update();
}

void TChatForm::ScrollDialogToEnd()
{
    if (!isVisible())
        return;
    QScrollBar* bar = FDialogWin->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void TChatForm::showEvent(QShowEvent* event)
{
    TChildForm::showEvent(event);
    QScrollBar* bar = FDialogWin->verticalScrollBar();
    bar->setValue(bar->maximum());
    FocusInput();
}

void TChatForm::resizeEvent(QResizeEvent* event)
{
    TChildForm::resizeEvent(event);
    // The normal state's size only: minimised or maximised, the window has the MDI area's.
    if (FCreated && KeepsUsersSize(*this)) {
        const QSize client = ClientSize();
        WindowProps()[wkChat].Width = client.width();
        WindowProps()[wkChat].Height = client.height();
    }
}

void TChatForm::UpdateEditMenu()
{
    UpdateEditActions(FPopupEdit, FEditWin);
}

void TChatForm::UpdateDialogMenu()
{
    const bool hasText = !FDialogWin->document()->isEmpty();
    const bool selected = FDialogWin->textCursor().hasSelection();
    for (QAction* a : FPopupDialog->actions()) {
        const QString name = a->objectName();
        if (name == QLatin1String("DialogWinCopy"))
            a->setEnabled(hasText && selected);
        else if (name == QLatin1String("DialogWinSelAll"))
            a->setEnabled(hasText);
    }
}

bool TChatForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FEditWin && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const bool typed = enter || !key->text().isEmpty();
        // Over the limit only a selection can be typed over; editing keys stay free.
        const bool printable = enter || (typed && key->text().at(0).isPrint());
        if (printable && FEditWin->toPlainText().size() > MaxInputLength && !FEditWin->textCursor().hasSelection())
            return true;
        if (enter) {
            BtnSendClick();
            return true;
        }
    } else if (watched == FDialogWin && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!key->text().isEmpty() && key->text().at(0).isPrint())
            return true;
    }
    return TChildForm::eventFilter(watched, event);
}
