#pragma once
// Doubles at the chart model's seams: the quote manager's break tables and the main window's log.
#include "platform/BreakTime.h"
#include "charts/ChartEnv.h"
#include "platform/DateTime.h"

#include <QByteArrayList>
#include <vector>

// Every symbol trades with the weekend breaks of the market data (Friday from 22:00, Saturday, Sunday
// until 21:00), plus whatever a test adds; holidays are dated breaks.
class TFakeBreakSource : public TChartBreakSource
{
public:
    bool Weekend = true;
    std::vector<TBreakTime> Extra;
    std::vector<TBreakTime> HolidayList;
    QByteArrayList Asked; // "B market symbol" / "H market symbol"

    void GetBreakTimes(unsigned char market, const AnsiString& symbol, TBreakTimeInf* breaks) override
    {
        Asked << "B " + QByteArray::number(market) + " " + symbol;
        if (Weekend) {
            breaks->AddBreak(7, TCandleTime(0, 0), TCandleTime(23, 59));
            breaks->AddBreak(1, TCandleTime(0, 0), TCandleTime(21, 0));
            breaks->AddBreak(6, TCandleTime(22, 0), TCandleTime(23, 59));
        }
        for (const TBreakTime& b : Extra)
            breaks->AddBreak(b.DayOfWeek, b.From, b.To);
    }
    void GetHolidays(unsigned char market, const AnsiString& symbol, TBreakTimeInf* holidays) override
    {
        Asked << "H " + QByteArray::number(market) + " " + symbol;
        for (const TBreakTime& b : HolidayList)
            holidays->AddBreak(0, b.From, b.To);
    }
    void AddHoliday(TDateTime from, TDateTime to) { HolidayList.emplace_back(0, TCandleTime(from), TCandleTime(to)); }
};

// Collects log lines.
struct TLogRecorder
{
    QByteArrayList Lines;
    TChartLog Fn()
    {
        return [this](const AnsiString& line) { Lines << line; };
    }
};

// A plain history reply body of n records from start, one step apart, prices counting up from base.
#include "connection/IPString.h"
inline TIPString PlainReply(TDateTime start, TDateTime step, int n, Currency base = 10000)
{
    TIPString s;
    s.AddByte(0);
    s.AddDateTime(start);
    s.AddDateTime(step);
    s.AddInt(n);
    for (int i = 0; i < n; ++i) {
        s.AddCurr(base + i);
        s.AddCurr(base + i + 5);
        s.AddCurr(base + i - 5);
        s.AddCurr(base + i + 1);
        s.AddInt(i);
    }
    return s;
}
