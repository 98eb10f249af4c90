#pragma once
// What the administrator chat window needs of the main window, which implements it: the login, the
// server clock, the sender, the last administrator line shown, the chat sound and the properties dialog.
#include "connection/IPString.h"
#include "platform/Types.h"

#include <QString>

#include <functional>

class TAdminChatHost
{
public:
    virtual ~TAdminChatHost() = default;
    virtual AnsiString UserName() const = 0;
    virtual TDateTime ServerTime() const = 0;
    virtual void SendToServer(const TIPString& message) = 0;
    // The text of the last administrator line shown; emptied when the connection ends.
    virtual AnsiString& LastAdminText() = 0;
    // The terminal's home folder (the log lives in its "ChatStatistics" folder).
    virtual QString HomeFolder() const = 0;
    // The AdminChatYell setting: play "MessageCome.wav" for an administrator line.
    virtual bool AdminChatYell() const = 0;
    // Restores the terminal's window and brings it to the front.
    virtual void BringToFront() = 0;
    virtual void AddSysLog(const AnsiString& line) = 0;
    // The Properties dialog of a window kind; onChange repaints the window while the dialog is open.
    virtual void ShowProperties(int kind, std::function<void()> onChange) = 0;
};
