#pragma once
// What the traders' chat store and its pages need of the main window, which implements it: the login,
// the chat settings, the hour offset of the times shown, the sound switches and the program folder.
#include "platform/Types.h"

#include <QString>

class TTraderChatHost
{
public:
    virtual ~TTraderChatHost() = default;
    virtual AnsiString UserName() const = 0;
    // [Settings] ChatMode: 0 room mode, 1 support mode.
    virtual int ChatMode() const = 0;
    // [Settings] ChatFontSize: the index of the chat settings dialog (3 is the default).
    virtual int ChatFontSizeIndex() const = 0;
    // [Settings] ChatSortBy: 0 newest row at the top, 1 at the bottom.
    virtual int ChatSortBy() const = 0;
    virtual int HourOffset() const = 0;
    virtual bool AdminChatYell() const = 0;
    virtual bool PrivateChatYell() const = 0;
    virtual bool RoomChatYell() const = 0;
    // The program folder, without a trailing slash.
    virtual QString HomePath() const = 0;
};

class TIPString;

// What the traders' chat window needs beyond the store's share: the way out to the server, the services,
// the settings it writes, the broker's web pages, the profile page and the confirmation box.
class TTraderChatWindowHost : public TTraderChatHost
{
public:
    // Straight to the server, not through the request queue.
    virtual void SendToServer(const TIPString& message) = 0;
    // The TraderChat service: room mode is offered only with it.
    virtual bool TraderChatGranted() const = 0;
    // ChatMode of the main window and [Settings] ChatMode.
    virtual void SetChatMode(int mode) = 0;
    virtual int ChatSplitPercent() const = 0;
    virtual void SetChatSplitPercent(int percent) = 0;
    // [Settings] ChatSortBy and ChatFontSize, and the main window's copies.
    virtual void SetChatLook(int sortBy, int fontSize) = 0;
    // [Settings] ChatPrivLogin, default "Admin".
    virtual AnsiString ChatPrivLogin() const = 0;
    virtual void SetChatPrivLogin(const AnsiString& nick) = 0;
    // The broker's web host of message 71 (a host name, or an address with its scheme).
    virtual AnsiString WebHost() const = 0;
    // The browser window on an address, with a POST of postData when it is not empty.
    virtual void ShowWebPage(const AnsiString& address, const AnsiString& postData) = 0;
    // The profile page "userinf.html" with this fragment, in the browser window.
    virtual void ShowUserInfo(const AnsiString& fragment) = 0;
    // 0 English, 1 Russian.
    virtual int Language() const = 0;
    // A Yes/No box; true for Yes. Tests answer it.
    virtual bool Confirm(const QString& text, const QString& caption) = 0;
    virtual void LogLine(const AnsiString& line) = 0;
    // A private or support line came for the hidden window: it shows where the user works (its page is the
    // current one, or it is on none); a window of another page stays there and the chat counts as unread.
    virtual void ShowForLine() = 0;
};
