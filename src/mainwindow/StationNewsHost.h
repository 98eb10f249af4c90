#pragma once
// The main window as the news and browser windows see it, and the factory rows of those windows.
#include "newschat/NewsHost.h"

#include <functional>

class TFormRegistry;
class TQuoteStation;

class TStationNewsHost : public TNewsHost
{
public:
    explicit TStationNewsHost(TQuoteStation* station) : FStation(station) {}

    AnsiString UserName() const override;
    bool NewsBodyGranted() const override;
    int NewsBodyType() const override;
    int HourOffset() const override;
    void SetNewsImage(bool fresh) override;
    TNewsBodyForm* OpenBodyWindow() override;
    QString AskSaveFileName(const QString& filter) override;
    void ShowProperties(int kind, std::function<void()> onChange) override;

    // Answers the save dialog instead of the user when set (tests).
    static std::function<QString(const QString& filter)> SaveFileNameHook;

private:
    TQuoteStation* FStation;
};

// The creators of the news window (6), the body window (29) and the browser (8).
void RegisterNewsWindows(TQuoteStation& station, TFormRegistry& forms);
