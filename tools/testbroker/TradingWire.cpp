#include "testbroker/TradingWire.h"

void AddOrderRecord(TIPString& m, const TOrder& o)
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
    case osActive:
    case osDeleting:
    case osWaiting:
        m.AddDateTime(o.ActiveTime);
        break;
    case osExecuted:
        m.AddDateTime(o.ActiveTime);
        if (o.Type != otMarket)
            m.AddDateTime(o.FinalTime);
        m.AddCurr(o.ExecPrice);
        break;
    case osDeleted:
    case osSplitted:
        m.AddDateTime(o.ActiveTime);
        m.AddDateTime(o.FinalTime);
        break;
    case osRefused:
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

void AddPositionRecord(TIPString& m, const TWirePosition& p)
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
