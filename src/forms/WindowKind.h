#pragma once
// The kinds of the main window's child windows. A child keeps its kind as its tag; the kind is the key
// of the window factory, of the desktop entries and of the window properties.

enum TWindowKind : unsigned char
{
    wkAlarms = 0,
    wkChart = 1,
    wkActiveOrders = 2,
    wkOrderStats = 3,
    wkOpenPositions = 4,
    wkTrades = 5,
    wkNewsManager = 6,
    wkAccountOps = 7,
    wkBrowser = 8,
    wkQuoteTable = 9, // 9..23: quote table n - 9
    wkQuoteTableLast = 23,
    wkSetOrder = 24,
    wkChatLog = 25,
    wkChat = 26,
    wkDBCLog = 27,
    wkTradeReport = 28,
    wkNewsBody = 29,
    wkOptionTable = 30,
    wkActiveOptionTable = 31,
    wkSysLog = 32,
    wkTraderChat = 33,
    wkNone = 34,
};
constexpr int WindowKindCount = 34; // kinds 0..33

struct TWindowKindInfo
{
    unsigned char Kind;
    const char* Name;
    bool SingleInstance;  // OpenForm brings an existing window of the kind forward
    bool ByFactory;       // the factory creates it (option tables of one underlying come from their request)
    bool InDesktops;      // written into desktops and configurations
    bool HasLayout;       // has a layout record of its own
    bool Subscribes;      // opening it changes the quote subscription
};

// The row of a kind; kinds 9..23 share one row. nullptr outside 0..33.
const TWindowKindInfo* WindowKindInfo(int kind);
inline bool IsQuoteTableKind(int kind) { return kind >= wkQuoteTable && kind <= wkQuoteTableLast; }
// Every kind but the chart allows one window only.
bool IsSingleInstanceKind(int kind);
