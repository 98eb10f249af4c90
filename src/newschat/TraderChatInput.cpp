// The composing side of the traders' chat window: the memo and its style toggles, smileys and links,
// sending to the room, a trader or the desk with the input locked until the server confirms, and the
// recently used recipients.
#include "newschat/TraderChatForm.h"

#include "connection/MsgCodes.h"
#include "forms/ColorCombo.h"
#include "newschat/ChatDialogs.h"
#include "newschat/ChatPages.h"
#include "newschat/TraderChatHost.h"
#include "newschat/TraderChatManager.h"
#include "platform/Clock.h"
#include "platform/Codepage.h"

#include <QComboBox>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QToolButton>
#include <QUrl>

QString TTraderChatForm::StatusText(int panel) const
{
    // Panel 0 reads the first status label; any other number reads the second.
    return panel == 0 ? FStatus0->text() : FStatus1->text();
}

void TTraderChatForm::SetStatus(const QString& panel0, const QString& panel1)
{
    FStatus0->setText(panel0);
    FStatus1->setText(panel1);
    // Both panels turn red while the second one says "Error".
    const bool error = !panel1.isEmpty() && panel1 == Txt(237);
    for (QLabel* l : {FStatus0, FStatus1}) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, error ? Qt::red : Qt::black);
        l->setPalette(p);
    }
}

int TTraderChatForm::NextKey()
{
    // Keys run from 1 to 99999 and then wrap back to 1, so a key is never 0 and PendingId 0 can
    // mean that nothing waits for a confirmation.
    const int key = FNextKey;
    FNextKey = FNextKey >= 99999 ? 1 : FNextKey + 1;
    return key;
}

void TTraderChatForm::SendMessage(unsigned char priv)
{
    // Without the store or the host nothing is sent and the input stays unlocked.
    if (FChatAlive.expired() || !FHost)
        return;
    const QString memo = WinMsg->toPlainText();
    if (memo.isEmpty())
        return;
    // The memo is cut to MemoLimit (1000) characters before it is escaped; the style tags below
    // are added after escaping, so they reach the server as written.
    AnsiString text = EscapeText(QtToAnsi(memo.left(MemoLimit)));
    // Bold wraps first and underline last: with all three toggles down, "hi" goes out as
    // <u><i><b>hi</b></i></u>.
    if (Panel2->isChecked())
        text = "<b>" + text + "</b>";
    if (Panel3->isChecked())
        text = "<i>" + text + "</i>";
    if (Panel4->isChecked())
        text = "<u>" + text + "</u>";
    PendingId = NextKey();
    const AnsiString color = QtToAnsi(CBColor->currentText());
    const AnsiString recipient = QtToAnsi(CbPrivLogin->currentText());
    TIPString m;
    // Room mode with a trader chosen sends a trader message with the user's chat nick, the
    // recipient and the priv flag. Support mode, or "Admin" chosen, sends a desk message, and the
    // store keeps its colour and text so that OnOwnMessageConfirmed can add the user's line.
    if (Mode == 0 && recipient != "Admin") {
        m.AddByte(MsgTraderMessage);
        m.AddString(FChat->Nick);
        m.AddInt(PendingId);
        m.AddString(recipient);
        m.AddByte(priv);
        m.AddString(color);
        m.AddString(text);
    } else {
        m.AddByte(MsgTraderSupport);
        m.AddString(FHost->UserName());
        m.AddInt(PendingId);
        m.AddString(color);
        m.AddString(text);
        FChat->PendingColor = color;
        FChat->PendingText = text;
    }
    FHost->SendToServer(m);
    // Each send gets its full eight ticks.
    SendTimer.Tag = 0;
    SendTimer.SetEnabled(true);
    // The memo and all three send buttons stay disabled until UnlockInput, which the confirmation
    // or the eighth timer tick calls.
    FLocked = true;
    QPalette p = WinMsg->palette();
    p.setColor(QPalette::Base, palette().color(QPalette::Midlight));
    WinMsg->setPalette(p);
    for (QWidget* w : std::initializer_list<QWidget*> {WinMsg, BtnAll, BtnPrivate, BtnSend})
        w->setEnabled(false);
    SetStatus(Txt(236), QString());
}

void TTraderChatForm::ConfirmationArrived()
{
    // A later message of the server replaces the store's confirmation id (a desk's answer sets it to 0).
    if (PendingId != 0 && !FChatAlive.expired() && FChat->ConfirmedId == PendingId)
        TakeConfirmation();
}

void TTraderChatForm::UnlockInput()
{
    // A hidden window is unlocked too: its input must not stay dead when it is shown again.
    FLocked = false;
    QPalette p = WinMsg->palette();
    p.setColor(QPalette::Base, Qt::white);
    WinMsg->setPalette(p);
    WinMsg->setEnabled(true);
    BtnAll->setEnabled(true);
    BtnSend->setEnabled(true);
    // The private button needs a chosen recipient.
    BtnPrivate->setEnabled(!CbPrivLogin->currentText().isEmpty());
    FocusMemo();
    SetStatus(QStringLiteral("OK"), QString());
    // The timer is stopped and its count reset, so the next send starts again from zero.
    SendTimer.SetEnabled(false);
    SendTimer.Tag = 0;
}

