#pragma once
// TGraphReport: the chart-data page of a chart window ("ChartData.html"): one table per symbol of the
// bars of the current period, oldest first. The page is windows-1251 with CR LF after every line, the
// last one included; it takes its style sheet from the news folder. Symbol and period names are escaped:
// a symbol name comes from the server.
#include "platform/Types.h"

// The first of the period captions "Minute" .. "Month" in the interface-text table (M1 .. W4).
constexpr int PeriodCaptionSlot = 529;

class TExtGraph;
class THtmlPage;
struct TCandle;

class TGraphReport
{
public:
    // periodName: the display name of the chart's period; hourOffset: whole hours added to bar times.
    TGraphReport(TExtGraph* graph, const AnsiString& periodName, int hourOffset);

    AnsiString Build();

    void Header(THtmlPage& page) const;
    void TableHead(THtmlPage& page, const AnsiString& symbol, const AnsiString& period) const;
    void Row(THtmlPage& page, const TCandle& bar, int digits) const;
    void TableEnd(THtmlPage& page) const;
    void Footer(THtmlPage& page) const;

    TExtGraph* Graph;
    AnsiString PeriodName;
    int HourOffset = 0;
};
