#pragma once
// The rows of the news and chat messages: news headlines, bodies and sections (64, 65, 66), the trader
// chat's lists (104 to 107), and the acknowledgements the server waits for after an administrator's chat
// line (33) and a trader chat message (108 to 110), and the browser's link table (70). send is the way out
// to the server.
#include "connection/IPString.h"

#include <functional>

class TBrowserLinks;
class TMsgDispatcher;

void RegisterNewsChatRows(TMsgDispatcher& dispatcher, std::function<void(TIPString)> send, TBrowserLinks* links);
