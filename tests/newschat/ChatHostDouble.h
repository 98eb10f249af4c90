/*
 * Stands in for the main window behind TTraderChatWindowHost, so chat code can run without it.
 * Each getter returns a public field that a test may set beforehand. Each setter writes that
 * field, so a later getter reads back what was stored. Outgoing calls such as messages, web pages,
 * profiles and log lines are appended to lists in arrival order for the test to inspect
 * afterwards.
 */
#pragma once
// The main window's side of the traders' chat, recorded: settings as fields, messages to the server,
// pages and profiles shown, log lines and the answers of the confirmation box.
#include "connection/IPString.h"
#include "newschat/TraderChatHost.h"

#include <QList>

class TChatHostDouble : public TTraderChatWindowHost
{
public:
    explicit TChatHostDouble(const QString& home) : Home(home) {}

    AnsiString UserName() const override { return User; }
    int ChatMode() const override { return Mode; }
    int ChatFontSizeIndex() const override { return FontSize; }
    int ChatSortBy() const override { return SortBy; }
    // Hour offset and language are fixed at zero, and no field changes them.
    int HourOffset() const override { return 0; }
    bool AdminChatYell() const override { return AdminYell; }
    bool PrivateChatYell() const override { return PrivateYell; }
    bool RoomChatYell() const override { return RoomYell; }
    QString HomePath() const override { return Home; }

    void SendToServer(const TIPString& message) override { Sent.append(message); }
    bool TraderChatGranted() const override { return Granted; }
    // Every call is recorded, repeats included, while Mode keeps only the last value.
    void SetChatMode(int mode) override { Mode = mode; ModesWritten.append(mode); }
    int ChatSplitPercent() const override { return Split; }
    void SetChatSplitPercent(int percent) override { Split = percent; }
    void SetChatLook(int sortBy, int fontSize) override
    {
        SortBy = sortBy;
        FontSize = fontSize;
        // Counts the calls, since SortBy and FontSize alone cannot show whether an unchanged look
        // was written again.
        ++LookWritten;
    }
    AnsiString ChatPrivLogin() const override { return PrivLogin; }
    void SetChatPrivLogin(const AnsiString& nick) override { PrivLogin = nick; }
    AnsiString WebHost() const override { return Web; }
    void ShowWebPage(const AnsiString& address, const AnsiString& postData) override
    {
        WebPages.append({address, postData});
    }
    void ShowUserInfo(const AnsiString& fragment) override { Profiles.append(fragment); }
    int Language() const override { return 0; }
    // Title and text are ignored, so every confirmation gets the same ConfirmAnswer.
    bool Confirm(const QString&, const QString&) override { return ConfirmAnswer; }
    void LogLine(const AnsiString& line) override { Log.append(line); }
    void ShowForLine() override { ++ShowsAsked; }

    // The codes of the messages sent, in order.
    QList<int> SentCodes() const
    {
        QList<int> codes;
        // The first byte of each message, read by ReadByte from the loop variable m, is taken as
        // its code.
        for (TIPString m : Sent)
            codes.append(m.ReadByte());
        return codes;
    }

    QString Home;
    AnsiString User = "demo";
    int Mode = 0;
    int FontSize = 3;
    int SortBy = 0;
    bool AdminYell = true;
    bool PrivateYell = true;
    bool RoomYell = true;
    // With these defaults a test runs with chat granted and all three yells on, without setting
    // anything.
    bool Granted = true;
    int Split = 30;
    int LookWritten = 0;
    int ShowsAsked = 0;
    AnsiString PrivLogin = "Admin";
    AnsiString Web = "broker.example.com";
    bool ConfirmAnswer = true;
    QList<int> ModesWritten;
    QList<TIPString> Sent;
    QList<QPair<AnsiString, AnsiString>> WebPages;
    QList<AnsiString> Profiles;
    QList<AnsiString> Log;
};
