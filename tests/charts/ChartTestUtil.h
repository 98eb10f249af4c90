/*
 * Prints a candle time in test failure output: without a date, its raw minute; with one, the date
 * decoded from its day plus hours and minutes.
 */
#pragma once
// Readable failure output for chart values.
#include "platform/CandleTime.h"
#include "platform/DateTime.h"

#include <cstdio>
#include <ostream>

inline void PrintTo(const TCandleTime& t, std::ostream* os)
{
    if (!t.HasDate()) {
        *os << "day 0 minute " << t.Minute;
        return;
    }
    const TDateParts p = DecodeDateTime(static_cast<double>(t.Day));
    char buf[64];
    // The minute counts from midnight, so minute 605 prints as 10:05.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", p.Year, p.Month, p.Day, t.Minute / 60, t.Minute % 60);
    *os << buf;
}
