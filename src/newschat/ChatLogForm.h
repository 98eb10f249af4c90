#pragma once
// TChatLogForm: the support conversation kept in "ChatLog.dat" as one page (kind 25). The page
// "logchat.html" is built from the file when the window opens and does not follow later entries.
#include "forms/ChildForm.h"
#include "platform/Types.h"

class QPushButton;
class TTraderChatManager;
class TWebView;

// The most entries the chat log page shows: the newest, as many as the support conversation keeps.
constexpr int ChatLogPageEntries = 1000;

// The page of a chat log file: the head, then one line per record (time, sender, text) for the newest
// ChatLogPageEntries records, after a line that counts the earlier ones when there are more. Every value
// from the file is escaped; texts pass the chat's allow-list with their smileys as pictures. A missing,
// empty or cut file gives the records read whole.
AnsiString ChatLogPage(const QString& logFile, const TTraderChatManager& chat);

class TChatLogForm : public TChildForm
{
    Q_OBJECT

public:
    TChatLogForm(TTraderChatManager* chat, int kind, QWidget* parent = nullptr);

    TWebView* WebView() const { return FWebView; }
    QPushButton* BtnOK() const { return FBtnOK; }
    // Where the page was written ("logchat.html" in the program folder).
    QString PageFile() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TTraderChatManager* FChat;
    TWebView* FWebView;
    QPushButton* FBtnOK;
    bool FCreated = false;
};
