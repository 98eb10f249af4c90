#pragma once
// The main window as the quote table windows see it, and the factory rows of kinds 9..23.
#include "market/QuoteTableHost.h"

class TFormRegistry;
class TQuoteStation;

class TStationQuoteTableHost : public TQuoteTableHost
{
public:
    explicit TStationQuoteTableHost(TQuoteStation* station) : FStation(station) {}

    bool HasService(int flag) const override;
    QString Text(int slot, const char* english) const override;
    void GraphRequest(int tag) override;
    void SetupOrder(int mode, unsigned char market, const AnsiString& name, unsigned char side) override;
    void SetupAlarm(unsigned char market, const AnsiString& name) override;
    void OpenOptionTable(const AnsiString& name) override;
    void EditTable(int kind) override;
    void RefreshForms(int kind) override;
    void UpdateSubscriptions() override;
    void ShowProperties(int kind, std::function<void()> onChange) override;

private:
    TQuoteStation* FStation;
};

// The quote table windows: one creator per table kind, the table list behind the menus and the quote road,
// the table editor and the table manager.
void RegisterQuoteTables(TQuoteStation& station, TFormRegistry& forms);
// Deletes table index with its window; the windows of the later tables take their tables' new kinds.
void DeleteQuoteTable(TQuoteStation& station, int index);
