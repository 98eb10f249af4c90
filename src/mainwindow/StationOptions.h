#pragma once
// The main window as the option windows and the option request dialog see it, the creators of the option
// windows (kind 30 from its request or reply, kind 31 from the factory), the dialog behind "By Symbol" and
// the holiday calendar behind "Holydays".
#include "market/OptionHost.h"

class TFormRegistry;
class TQuoteStation;

class TStationOptionHost : public TOptionHost
{
public:
    explicit TStationOptionHost(TQuoteStation* station) : FStation(station) {}

    QString Text(int slot, const char* english) const override;
    TDateTime ServerTime() const override;
    AnsiString WebHost() const override;
    QString HomeFile(const QString& name) const override;
    void OpenOptionTable(const AnsiString& symbol, bool refresh) override;
    void SetupOrder(const AnsiString& symbol, Currency price) override;
    void SetupAlarm(const AnsiString& symbol) override;
    void OpenExternal(const QUrl& url) override;
    void PrintPage(const QString& path) override;
    void ShowProperties(int kind, std::function<void()> onChange) override;
    void LogLine(const AnsiString& text) override;

private:
    TQuoteStation* FStation;
};

void RegisterOptionWindows(TQuoteStation& station, TFormRegistry& forms);
// The holiday calendar with its editor, made with the managers, and the command that shows it.
void RegisterHolidayCalendar(TQuoteStation& station);
// The holiday calendar, made on first use with the saved list.
class THolydaysForm* HolidayCalendar(TQuoteStation& station);
