/*
 * Gregorian calendar arithmetic on TDateTime, a double counting days from 30 December 1899, with
 * the time of day as the fraction. Encoding checks the parts against DaysInMonth and the time
 * ranges, then adds DaysSinceEpoch and the time fraction. Decoding reverses this by rounding to
 * the millisecond and splitting the day number into 400-, 100-, 4- and 1-year cycles. Invalid
 * input gives 0 or an all-zero TDateParts rather than an error.
 */
#include "platform/DateTime.h"

#include <QDateTime>
#include <cmath>

bool IsLeapYear(int year)
{
    return (year % 4 == 0) && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return days[month - 1] + ((month == 2 && IsLeapYear(year)) ? 1 : 0);
}

bool IsValidDateParts(int year, int month, int day, int hour, int minute, int second, int msec)
{
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month)
        && hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 && msec >= 0
        && msec < 1000;
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result)
{
    if (!IsValidDateParts(year, month, day))
        return false;
    result = static_cast<TDateTime>(DaysSinceEpoch(year, month, day));
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    // Stays 0 for an invalid date, because TryEncodeDate leaves it untouched on failure.
    TDateTime r = 0;
    TryEncodeDate(year, month, day, r);
    return r;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec)
{
    return (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / 86400000.0;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec)
{
    TDateTime d = EncodeDate(year, month, day);
    // Before the epoch the time is subtracted, so it moves away from zero like the day part: 29
    // December 1899 at 06:00 is -1 - 0.25 = -1.25.
    return d >= 0 ? d + EncodeTime(hour, minute, second, msec) : d - EncodeTime(hour, minute, second, msec);
}

TDateParts DecodeDateTime(TDateTime value)
{
    TDateParts p;
    // NaN or a value far beyond year 9999 would overflow the millisecond count.
    if (!std::isfinite(value) || std::fabs(value) > 3000000.0)
        return p;
    // Milliseconds since the epoch, rounded, as the class library's time decoding does.
    long long ms = std::llround(value * 86400000.0);
    long long dayNum = ms / 86400000;
    // Division truncates toward zero, and llabs keeps the time positive: -1.25 gives dayNum -1 and
    // msOfDay 21600000, which is 06:00.
    long long msOfDay = std::llabs(ms % 86400000);
    // Date from the day number: count days from 1 January 0001.
    long long n = dayNum + 693594 - 1; // 0-based days since 0001-01-01
    if (n < 0)
        return p;
    long long y400 = n / 146097;
    n %= 146097;
    long long y100 = n / 36524;
    // The last day of a 400-year cycle would give 4; it belongs to the fourth century, not a
    // fifth.
    if (y100 == 4)
        y100 = 3;
    n -= y100 * 36524;
    long long y4 = n / 1461;
    n %= 1461;
    long long y1 = n / 365;
    // The 366th day of a leap fourth year would give 4; clamping makes it day 365 of the fourth
    // year.
    if (y1 == 4)
        y1 = 3;
    n -= y1 * 365;
    int year = static_cast<int>(y400 * 400 + y100 * 100 + y4 * 4 + y1 + 1);
    int month = 1;
    // Subtracts whole months until n is the 0-based day within the month.
    while (month <= 12 && n >= DaysInMonth(year, month)) {
        n -= DaysInMonth(year, month);
        ++month;
    }
    p.Year = year;
    p.Month = month;
    p.Day = static_cast<int>(n) + 1;
    p.Hour = static_cast<int>(msOfDay / 3600000);
    p.Minute = static_cast<int>((msOfDay / 60000) % 60);
    p.Second = static_cast<int>((msOfDay / 1000) % 60);
    p.MSec = static_cast<int>(msOfDay % 1000);
    return p;
}

int DayOfWeek(TDateTime value)
{
    long long d = static_cast<long long>(std::floor(value));
    // 30 December 1899 was a Saturday (7).
    long long w = ((d + 6) % 7 + 7) % 7; // 0 = Sunday
    return static_cast<int>(w) + 1;
}

TDateTime NowDateTime()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    return EncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec());
}
