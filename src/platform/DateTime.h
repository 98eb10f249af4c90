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
