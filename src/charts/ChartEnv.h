#pragma once
// What the chart model needs of its neighbours: the symbols' break tables from the market data, and the
// session state, home folder, clock and log of the main window. The chart window fills one TChartEnv;
// tests fill it with doubles.
#include "platform/Types.h"

#include <QString>
#include <functional>

class TBreakTimeInf;
class TClock;

// The quote manager's two table fills, seen from the chart model.
class TChartBreakSource
{
public:
    virtual ~TChartBreakSource() = default;
    // Weekend and daily breaks of the symbol.
    virtual void GetBreakTimes(unsigned char market, const AnsiString& symbol, TBreakTimeInf* breaks) = 0;
    // Holidays of the symbol as dated breaks.
    virtual void GetHolidays(unsigned char market, const AnsiString& symbol, TBreakTimeInf* holidays) = 0;
};

using TChartLog = std::function<void(const AnsiString&)>;

struct TChartEnv
{
    TChartBreakSource* Breaks = nullptr; // none: no breaks, no holidays
    QString Home;                        // the program folder; candle files live under Home/Data/
    std::function<bool()> Online;        // connection state 6
    std::function<bool(unsigned char)> ChartMarketAllowed; // chart service of the market granted
    // The session's tables list the symbol; none: every symbol is served.
    std::function<bool(unsigned char, const AnsiString&)> Served;
    TChartLog Log;
    TClock* Clock = nullptr; // the saved-at time of candle files; none: the application clock

    bool IsOnline() const { return Online && Online(); }
    bool IsChartMarketAllowed(unsigned char market) const
    {
        return ChartMarketAllowed ? ChartMarketAllowed(market) : true;
    }
    // A symbol the session does not serve is never asked for and never quoted: it keeps the bars it has and
    // holds back no other. Offline no symbol is served and none is asked for: every one shows its cache.
    bool IsUnserved(unsigned char market, const AnsiString& symbol) const
    {
        return IsOnline() && Served && !Served(market, symbol);
    }
    void WriteLog(const AnsiString& text) const
    {
        if (Log)
            Log(text);
    }
};
