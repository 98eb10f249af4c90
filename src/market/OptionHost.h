#pragma once
// What the option windows and the option request dialog need of the main window: the interface texts, the
// server clock and web host, the program folder, the option table request, the order ticket and the alarm
// editor for an option, the desktop's programs for addresses and pages, printing, the Properties dialog
// and the system log. The main window implements it; tests record the calls.
#include "platform/Types.h"

#include <QString>
#include <functional>

class QUrl;

class TOptionHost
{
public:
    virtual ~TOptionHost() = default;
    virtual QString Text(int slot, const char* english) const = 0;
    virtual TDateTime ServerTime() const = 0;
    // The web host of message 71; the option calculator's page lives there.
    virtual AnsiString WebHost() const = 0;
    // The program folder followed by name, which begins with "/".
    virtual QString HomeFile(const QString& name) const = 0;
    // Brings the option window of the symbol's root forward, or asks for its table (message 96) and opens
    // one; refresh asks again even when the window exists.
    virtual void OpenOptionTable(const AnsiString& symbol, bool refresh) = 0;
    // The order ticket for the option at the price (0: none).
    virtual void SetupOrder(const AnsiString& symbol, Currency price) = 0;
    virtual void SetupAlarm(const AnsiString& symbol) = 0;
    // An address or a local page with the desktop's program for it.
    virtual void OpenExternal(const QUrl& url) = 0;
    virtual void PrintPage(const QString& path) = 0;
    // The Properties dialog of a window kind; onChange repaints the caller.
    virtual void ShowProperties(int kind, std::function<void()> onChange) = 0;
    virtual void LogLine(const AnsiString& text) = 0;
};
