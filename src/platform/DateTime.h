#pragma once
// Calendar arithmetic on TDateTime (days since 30 December 1899), the way the class library did it.
#include "platform/Types.h"

struct TDateParts
{
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, MSec = 0;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
bool IsValidDateParts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int msec = 0);
// Days before the first of each month, in a common and in a leap year.
inline constexpr int DaysBeforeMonth[2][13] = {{0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
                                               {0, 0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335}};

// Day number of a date already known to be valid: days from 1 January 0001, minus the epoch's own count.
constexpr long long DaysSinceEpoch(int year, int month, int day)
{
    const bool leap = (year % 4 == 0) && (year % 100 != 0 || year % 400 == 0);
    const long long y = year - 1;
    return y * 365 + y / 4 - y / 100 + y / 400 + DaysBeforeMonth[leap][month] + day - 693594;
}

// EncodeDateTime of parts that are checked once; false (result untouched) when they are not a valid date
// and time. Hot readers use it; it gives the same value as EncodeDateTime.
inline bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, TDateTime& result)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || static_cast<unsigned>(hour) >= 24
        || static_cast<unsigned>(minute) >= 60 || static_cast<unsigned>(second) >= 60)
        return false;
    const bool leap = (year % 4 == 0) && (year % 100 != 0 || year % 400 == 0);
    const int monthDays = month == 12 ? 31 : DaysBeforeMonth[leap][month + 1] - DaysBeforeMonth[leap][month];
    if (day > monthDays)
        return false;
    const auto d = static_cast<TDateTime>(DaysSinceEpoch(year, month, day));
    const TDateTime t = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0) / 86400000.0;
    result = d >= 0 ? d + t : d - t;
    return true;
}

// Days since 30 December 1899 of a valid calendar date; 0 for an invalid one.
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec = 0);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec = 0);
// Splits a date-time; the time part is rounded to the millisecond first, as the class library does.
TDateParts DecodeDateTime(TDateTime value);
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime value);
// Current local time as TDateTime.
TDateTime NowDateTime();
