/*
 * Registers the dispatcher handlers for the browser link table and the three news messages; each
 * handler forwards the message to the object that reads it.
 */
#include "newschat/NewsChatRows.h"

#include "connection/MsgCodes.h"
#include "connection/MsgDispatcher.h"
#include "newschat/BrowserLinks.h"
#include "newschat/NewsManager.h"

void RegisterNewsChatRows(TMsgDispatcher& dispatcher, std::function<void(TIPString)>, TBrowserLinks* links)
{
    if (links)
        dispatcher.Register(MsgLinkTree, [links](unsigned char, TIPString& m) { links->OnLinkTree(m); });

    using TNewsRead = void (TNewsManager::*)(TIPString);
    auto news = [&dispatcher](unsigned char code, TNewsRead read, const char* logText) {
        dispatcher.Register(code, [read](unsigned char, TIPString& m) {
            // The global store is looked up when a message arrives, so news that comes while no
            // store exists is dropped.
            if (NewsManager)
                (NewsManager->*read)(m);
        }, logText);
    };
    news(MsgNewsHeadlines, &TNewsManager::ProcessHeadlines, "100: get News' Headlines");
    news(MsgNewsBody, &TNewsManager::ProcessBody, "101: get News' Body");
    news(MsgNewsSections, &TNewsManager::ProcessSections, "102: Initialized news section");
}
