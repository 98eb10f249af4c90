#include "newschat/NewsChatRows.h"

#include "connection/MsgCodes.h"
#include "connection/MsgDispatcher.h"
#include "newschat/BrowserLinks.h"
#include "newschat/NewsManager.h"
#include "newschat/TraderChatManager.h"

void RegisterNewsChatRows(TMsgDispatcher& dispatcher, std::function<void(TIPString)> send, TBrowserLinks* links)
{
    if (links)
        dispatcher.Register(MsgLinkTree, [links](unsigned char, TIPString& m) { links->OnLinkTree(m); });

    using TNewsRead = void (TNewsManager::*)(TIPString);
    auto news = [&dispatcher](unsigned char code, TNewsRead read, const char* logText) {
        dispatcher.Register(code, [read](unsigned char, TIPString& m) {
            if (NewsManager)
                (NewsManager->*read)(m);
        }, logText);
    };
    news(MsgNewsHeadlines, &TNewsManager::ProcessHeadlines, "100: get News' Headlines");
    news(MsgNewsBody, &TNewsManager::ProcessBody, "101: get News' Body");
    news(MsgNewsSections, &TNewsManager::ProcessSections, "102: Initialized news section");

    using TChatRead = void (TTraderChatManager::*)(TIPString);
    auto chat = [&dispatcher](unsigned char code, TChatRead read) {
        dispatcher.Register(code, [read](unsigned char, TIPString& m) {
            if (TraderChatManager)
                (TraderChatManager->*read)(m);
        });
    };
    chat(MsgTraderLogins, &TTraderChatManager::OnLoginList);
    chat(MsgTraderRoomHistory, &TTraderChatManager::OnRoomHistory);
    chat(MsgTraderPrivateHistory, &TTraderChatManager::OnPrivateHistory);
    chat(MsgTraderIdentity, &TTraderChatManager::OnLoginInfo);

    // A message holding only the code byte.
    auto ack = [send](unsigned char code) {
        return [send, code](unsigned char, TIPString&) {
            TIPString message;
            message.AddByte(code);
            if (send)
                send(message);
        };
    };
    dispatcher.Register({MsgTraderMessage, MsgTraderConfirmed, MsgTraderSupport}, ack(MsgTraderAck));
}