void TTraderChatForm::SendTimerTimer()
{
    // Tag counts the ticks: ticks one to seven raise it to 7, and the eighth resets it and unlocks
    // the input.
    if (SendTimer.Tag < 7) {
        ++SendTimer.Tag;
        return;
    }
    SendTimer.Tag = 0;
    UnlockInput();
    // This overwrites the "OK" that UnlockInput set; Txt(237) in the second panel turns both
    // panels red in SetStatus.
    SetStatus(Txt(175), Txt(237));
}

void TTraderChatForm::BtnAllClick()
{
    // The radio follows the button pressed: 0 sends to all, 1 privately.
    SendMessage(0);
    RBAll->setChecked(true);
}

void TTraderChatForm::BtnPrivateClick()
{
    SendMessage(1);
    RBPrivate->setChecked(true);
}

void TTraderChatForm::BtnSendClick()
{
    // Send goes as private (1) and leaves the radios as they are.
    SendMessage(1);
}

void TTraderChatForm::Panel2Click(int tag)
{
    // The toggles keep their own state; a click from the program flips it as the mouse does.
    QToolButton* t = tag == 1 ? Panel2 : tag == 2 ? Panel3 : Panel4;
    if (sender() != t)
        t->setChecked(!t->isChecked());
}

bool TTraderChatForm::StyleDown(int tag) const
{
    // Any tag other than 1 or 2 reads the underline toggle.
    return (tag == 1 ? Panel2 : tag == 2 ? Panel3 : Panel4)->isChecked();
}

void TTraderChatForm::Panel1Click()
{
    QString text = WinMsg->toPlainText();
    // Line breaks are stripped so the memo stays a single line; the smiley token is added with a
    // space on each side.
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    text += QStringLiteral(" <smiley ") + CBSmiley->currentText() + QStringLiteral("> ");
    WinMsg->setPlainText(text);
    WinMsg->moveCursor(QTextCursor::End);
}

void TTraderChatForm::Panel7Click()
{
    // The dialog is made once and reused; QPointer becomes null if the dialog is deleted, and a
    // new one is made then. The OK handler is set again on each open.
    if (!FLinkDialog) {
        FLinkDialog = new TTraderChatAddLinkForm(FLan, this);
        FLinkDialog->setWindowModality(Qt::ApplicationModal);
    }
    FLinkDialog->OnAddLink = [this](const AnsiString& link, const AnsiString& url) { AddLink(link, url); };
    FLinkDialog->open();
}

void TTraderChatForm::AddLink(const AnsiString& link, const AnsiString& url)
{
    QString text = WinMsg->toPlainText();
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    // Line breaks are stripped here too, as in Panel1Click, before the link token is appended.
    WinMsg->setPlainText(text + AnsiToQt(LinkToken(link, url)));
    WinMsg->moveCursor(QTextCursor::End);
}

// ---------------------------------------------------------------------------------------------------
// Recipients
// ---------------------------------------------------------------------------------------------------

void TTraderChatForm::LoadPrivLogins()
{
    Recipients.Load(HomeFile("PrivLogins.dat"), AppClock().Now());
}

void TTraderChatForm::SavePrivLogins()
{
    Recipients.Save(HomeFile("PrivLogins.dat"));
}

void TTraderChatForm::FillPrivLoginList()
{
    const QString current = CbPrivLogin->currentText();
    CbPrivLogin->clear();
    CbPrivLogin->addItem(QString());
    CbPrivLogin->addItem(QStringLiteral("Admin"));
    // The list holds an empty entry, then "Admin", then the recipients 0..PrivLoginLast; a
    // PrivLoginLast of -1 adds none.
    for (int i = 0; i <= Recipients.PrivLoginLast; ++i)
        CbPrivLogin->addItem(AnsiToQt(Recipients.PrivLogins[static_cast<size_t>(i)].Login));
    // The earlier choice is kept by an exact, case-sensitive match; if it is gone, findText gives
    // -1 and nothing is selected.
    CbPrivLogin->setCurrentIndex(CbPrivLogin->findText(current, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void TTraderChatForm::UsePrivLogin(const AnsiString& nick)
{
    // The file is saved and the list refilled only when Use reports a change.
    if (Recipients.Use(nick, AppClock().Now())) {
        SavePrivLogins();
        FillPrivLoginList();
    }
}

void TTraderChatForm::SelectRecipient(const AnsiString& nick)
{
    // A nick missing from the list gives index -1, which leaves the text empty and the private
    // button disabled.
    CbPrivLogin->setCurrentIndex(CbPrivLogin->findText(AnsiToQt(nick), Qt::MatchExactly | Qt::MatchCaseSensitive));
    BtnPrivate->setEnabled(!CbPrivLogin->currentText().isEmpty() && !FLocked);
}

void TTraderChatForm::CbPrivLoginChange()
{
    // While the input is locked, the private button stays disabled even with a recipient chosen.
    BtnPrivate->setEnabled(!CbPrivLogin->currentText().isEmpty() && !FLocked);
    if (FHost)
        FHost->SetChatPrivLogin(QtToAnsi(CbPrivLogin->currentText()));
}

bool TTraderChatForm::PageLinkClicked(const QUrl& url)
{
    AnsiString nick;
    if (!PrivNickFromAddress(url.toEncoded(), nick))
        return false;
    // The list is refilled first, so that SelectRecipient can find a nick that was just added.
    UsePrivLogin(nick);
    SelectRecipient(nick);
    return true;
}

void TTraderChatForm::SetRoomAdminMode()
{
    SelectRecipient("Admin");
}
