#pragma once
// Order and position records in the server's wire layout (messages 40, 41, 42 and 48), written by the
// test broker and by the tests that feed the trading stores directly.
#include "connection/IPString.h"
#include "platform/Types.h"
#include "trading/OrdManager.h"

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
