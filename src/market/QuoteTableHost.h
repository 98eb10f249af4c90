#pragma once
// What a quote table window needs of the main window: the granted services, the interface texts, and the
// windows its popup opens (chart, order, alarm, option table, table editor, properties), the refresh of its kind and
// the quote subscription. The main window implements it; tests record the calls.
#include "platform/Types.h"

#include <QString>
#include <functional>

class TQuoteTableHost
{
public:
    virtual ~TQuoteTableHost() = default;
    virtual bool HasService(int flag) const = 0;
    virtual QString Text(int slot, const char* english) const = 0;
    // A chart request: market × 10000 + symbol id × 10 + period.
    virtual void GraphRequest(int tag) = 0;
    // Opens the order window set up for the symbol: mode 0 plain, 1 at the market price, 2 at the given side.
    virtual void SetupOrder(int mode, unsigned char market, const AnsiString& name, unsigned char side) = 0;
    virtual void SetupAlarm(unsigned char market, const AnsiString& name) = 0;
    virtual void OpenOptionTable(const AnsiString& name) = 0;
    // The table editor on the table of this kind; modal.
    virtual void EditTable(int kind) = 0;
    virtual void RefreshForms(int kind) = 0;
    // The Properties dialog on the kind's display properties; onChange repaints the window after every
    // change and after a cancel that undid changes.
    virtual void ShowProperties(int kind, std::function<void()> onChange) = 0;
    virtual void UpdateSubscriptions() = 0;
};
