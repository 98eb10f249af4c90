#pragma once
// The link table of the browser window: message 70 replaces it whole with records of headings (level 0)
// and links under the last heading. It lives with the main window and survives disconnections.
#include "connection/IPString.h"

#include <array>

struct TSlimBrowserTree
{
    int Unused = 0; // sent by the server, read by nobody
    int Level = 0;  // 0: a heading; any other value: a link under the last heading
    AnsiString Title;
    AnsiString Address; // empty: the title is the address
};

class TBrowserLinks
{
public:
    static constexpr int Capacity = 500;

    // Message 70: Int, Int, String, String per record to the end of the message; records past the 500th
    // are dropped.
    void OnLinkTree(TIPString message);

    int BrowserLinkLast = -1;
    std::array<TSlimBrowserTree, Capacity> BrowserLinks;
};
