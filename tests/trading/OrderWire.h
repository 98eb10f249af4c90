/*
 * Builds order and position messages for the tests in the layout the managers read. MakeOrder
 * fills one EURUSD order on market 1 with four digits and one standard lot, and OrderMessage
 * appends orders through AddOrderRecord. PositionMessage puts balance and used margin ahead of the
 * position records, and RowCells reads a grid row's Strings until it is empty.
 */
#pragma once
// Order and position messages in the server's wire layout (messages 40, 41, 42, 48).
#include "connection/IPString.h"
#include "platform/DateTime.h"
#include "testbroker/TradingWire.h"
#include "trading/OrdManager.h"
#include "trading/PosManager.h"

inline TOrder MakeOrder(int id, unsigned char type, unsigned char status, Currency price, bool rightLeg = false)
{
    TOrder o;
    o.Id = id;
    o.Type = type;
    o.Status = status;
    o.Price = price;
    o.RightLeg = rightLeg;
    o.Market = 1;
    o.Symbol = "EURUSD";
    o.Digits = 4;
    o.Lots = 1;
    o.Standard = true;
    return o;
}

inline TIPString OrderMessage(std::initializer_list<TOrder> orders)
{
    TIPString m;
    for (const TOrder& o : orders)
        AddOrderRecord(m, o);
    return m;
}

inline TIPString PositionMessage(Currency balance, int usedMargin, std::initializer_list<TWirePosition> positions)
{
    TIPString m;
    m.AddCurr(balance);
    m.AddInt(usedMargin);
    for (const TWirePosition& p : positions)
        AddPositionRecord(m, p);
    return m;
}

// The Strings of a row, in order.
inline std::vector<AnsiString> RowCells(TIPString row)
{
    std::vector<AnsiString> cells;
    while (!row.IsEmpty())
        cells.push_back(row.ReadString());
    return cells;
}
