#pragma once
// TChatForm: the one-to-one chat between the user and the broker's administrator (kind 26). The user's
// line goes out as message 33 and comes back as the echo 32; the administrator's lines arrive as 33 or 35.
// Every line shown is also appended to the login's rich-text log "ChatStatistics/<login>.rtf".
#include "forms/ChildForm.h"
#include "platform/Types.h"

#include <QString>

class QMenu;
class QPushButton;
class QTextEdit;
class QTimer;
class TAdminChatHost;
class TChatStatusBar;
class TKeptSplitter;

// The log file of a login in the home folder; the login is made safe for a file name.
QString ChatLogPath(const QString& homeFolder, const AnsiString& login);
// Appends one line to the rich-text log: the file's text, a line break and the line (the line alone when
// the file is missing or empty), written back whole. False when the file could not be written.
bool AppendChatLogLine(const QString& path, const QString& line);
// The plain text of a rich-text log; empty when the file is missing.
QString ReadChatLog(const QString& path);

class TChatForm : public TChildForm
{
    Q_OBJECT

public:
    // Typed text longer than this is taken only over a selection.
    static constexpr int MaxInputLength = 1000;
    // Seconds without an echo before the line counts as not sent.
    static constexpr int EchoTimeoutTicks = 8;
    // The conversation keeps its newest lines, within both bounds; the log keeps every line.
    static constexpr int ConversationLines = 1000;
    static constexpr int ConversationChars = 1000000;

    TChatForm(TAdminChatHost* host, int kind, QWidget* parent = nullptr);
    ~TChatForm() override;

    // Message 32: the server took the user's line.
    void OnMessageSent();
    // Messages 33 and 35: a line of the administrator (its first character is the wire's filler).
    void OnAdminMessage(TIPString msg);
    // Another account logged in: the conversation, the unsent line and the state of a send belong to the
    // last one (its log keeps them).
    void ForgetAccount();

    // Send button and Enter in the input box.
    void BtnSendClick();
    // One tick of the one-second echo watch.
    void SendTimerTimer();
    // Re-reads the texts, fonts and colours of the kind (creation and the properties dialog).
    void ApplyProps();

    QTextEdit* DialogWin() const { return FDialogWin; }
    QTextEdit* EditWin() const { return FEditWin; }
    TKeptSplitter* Splitter() const { return FSplitter; }
    QPushButton* BtnSend() const { return FBtnSend; }
    QPushButton* BtnClose() const { return FBtnClose; }
    QMenu* PopupMenuEditWin() const { return FPopupEdit; }
    QMenu* PopupMenuDialogWin() const { return FPopupDialog; }
    QTimer* SendTimer() const { return FSendTimer; }
    QString StatusText(int panel) const;
    bool StatusIsError() const;
    bool IsSending() const;
    // The filler character a line goes out with: "a" plus a value below 32 (0x61 to 0x80).
    static char FillerCharacter();

protected:
    void FrameAttached() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void AddLine(const QString& who, const QString& text);
    // Drops the oldest lines past the conversation's bounds.
    void TrimConversation();
    void ScrollDialogToEnd();
    void SetReady(bool ready);
    // The input box takes the keyboard while the chat is the active window.
    bool IsActiveChat() const;
    void FocusInput();
    void FrameStateChanged(Qt::WindowStates before, Qt::WindowStates now);
    void UpdateEditMenu();
    void UpdateDialogMenu();
    void ShowProperties();
    void HoldTheInputLine();

    TAdminChatHost* FHost;
    TKeptSplitter* FSplitter;
    QTextEdit* FDialogWin;
    QTextEdit* FEditWin;
    QPushButton* FBtnSend;
    QPushButton* FBtnClose;
    TChatStatusBar* FStatus;
    QMenu* FPopupEdit;
    QMenu* FPopupDialog;
    QTimer* FSendTimer;
    int FTicks = 0;
    // The line that went out, shown and logged when its echo comes, whatever the box holds by then.
    QString FSentText;
    QString FSendingText;
    QString FErrorText;
    bool FCreated = false;
};

// The window of the administrator chat while one exists.
extern TChatForm* CurrentChatForm;
