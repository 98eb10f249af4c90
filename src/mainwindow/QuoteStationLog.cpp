// The system log lines and the local quote feed's status in its log windows.
#include "mainwindow/QuoteStation.h"

#include "mainwindow/FormRegistry.h"
#include "mainwindow/LogForms.h"
#include "platform/Clock.h"

void TQuoteStation::AddSysLog(const AnsiString& text)
{
    AppendSysLog(WinSysLog, Forms(), text, AppClock().Now(), HourOffset);
}

void TQuoteStation::DBCStatusChanged(const std::vector<AnsiString>& log, int clients, const AnsiString& names)
{
    ShowLocalFeedStatus(Forms(), log, clients, names);
}
