/*
 * Appends order, position, settled-trade and account-operation records to a message, field after
 * field, in a fixed order that the reading side must follow exactly. The order record and the
 * trade report's shorter order both write their shared terms through AddOrderTerms, and then each
 * uses the order's status to choose which times and fill price come next. Nothing here writes a
 * message code or a count. Each function only appends its record at the end of m, so callers write
 * any header and the number of records themselves.
 */
#include "testbroker/TradingWire.h"

namespace {

// What was ordered, alike in the order record and the trade report's order: lot kind, type, symbol, lots,
// side, price and status.
void AddOrderTerms(TIPString& m, const TOrder& o)
{
    // The order of these Add calls is the wire layout. Swapping two of them shifts every field the
    // reader takes after them.
    m.AddByte(o.Standard ? 1 : 0);
    m.AddByte(o.Type);
    m.AddByte(o.Market);
    m.AddString(o.Symbol);
    m.AddInt(o.Digits);
    m.AddInt(o.Lots);
    m.AddByte(o.Side);
    m.AddCurr(o.Price);
    m.AddByte(o.Status);
}

} // namespace

void AddOrderRecord(TIPString& m, const TOrder& o)
{
    m.AddInt(o.Id);
    m.AddInt(o.ParentId);
    m.AddByte(o.ParentRightLeg ? 1 : 0);
    m.AddInt(o.PositionId);
    m.AddByte(o.IfDone ? 1 : 0);
    AddOrderTerms(m, o);
    m.AddByte(o.RightLeg ? 1 : 0);
    // The status picks the tail. Active, deleting and waiting orders carry only their active time.
    // Deleted and split orders carry both times. A refused order carries only its final time. Any
    // other status adds no time at all.
    switch (o.Status) {
    case osActive:
    case osDeleting:
    case osWaiting:
        m.AddDateTime(o.ActiveTime);
        break;
    case osExecuted:
        m.AddDateTime(o.ActiveTime);
        // An executed market order writes ActiveTime and then ExecPrice directly. Other order
        // types put FinalTime between the two.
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
    // A flag byte tells the reader whether a comment string follows, so an empty comment costs a
    // single 0 byte.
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

void AddTradeRecord(TIPString& m, const TTradeManager::TTradeBuf& t)
{
    m.AddInt(t.Id);
    m.AddInt(t.SubId);
    m.AddByte(t.Market);
    m.AddString(t.Symbol);
    m.AddInt(t.Digits);
    m.AddByte(t.Side);
    m.AddByte(t.Standard ? 1 : 0);
    m.AddInt(t.Lots);
    m.AddCurr(t.OpenPrice);
    m.AddCurr(t.ClosePrice);
    m.AddDateTime(t.OpenTime);
    m.AddDateTime(t.CloseTime);
    m.AddByte(t.Reason);
    m.AddCurr(t.ProfitLoss);
    m.AddCurr(t.Commission);
    m.AddCurr(t.Swap);
    m.AddInt(t.OpenOrder);
    m.AddInt(t.CloseOrder);
}

void AddAccountOpRecord(TIPString& m, const TAccountOpBuf& op, bool withId)
{
    // Without the id, the record starts directly with PrevBalance, so the reader has to know which
    // of the two layouts it is taking.
    if (withId)
        m.AddInt(op.Id);
    m.AddCurr(op.PrevBalance);
    m.AddCurr(op.Sum);
    m.AddCurr(op.PostBalance);
    m.AddDateTime(op.Time);
    m.AddByte(op.OpType);
}

void AddReportOrderRecord(TIPString& m, const TOrder& o)
{
    m.AddInt(o.Id);
    AddOrderTerms(m, o);
    // This differs from AddOrderRecord. Active, waiting and deleting orders add no time here. An
    // executed market order gets only FinalTime before ExecPrice, while any other type puts
    // ActiveTime first.
    switch (o.Status) {
    case osExecuted:
        if (o.Type != otMarket)
            m.AddDateTime(o.ActiveTime);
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
    // ParentId and PositionId come last here, whereas the full order record writes them before the
    // shared terms and drops nothing.
    m.AddInt(o.ParentId);
    m.AddInt(o.PositionId);
}
