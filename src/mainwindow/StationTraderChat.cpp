#include "mainwindow/StationTraderChat.h"

#include "connection/MsgCodes.h"
#include "connection/MsgDispatcher.h"
#include "connection/ServiceFlags.h"
#include "connection/Session.h"
#include "forms/StationIcons.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/QuoteStation.h"
#include "newschat/ChatPages.h"
#include "newschat/SlimBrowserForm.h"
#include "newschat/TraderChatForm.h"
#include "newschat/TraderChatManager.h"
#include "platform/Codepage.h"
#include "platform/Helpers.h"
#include "texts/LanManager.h"

#include <QAction>
#include <QIcon>
#include <QMdiArea>
#include <QMessageBox>

TStationTraderChat::TStationTraderChat(TQuoteStation* station) : FStation(station) {}

TTraderChatForm* TStationTraderChat::Window() const
{
    return qobject_cast<TTraderChatForm*>(FStation->Forms().FirstForm(wkTraderChat));
}

void TStationTraderChat::RegisterWindow()
{
    FStation->Forms().SetCreator(wkTraderChat, [this](int kind) -> TChildForm* {
        if (!TraderChatManager)
            return nullptr;
        return new TTraderChatForm(this, TraderChatManager, LanManager, kind);
    });
    // Opening the window from its command reads the unread messages.
    FStation->SetCommandHandler("ChatItem", [this](int) {
        if (TraderChatManager)
            TraderChatManager->MissedMessages = false;
        FStation->OpenForm(wkTraderChat, true);
    });
}

void TStationTraderChat::RegisterRows(TMsgDispatcher& dispatcher)
{
    auto store = [&dispatcher, this](unsigned char code, void (TTraderChatManager::*read)(TIPString),
                                     void (TTraderChatForm::*refresh)()) {
        dispatcher.Register(code, [this, read, refresh](unsigned char, TIPString& m) {
            if (!TraderChatManager)
                return;
            (TraderChatManager->*read)(m);
            if (refresh)
                if (TTraderChatForm* form = Window())
                    (form->*refresh)();
        });
    };
    store(MsgTraderLogins, &TTraderChatManager::OnLoginList, &TTraderChatForm::RefreshLogins);
    store(MsgTraderRoomHistory, &TTraderChatManager::OnRoomHistory, &TTraderChatForm::RenderCommonChatLater);
    store(MsgTraderPrivateHistory, &TTraderChatManager::OnPrivateHistory, &TTraderChatForm::RenderPrivateChatLater);
    store(MsgTraderIdentity, &TTraderChatManager::OnLoginInfo, nullptr);
    dispatcher.Register({MsgTraderMessage, MsgTraderConfirmed, MsgTraderSupport},
                        [this](unsigned char code, TIPString& m) { OnTraderMessage(code, m); });
    dispatcher.Register(MsgTraderProfile, [this](unsigned char, TIPString& m) { OnTraderProfile(m); });
}

void TStationTraderChat::OnTraderMessage(unsigned char code, TIPString& message)
{
    if (TraderChatManager) {
        bool priv = true;
        bool open = false;
        if (code == MsgTraderMessage) {
            priv = TraderChatManager->OnNewMessage(message);
            open = priv && FStation->ChatMode == 0;
        } else if (code == MsgTraderConfirmed) {
            TraderChatManager->OnOwnMessageConfirmed(message);
        } else {
            TraderChatManager->OnAdminMessage(message);
            // The desk's line brings the chat forward with its page, as the user left it, without the keyboard.
            FStation->Forms().PresentForm(wkTraderChat, false, true);
        }
        // The confirmation is taken as it comes: the page is shown at the screen's pace, and the desk's
        // answer or another trader's line in the same read would have replaced it by then.
        if (code != MsgTraderSupport)
            if (TTraderChatForm* form = Window())
                form->ConfirmationArrived();
        // Whatever the desktop's pages are, the window shows every line as it comes: the pages decide only
        // whether a line that does not open the window leaves the chat unread.
        if (open) {
            // In front of the user's windows but behind the one the user works in: a line never takes the
            // keyboard, and one for a chat on another page leaves it there, unread.
            TTraderChatForm* form = Window();
            if (form && !FStation->Forms().IsOnCurrentPage(form))
                TraderChatManager->MissedMessages = true;
            else
                FStation->Forms().PresentForm(wkTraderChat);
        } else if (code != MsgTraderSupport) {
            TraderChatManager->MissedMessages = !FStation->Forms().Desktop()->IsKindOnCurrentPage(wkTraderChat);
        }
        if (TTraderChatForm* form = Window()) {
            if (priv) {
                if (code == MsgTraderSupport)
                    form->SetRoomAdminMode();
                form->RenderPrivateChatLater();
            } else {
                form->RenderCommonChatLater();
            }
        }
    }
    // The server waits for this after every 108, 109 and 110.
    TIPString ack;
    ack.AddByte(MsgTraderAck);
    FStation->SendToServer(ack);
}

void TStationTraderChat::OnTraderProfile(TIPString& message)
{
    ShowUserInfo(TraderProfileFragment(message, FStation->HourOffset));
}

void TStationTraderChat::ShowUserInfo(const AnsiString& fragment)
{
    const QString path = FStation->HomeFile(QStringLiteral("/userinf.html"));
    SaveTextToFile(path, UserInfoPage(fragment));
    FStation->OpenForm(wkBrowser, true);
    if (auto* browser = qobject_cast<TSlimBrowserForm*>(FStation->Forms().FirstForm(wkBrowser)))
        browser->NavigateTo(QtToAnsi(path), AnsiString());
}

