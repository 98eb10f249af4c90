#pragma once
// Chart time: a day number and a minute of the day, with cached conversions to TDateTime and to the
// Julian date that the chart control expects. Also serves as a time of day (day 0) and as an interval.
#include "platform/Types.h"

#include <cstdint>

// The chart period; stored as one byte in requests, desktops and candle-file names.
enum TIntervType : unsigned char
{
    itM1 = 0,
    itM5 = 1,
    itM15 = 2,
    itM30 = 3,
    itH1 = 4,
    itH4 = 5,
    itD1 = 6,
    itW1 = 7,
    itW4 = 8, // the calendar month, built from daily bars
};
constexpr int IntervCount = 9;

// Minutes of a period (W4 counts as 28 days here); 0 for an unknown value.
int IntervMinutes(int period);
// "M1" .. "W4" for 0..8, the empty text otherwise.
AnsiString PeriodCode(int period);
// The inverse of PeriodCode; 0 for any other text.
int PeriodFromCode(const AnsiString& code);

// The astronomical Julian date of a calendar date and time, as the chart control and the chart templates
// have always received it (about two seconds below the exact value).
double EncodeJDate(int year, int month, int day, int hour, int minute, double second);

struct TCandleTime;
// The bar time of a Julian date from GetJDate. Rounded to the minute: the value lies about two seconds
// below the exact one, so cutting it would give the minute before, and at midnight the day before.
TCandleTime CandleTimeOfJDate(double jdate);

struct TCandleTime
{
    std::int32_t Day = 0;     // days since 30 December 1899; 0 = no date (time of day or interval)
    std::uint16_t Minute = 0; // minute of the day

    TCandleTime() = default;
    TCandleTime(short hour, short minute);
    explicit TCandleTime(TDateTime value);
    explicit TCandleTime(TIntervType period);

    TDateTime GetDateTime() const;
    double GetJDate() const;

    // The small steps are inline: bar numbering runs them several times per bar.
    TCandleTime& operator+=(const TCandleTime& d)
    {
        const int m = Minute + d.Minute;
        // Day numbers wrap as the unsigned values they are compared as: a reply stepping far past the
        // calendar must not overflow.
        const std::uint32_t days = static_cast<std::uint32_t>(d.Day) + static_cast<std::uint32_t>(m / 1440);
        Day = static_cast<std::int32_t>(UDay() + days);
        Minute = static_cast<std::uint16_t>(m % 1440);
        Changed();
        return *this;
    }
    TCandleTime operator+(const TCandleTime& d) const
    {
        TCandleTime r = *this;
        r += d;
        return r;
    }
    TCandleTime& operator--()
    {
        if (Minute == 0) {
            Minute = 1439;
            Day = static_cast<std::int32_t>(UDay() - 1u);
        } else
            --Minute;
        Changed();
        return *this;
    }
    void NextDay()
    {
        Day = static_cast<std::int32_t>(UDay() + 1u);
        Changed();
    }
    void SetTimeOfDay(const TCandleTime& t)
    {
        Minute = t.Minute;
        Changed();
    }
    TCandleTime TimeOfDay() const
    {
        TCandleTime r;
        r.Minute = Minute;
        return r;
    }
    void TruncToPeriod(int period);
    TCandleTime PeriodStart(int period) const;

    bool operator==(const TCandleTime& o) const { return Day == o.Day && Minute == o.Minute; }
    bool operator!=(const TCandleTime& o) const { return !(*this == o); }
    bool operator<(const TCandleTime& o) const
    {
        return UDay() < o.UDay() || (Day == o.Day && Minute < o.Minute);
    }
    bool operator>=(const TCandleTime& o) const { return !(*this < o); }
    bool operator>(const TCandleTime& o) const { return o < *this; }
    bool operator<=(const TCandleTime& o) const { return !(o < *this); }

    bool HasDate() const { return Day != 0; }
    // 0 without a date, else 1 = Sunday .. 7 = Saturday. The day number alone answers unless a cached
    // date-time says otherwise (one made from a value before the epoch, whose floor is the day before).
    int DayOfWeek() const
    {
        if (Day == 0)
            return 0;
        if (FFlags & 1)
            return CachedDayOfWeek();
        // 30 December 1899 (day 0) was a Saturday.
        return static_cast<int>((static_cast<std::uint64_t>(UDay()) + 6) % 7) + 1;
    }
    // Whether GetDateTime / GetJDate would answer from the cache (for tests of the cache rules).
    bool HasCachedDateTime() const { return (FFlags & 1) != 0; }
    bool HasCachedJDate() const { return (FFlags & 2) != 0; }

private:
    std::uint32_t UDay() const { return static_cast<std::uint32_t>(Day); }
    int CachedDayOfWeek() const;
    void Changed() { FFlags = 0; }

    mutable double FDateTime = 0;
    mutable double FJDate = 0;
    mutable unsigned char FFlags = 0; // bit 0: FDateTime valid, bit 1: FJDate valid
};
