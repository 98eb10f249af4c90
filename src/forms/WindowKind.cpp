/*
 * Looks a window kind up in a fixed table of flag rows, folding the fifteen quote table kinds
 * 9..23 onto the one row of kind 9, and answers separately whether a kind allows one window only.
 * The lookup is a linear scan, so the table's row order does not matter.
 */
#include "forms/WindowKind.h"

namespace {

// One row per kind; the quote table row stands for kinds 9..23.
const TWindowKindInfo KindTable[] = {
    {wkAlarms, "Alarms", true, true, true, true, false},
    {wkChart, "Chart", false, true, true, true, true},
    {wkActiveOrders, "ActiveOrders", true, true, true, true, false},
    {wkOrderStats, "OrderStats", true, true, true, true, false},
    {wkOpenPositions, "OpenPositions", true, true, true, true, true},
    {wkTrades, "Trades", true, true, true, true, false},
    {wkNewsManager, "NewsManager", true, true, true, true, false},
    {wkAccountOps, "AccountOps", true, true, true, true, false},
    {wkBrowser, "Browser", true, true, true, true, false},
    {wkQuoteTable, "QuoteTable", true, true, true, true, true},
    {wkSetOrder, "SetOrder", true, true, true, true, false},
    {wkChatLog, "ChatLog", true, true, true, true, false},
    {wkChat, "Chat", true, true, true, true, false},
    {wkDBCLog, "DBCLog", true, true, true, true, false},
    {wkTradeReport, "TradeReport", true, true, true, false, false},
    {wkNewsBody, "NewsBody", true, true, true, true, false},
    {wkOptionTable, "OptionTable", true, false, false, false, false},
    {wkActiveOptionTable, "ActiveOptionTable", true, true, true, true, false},
    {wkSysLog, "SysLog", true, true, true, false, false},
    {wkTraderChat, "TraderChat", true, true, true, true, false},
};

} // namespace

const TWindowKindInfo* WindowKindInfo(int kind)
{
    // Out-of-range kinds stop here before any folding, so wkNone (34) or a negative tag gives
    // nullptr.
    if (kind < 0 || kind >= WindowKindCount)
        return nullptr;
    // For example, kind 17 becomes 9 and finds the QuoteTable row, whose Kind field then reads 9,
    // not 17.
    if (IsQuoteTableKind(kind))
        kind = wkQuoteTable;
    for (const TWindowKindInfo& row : KindTable)
        if (row.Kind == kind)
            return &row;
    return nullptr;
}

bool IsSingleInstanceKind(int kind)
{
    // This does not consult the table's SingleInstance flags, so each of the quote table kinds
    // 9..23 counts as single-instance on its own.
    return kind != wkChart;
}
