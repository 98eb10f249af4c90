/*
 * Adds bytes to a capped count and rewrites the status text in bytes, Kb or Mb.
 */
#include "connection/Traffic.h"

#include <climits>

void TTrafficCounter::Add(qint64 bytes)
{
    if (bytes <= 0)
        return;
    const qint64 sum = static_cast<qint64>(Bytes) + bytes;
    // Summed in 64 bits: 2147483000 plus 1000 caps at INT_MAX.
    Bytes = sum > INT_MAX ? INT_MAX : static_cast<int>(sum);
    const qint64 n = Bytes;
    if (n <= 1024)
        Text = AnsiString::number(n) + " Byte's";
    else if (n <= 1048576)
        Text = AnsiString::number(n / 1024) + " Kb";
    else if (n <= 1073741824)
        Text = AnsiString::number(n / 1048576) + " Mb";
}