void TStationTraderChat::SessionReady()
{
    ChatIconTimer.SetEnabled(true);
}

void TStationTraderChat::SessionBegins(bool otherAccount)
{
    if (TraderChatManager) {
        if (otherAccount)
            TraderChatManager->ForgetAccount();
        // Who was logged in is the last session's word; the new one lists them again.
        TraderChatManager->LoginLast = -1;
    }
    // The same account's room and private lines come again with the history at the join, each row added
    // as it comes; another account's pages go at once.
    if (otherAccount)
        FStation->Forms().RefreshForms(wkTraderChat);
    if (TTraderChatForm* window = Window()) {
        window->ServicesChanged();
        window->RefreshLogins();
    }
}

void TStationTraderChat::SessionEnded()
{
    if (TraderChatManager)
        TraderChatManager->Reset();
    ChatIconTimer.SetEnabled(false);
    SetImage(ChatImage);
}

void TStationTraderChat::SetImage(int image)
{
    // A picture set again still tells every button and menu of the command, and the main window lays its
    // toolbars out anew: the timer asks for the same picture every second while nothing is unread.
    if (image == FImage)
        return;
    FImage = image;
    if (QAction* action = FStation->Command("ChatItem"))
        action->setIcon(MainImage(image));
}

void TStationTraderChat::ChatIconTimerTimer()
{
    QAction* action = FStation->Command("ChatItem");
    if (!action || !action->isEnabled())
        return;
    if (!TraderChatManager || !TraderChatManager->MissedMessages || FImage != ChatImage)
        SetImage(ChatImage);
    else
        SetImage(FStation->RoomChatYell ? ChatNewImage : ChatImage);
}

// ---------------------------------------------------------------------------------------------------
// Host
// ---------------------------------------------------------------------------------------------------

AnsiString TStationTraderChat::UserName() const { return FStation->Session().UserName; }
int TStationTraderChat::ChatMode() const { return FStation->ChatMode; }
int TStationTraderChat::ChatFontSizeIndex() const { return static_cast<signed char>(FStation->ChatFontSize); }
int TStationTraderChat::ChatSortBy() const { return FStation->ChatSortBy; }
int TStationTraderChat::HourOffset() const { return FStation->HourOffset; }
bool TStationTraderChat::AdminChatYell() const { return FStation->AdminChatYell; }
bool TStationTraderChat::PrivateChatYell() const { return FStation->PrivateChatYell; }
bool TStationTraderChat::RoomChatYell() const { return FStation->RoomChatYell; }
QString TStationTraderChat::HomePath() const { return FStation->HomePath(); }

void TStationTraderChat::SendToServer(const TIPString& message)
{
    FStation->SendToServer(message);
}

bool TStationTraderChat::TraderChatGranted() const
{
    return FStation->Session().HasService(sfTraderChat);
}

void TStationTraderChat::SetChatMode(int mode)
{
    FStation->ChatMode = static_cast<unsigned char>(mode);
    FStation->Settings().WriteInteger("Settings", "ChatMode", mode);
}

int TStationTraderChat::ChatSplitPercent() const { return FStation->ChatSplitPercent; }
void TStationTraderChat::SetChatSplitPercent(int percent) { FStation->ChatSplitPercent = percent; }

void TStationTraderChat::SetChatLook(int sortBy, int fontSize)
{
    TIniFile ini = FStation->Settings();
    ini.WriteInteger("Settings", "ChatSortBy", sortBy);
    ini.WriteInteger("Settings", "ChatFontSize", fontSize);
    FStation->ChatSortBy = static_cast<unsigned char>(sortBy);
    FStation->ChatFontSize = static_cast<unsigned char>(fontSize);
}

AnsiString TStationTraderChat::ChatPrivLogin() const
{
    return FStation->Settings().ReadString("Settings", "ChatPrivLogin", "Admin");
}

void TStationTraderChat::SetChatPrivLogin(const AnsiString& nick)
{
    FStation->Settings().WriteString("Settings", "ChatPrivLogin", nick);
}

AnsiString TStationTraderChat::WebHost() const { return FStation->Session().WebHost; }

void TStationTraderChat::ShowWebPage(const AnsiString& address, const AnsiString& postData)
{
    FStation->ShowWebPage(address, postData);
}

int TStationTraderChat::Language() const { return LanManager ? LanManager->Language : 0; }

bool TStationTraderChat::Confirm(const QString& text, const QString& caption)
{
    return FStation->MessageBox(text, caption, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

void TStationTraderChat::LogLine(const AnsiString& line) { FStation->AddSysLog(line); }

void TStationTraderChat::ShowForLine()
{
    TTraderChatForm* form = Window();
    if (!form || form->IsShown())
        return;
    // Shown over the current page, it stood there under the other page's tab and left with the next switch.
    if (!FStation->Forms().IsOnCurrentPage(form)) {
        if (TraderChatManager)
            TraderChatManager->MissedMessages = true;
        return;
    }
    FStation->Forms().PresentForm(wkTraderChat);
}

TStationTraderChat& TQuoteStation::TraderChat()
{
    if (!FTraderChat)
        FTraderChat = std::make_unique<TStationTraderChat>(this);
    return *FTraderChat;
}
