#pragma once
// The column codes of the quote tables; two of them also name the futures grouping keys.

enum TSymbColumn : unsigned char
{
    scType = 0,
    scSymbol = 1,
    scBid = 2,
    scAsk = 3,
    scLast = 4,
    scPrice = 5,
    scHigh = 6,
    scLow = 7,
    scChange = 8,
    scPercentChange = 9,
    scTime = 10,
    scDateTime = 11,
    scSession = 12,
    scExchange = 13,
    scDescription = 14,
    scDBCSymbol = 15,
    scCategory = 16,
};
constexpr int SymbColumnCount = 17;
