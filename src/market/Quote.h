#pragma once
// TQuote: the quote snapshot of one symbol, handed to alarms, charts, positions and quote tables after every quote.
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
    unsigned char Market = 0;
    AnsiString Symbol;
    int Digits = 0;
    Currency Bid = 0;
    Currency Ask = 0;
    Currency Last = 0;
    Currency High = 0;
    Currency Low = 0;
    TDateTime Time = 0;
};
