#include "mainwindow/StationQuoteTables.h"

#include "mainwindow/DataRouter.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/QuoteStation.h"
#include "market/QuoteForm.h"
#include "market/QuoteManager.h"
#include "market/SymbTable.h"

bool TStationQuoteTableHost::HasService(int flag) const
{
    return FStation->HasService(flag);
}

QString TStationQuoteTableHost::Text(int slot, const char* english) const
{
    return FStation->Text(slot, english);
}

void TStationQuoteTableHost::GraphRequest(int tag)
{
    FStation->GraphRequestClick(tag);
}

void TStationQuoteTableHost::SetupOrder(int, unsigned char market, const AnsiString& name, unsigned char)
{
    // The order window is opened by kind; it sets itself up for the symbol once it exists.
    FStation->AddSysLog("Order for " + name + " (market " + AnsiString::number(market) + ")");
    FStation->OpenForm(wkSetOrder, true);
}

void TStationQuoteTableHost::SetupAlarm(unsigned char market, const AnsiString& name)
{
    FStation->AddSysLog("Alarm for " + name + " (market " + AnsiString::number(market) + ")");
    FStation->OpenForm(wkAlarms, true);
}

void TStationQuoteTableHost::OpenOptionTable(const AnsiString& name)
{
    FStation->Data().OpenOptionTable(name, false);
}

void TStationQuoteTableHost::EditTable(int kind)
{
    if (FStation->EditQuoteTable)
        FStation->EditQuoteTable(kind);
}

void TStationQuoteTableHost::RefreshForms(int kind)
{
    FStation->RefreshForms(kind);
}

void TStationQuoteTableHost::UpdateSubscriptions()
{
    FStation->Data().UpdateSubscriptions();
}

void RegisterQuoteTables(TQuoteStation& station, TFormRegistry& forms)
{
    auto host = std::make_shared<TStationQuoteTableHost>(&station);
    for (int kind = wkQuoteTable; kind <= wkQuoteTableLast; ++kind)
        forms.SetCreator(kind, [&station, host](int k) -> TChildForm* {
            TSymbTableList* tables = station.SymbTables;
            TSymbTable* table = tables ? tables->Table(k - wkQuoteTable) : nullptr;
            if (!table || !QuoteManager)
                return nullptr;
            return new TQuoteForm(static_cast<unsigned char>(k), QuoteManager, table,
                                  &tables->Props(k - wkQuoteTable), host.get());
        });
    station.QuoteTableList = [&station] {
        std::vector<TQuoteStation::TTableMenuEntry> entries;
        if (TSymbTableList* tables = station.SymbTables)
            for (int i = 0; i <= tables->LastIndex(); ++i)
                entries.push_back({tables->Table(i)->Name, tables->Table(i)->MarketsOfRows()});
        return entries;
    };
}
