#pragma once
// Order, position, trade and account operation records in the server's wire layout (messages 40, 41,
// 42, 48, 58, 82 and the trade report 52), written by the
// test broker and by the tests that feed the trading stores directly.
#include "connection/IPString.h"
#include "platform/Types.h"
#include "trading/AccountOpManager.h"
#include "trading/OrdManager.h"
#include "trading/TradeManager.h"

// One order record; the times and the fill price that follow depend on the status.
void AddOrderRecord(TIPString& m, const TOrder& o);

// Position fields as message 48 carries them; MarginPerLot is the wire's margin per lot.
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

void AddPositionRecord(TIPString& m, const TWirePosition& p);

// One settled trade as messages 58 and 52 carry it.
void AddTradeRecord(TIPString& m, const TTradeManager::TTradeBuf& t);
// One account operation as messages 82 and 83 carry it (without the count in front); the trade report's
// operations (message 52) come without their id.
void AddAccountOpRecord(TIPString& m, const TAccountOpBuf& op, bool withId = true);
// One order of the trade report (message 52), shorter than the order record of message 40.
void AddReportOrderRecord(TIPString& m, const TOrder& o);
