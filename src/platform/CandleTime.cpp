#include "platform/CandleTime.h"

#include "platform/DateTime.h"

#include <cmath>

namespace {

const int PeriodMinutes[IntervCount] = {1, 5, 15, 30, 60, 240, 1440, 10080, 40320};
const char* const PeriodCodes[IntervCount] = {"M1", "M5", "M15", "M30", "H1", "H4", "D1", "W1", "W4"};

} // namespace

int IntervMinutes(int period)
{
    return period >= 0 && period < IntervCount ? PeriodMinutes[period] : 0;
}

AnsiString PeriodCode(int period)
{
    return period >= 0 && period < IntervCount ? AnsiString(PeriodCodes[period]) : AnsiString();
}

int PeriodFromCode(const AnsiString& code)
{
    for (int i = 0; i < IntervCount; ++i)
        if (code == PeriodCodes[i])
            return i;
    return 0;
}

double EncodeJDate(int year, int month, int day, int hour, int minute, double second)
{
    const double a = 100.0 * year + month - 190002.5;
    double j = 367.0 * year - std::floor(7.0 * (year + (month + 9) / 12) / 4.0) + (275 * month) / 9 + day;
    j = j + ((second / 60.0 + minute) / 60.0 + hour) / 24.0;
    j = j + 1721013.5;
    // The sign term divides by A truncated; A truncates to 0 only in February 1900, where its sign is used.
    const double t = std::trunc(a);
    j = j - 0.5 * a / (t != 0 ? std::fabs(t) : std::fabs(a));
    j = j + 0.5;
    return j;
}

TCandleTime CandleTimeOfJDate(double jdate)
{
    TCandleTime t;
    // The Julian date of 30 December 1899, 00:00.
    const double minutes = std::round((jdate - 2415018.5) * 1440.0);
    if (!(std::fabs(minutes) < 4.0e9))
        return t;
    const auto m = static_cast<long long>(minutes);
    const long long day = m >= 0 ? m / 1440 : -((-m + 1439) / 1440);
    t.Day = static_cast<std::int32_t>(day);
    t.Minute = static_cast<std::uint16_t>(m - day * 1440);
    return t;
}

TCandleTime::TCandleTime(short hour, short minute)
    : Minute(static_cast<std::uint16_t>(hour * 60 + minute))
{
}

TCandleTime::TCandleTime(TDateTime value)
{
    // Beyond the calendar the value has no day number; it stays cleared.
    if (!(value > -693594.0 && value < 2958466.0))
        return;
    // The minute of the day as DecodeDateTime finds it (from the rounded milliseconds; none before
    // 1 January 0001), without working out the calendar date, which nobody reads here.
    const long long ms = std::llround(value * 86400000.0);
    Day = static_cast<std::int32_t>(std::trunc(value));
    if (ms / 86400000 + 693593 >= 0)
        Minute = static_cast<std::uint16_t>(std::llabs(ms % 86400000) / 60000);
    FDateTime = value;
    FFlags = 1;
}

TCandleTime::TCandleTime(TIntervType period)
{
    switch (period) {
    case itD1:
    case itW4:
        Day = 1;
        break;
    case itW1:
        Day = 7;
        break;
    default:
        Minute = static_cast<std::uint16_t>(IntervMinutes(period));
        break;
    }
}

TDateTime TCandleTime::GetDateTime() const
{
    if (!(FFlags & 1)) {
        FDateTime = static_cast<double>(UDay()) + EncodeTime(Minute / 60, Minute % 60, 0);
        FFlags |= 1;
    }
    return FDateTime;
}

double TCandleTime::GetJDate() const
{
    if (!(FFlags & 2)) {
        const TDateParts p = DecodeDateTime(static_cast<double>(UDay()));
        FJDate = EncodeJDate(p.Year, p.Month, p.Day, Minute / 60, Minute % 60, 0);
        FFlags |= 2;
    }
    return FJDate;
}

int TCandleTime::CachedDayOfWeek() const
{
    return ::DayOfWeek(FDateTime);
}

void TCandleTime::TruncToPeriod(int period)
{
    Changed();
    switch (period) {
    case itD1:
    case itW4:
        Minute = 0;
        break;
    case itW1: {
        Minute = 0;
        // Back to Monday; a Sunday stays on its own day (the week's bar starts with the Sunday session).
        const int w = DayOfWeek();
        if (w > 2)
            Day -= w - 2;
        Changed();
        break;
    }
    default:
        if (const int m = IntervMinutes(period))
            Minute = static_cast<std::uint16_t>(Minute - Minute % m);
        break;
    }
}

TCandleTime TCandleTime::PeriodStart(int period) const
{
    TCandleTime r = *this;
    r.TruncToPeriod(period);
    return r;
}
