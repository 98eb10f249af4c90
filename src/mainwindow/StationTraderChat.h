#pragma once
// The main window's side of the traders' chat: the store's and the window's host, the rows of messages
// 104 to 112 (the store reads them; the window is refreshed, brought forward or the chat marked unread),
// the trader profile page "userinf.html" in the browser window, and the chat button's blinking.
#include "connection/SessionTimer.h"
#include "newschat/TraderChatHost.h"

class TMsgDispatcher;
class TQuoteStation;
class TTraderChatForm;

class TStationTraderChat : public TTraderChatWindowHost
{
public:
    // The chat button's pictures in the main image list.
    static constexpr int ChatImage = 25;
    static constexpr int ChatNewImage = 28;

    explicit TStationTraderChat(TQuoteStation* station);

    // The window's creator and the chat command; once, with the window registry.
    void RegisterWindow();
    // Messages 104 to 112 and the acknowledgements; once, with the session.
    void RegisterRows(TMsgDispatcher& dispatcher);

    void OnTraderMessage(unsigned char code, TIPString& message);
    void OnTraderProfile(TIPString& message);
    // The login was completed (the button blinks again) or the connection ended (the rings empty, the
    // blinking stops).
    void SessionReady();
    void SessionEnded();
    // A new session is in: the list of traders waits for the new session's; another account's identity
    // and pages go.
    void SessionBegins(bool otherAccount);
    // Every second: the chat button alternates its pictures while messages are unread.
    void ChatIconTimerTimer();
    int ChatButtonImage() const { return FImage; }
    TSessionTimer ChatIconTimer {1000, [this] { ChatIconTimerTimer(); }};

    TTraderChatForm* Window() const;

    // TTraderChatHost
    AnsiString UserName() const override;
    int ChatMode() const override;
    int ChatFontSizeIndex() const override;
    int ChatSortBy() const override;
    int HourOffset() const override;
    bool AdminChatYell() const override;
    bool PrivateChatYell() const override;
    bool RoomChatYell() const override;
    QString HomePath() const override;
    // TTraderChatWindowHost
    void SendToServer(const TIPString& message) override;
    bool TraderChatGranted() const override;
    void SetChatMode(int mode) override;
    int ChatSplitPercent() const override;
    void SetChatSplitPercent(int percent) override;
    void SetChatLook(int sortBy, int fontSize) override;
    AnsiString ChatPrivLogin() const override;
    void SetChatPrivLogin(const AnsiString& nick) override;
    AnsiString WebHost() const override;
    void ShowWebPage(const AnsiString& address, const AnsiString& postData) override;
    void ShowUserInfo(const AnsiString& fragment) override;
    int Language() const override;
    bool Confirm(const QString& text, const QString& caption) override;
    void LogLine(const AnsiString& line) override;
    void ShowForLine() override;

private:
    void SetImage(int image);

    TQuoteStation* FStation;
    int FImage = ChatImage;
};
