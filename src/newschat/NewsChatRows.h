#pragma once
// The rows of the news and chat messages: news headlines, bodies and sections (64, 65, 66), the
// acknowledgement the server waits for after an administrator's chat line (33), and the browser's link
// table (70). send is the way out to the server. The traders' chat (104 to 112) registers its own rows
// with the main window.
#include "connection/IPString.h"

#include <functional>

class TBrowserLinks;
class TMsgDispatcher;

void RegisterNewsChatRows(TMsgDispatcher& dispatcher, std::function<void(TIPString)> send, TBrowserLinks* links);
