#pragma once
// Writes order records and position records in the server's wire layout (messages 40, 41, 42, 48).
#include "connection/IPString.h"
#include "platform/DateTime.h"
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

inline void AddOrderRecord(TIPString& m, const TOrder& o)
{
    m.AddInt(o.Id);
    m.AddInt(o.ParentId);
    m.AddByte(o.ParentRightLeg ? 1 : 0);
    m.AddInt(o.PositionId);
    m.AddByte(o.IfDone ? 1 : 0);
    m.AddByte(o.Standard ? 1 : 0);
    m.AddByte(o.Type);
    m.AddByte(o.Market);
    m.AddString(o.Symbol);
    m.AddInt(o.Digits);
    m.AddInt(o.Lots);
    m.AddByte(o.Side);
    m.AddCurr(o.Price);
    m.AddByte(o.Status);
    m.AddByte(o.RightLeg ? 1 : 0);
    switch (o.Status) {
    case 10:
    case 12:
    case 13:
        m.AddDateTime(o.ActiveTime);
        break;
    case 20:
        m.AddDateTime(o.ActiveTime);
        if (o.Type != 0)
            m.AddDateTime(o.FinalTime);
        m.AddCurr(o.ExecPrice);
        break;
    case 25:
    case 27:
        m.AddDateTime(o.ActiveTime);
        m.AddDateTime(o.FinalTime);
        break;
    case 26:
        m.AddDateTime(o.FinalTime);
        break;
    default:
        break;
    }
    if (o.Comment.isEmpty()) {
        m.AddByte(0);
    } else {
        m.AddByte(1);
        m.AddString(o.Comment);
    }
}

inline TIPString OrderMessage(std::initializer_list<TOrder> orders)
{
    TIPString m;
    for (const TOrder& o : orders)
        AddOrderRecord(m, o);
    return m;
}

// Position fields as message 48 carries them; marginPerLot is the wire's margin per lot.
struct TWirePosition
{
    int Id = 1;
    int SubId = 1;
    unsigned char Market = 1;
    AnsiString Symbol = "EURUSD";
    int Digits = 4;
    int Lots = 1;
    unsigned char Side = 0;
    bool Standard = true;
    Currency OpenPrice = 0;
    Currency MarginPerLot = 0;
    unsigned char ConvKind = 0;
    AnsiString ConvSymbol;
    bool ConvUseBid = false;
    Currency PointValue = 0;
    Currency SwapRate = 0;
    Currency CommissionRate = 0;
    TDateTime OpenTime = 0;
};

inline void AddPositionRecord(TIPString& m, const TWirePosition& p)
{
    m.AddInt(p.Id);
    m.AddInt(p.SubId);
    m.AddByte(p.Market);
    m.AddString(p.Symbol);
    m.AddInt(p.Digits);
    m.AddInt(p.Lots);
    m.AddByte(p.Side);
    m.AddByte(p.Standard ? 1 : 0);
    m.AddCurr(p.OpenPrice);
    m.AddCurr(p.MarginPerLot);
    m.AddByte(p.ConvKind);
    m.AddString(p.ConvSymbol);
    m.AddByte(p.ConvUseBid ? 1 : 0);
    m.AddCurr(p.PointValue);
    m.AddCurr(p.SwapRate);
    m.AddCurr(p.CommissionRate);
    m.AddDateTime(p.OpenTime);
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
