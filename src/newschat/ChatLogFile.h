#pragma once
// "ChatLog.dat" read as bytes. The log only grows and has no record lengths: a record torn by a crash, or
// bytes damaged in place, are stepped over byte by byte until whole records read again, so that every whole
// record behind the damage is still found. A whole record has every field whole, a valid date and no zero
// byte (no field encoding makes one).
#include "platform/DateTime.h"
#include "platform/Types.h"

#include <QByteArray>

#include <functional>

// One record of "ChatLog.dat" as the store appends it.
struct TChatLogEntry
{
    AnsiString Login;
    unsigned char Type = 0;
    TDateTime Time = 0;
    AnsiString Color;
    AnsiString Text;
};

struct TChatLogScan
{
    int Records = 0;       // whole records found
    bool Damaged = false;  // bytes that are no whole record lie somewhere in the log
    qsizetype KeepEnd = 0; // the log up to here holds every whole record; past it lies only a torn tail
    qsizetype DamageEnd = 0; // past the last byte that is no whole record's (0 when there is none)
};

// Hands each whole record to `each` (may be empty) in file order.
TChatLogScan ScanChatLog(const QByteArray& bytes, const std::function<void(const TChatLogEntry&)>& each);
