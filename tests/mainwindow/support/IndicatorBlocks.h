#pragma once
// The indicator blocks the tests give a chart window, as its indicator list stores them.
#include "connection/IPString.h"

// Block 1 with one VIDYA over the first symbol's closes.
inline TIPString VidyaBlock()
{
    TIPString m;
    m.AddInt(0);
    m.AddInt(5);
    m.AddString("VIDYA Moving Average");
    m.AddString("Symbol.close");
    m.AddInt(11);
    m.AddCurr(6500);
    m.AddInt(0x00A0A0);
    return m;
}
