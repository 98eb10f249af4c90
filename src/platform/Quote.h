#pragma once
// TQuote: the quote snapshot of one symbol, kept inside its instrument record and handed to alarms,
// charts, positions and quote tables after every quote item of message 16. Message 17 never touches it.
#include "platform/Types.h"

enum TMarket : unsigned char
{
    mkCMP = 0,
    mkFX = 1,
    mkCFD = 2,
    mkFUT = 3,
    mkINF = 4,
    mkOPT = 5,
};
constexpr unsigned char MarketCount = 6;

struct TQuote
{
    unsigned char Market = 0; // TMarket
    AnsiString Symbol;
    unsigned char Digits = 0;
    Currency Bid = 0;
    Currency Ask = 0;
    Currency Last = 0;
    // High and low carried by the quote item itself, not the day's: charts stretch the current bar to them.
    Currency TickHigh = 0;
    Currency TickLow = 0;
    TDateTime Time = 0; // server time of the batch that carried the item
};
