/*
 * Presents the main window to the quote table windows, and wires their creators, the table editor,
 * the table manager and the symbol tree dock. Each kind from wkQuoteTable to wkQuoteTableLast maps
 * to table index kind - wkQuoteTable in station.SymbTables. The creators, the editor and
 * DeleteQuoteTable all keep this offset, and DeleteQuoteTable moves the windows of later tables
 * down one kind. The editor and the dock are made on first use and shared among the lambdas as a
 * shared_ptr to a pointer. When ShowDialogHook is set, it replaces exec.
 */
#include "connection/Session.h"
#include "mainwindow/StationQuoteTables.h"

#include "forms/PropForm.h"

#include "mainwindow/DataRouter.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationAlarms.h"
#include "mainwindow/StationTradingHost.h"
#include "market/QuoteForm.h"
#include "market/QuoteManager.h"
#include "market/SymbTable.h"
#include "market/SymbTableEditForm.h"
#include "market/SymbolTreeForm.h"
#include "platform/Codepage.h"

#include <QDockWidget>
#include <QMessageBox>

bool TStationQuoteTableHost::HasService(int flag) const
{
    return FStation->Session().HasService(flag);
}

QString TStationQuoteTableHost::Text(int slot, const char* english) const
{
    return FStation->Text(slot, english);
}

void TStationQuoteTableHost::GraphRequest(int tag)
{
    FStation->GraphRequestClick(tag);
}

void TStationQuoteTableHost::SetupOrder(int mode, unsigned char market, const AnsiString& name, unsigned char side)
{
    OpenOrderTicket(*FStation, static_cast<unsigned char>(mode), market, name, side, 0);
}

void TStationQuoteTableHost::SetupAlarm(unsigned char market, const AnsiString& name)
{
    OpenAlarmEditor(*FStation, 0, 0, market, name);
}

void TStationQuoteTableHost::OpenOptionTable(const AnsiString& name)
{
    FStation->Data().OpenOptionTable(name, false);
}

void TStationQuoteTableHost::EditTable(int kind)
{
    // Does nothing until RegisterQuoteTables has set EditQuoteTable.
    if (FStation->EditQuoteTable)
        FStation->EditQuoteTable(kind);
}

void TStationQuoteTableHost::ShowProperties(int kind, std::function<void()> onChange)
{
    TPropForm::OpenFor(FStation, kind, std::move(onChange));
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
    // One creator per kind. For example, kind wkQuoteTable + 2 opens table index 2.
    for (int kind = wkQuoteTable; kind <= wkQuoteTableLast; ++kind)
        forms.SetCreator(kind, [&station, host](int k) -> TChildForm* {
            TSymbTableList* tables = station.SymbTables;
            TSymbTable* table = tables ? tables->Table(k - wkQuoteTable) : nullptr;
            // A kind with no table, or a missing quote manager, makes no window.
            if (!table || !QuoteManager)
                return nullptr;
            return new TQuoteForm(static_cast<unsigned char>(k), QuoteManager, table,
                                  &tables->Props(k - wkQuoteTable), host.get());
        });
    // The editor and the manager live as long as the main window; made on first use.
    auto editor = std::make_shared<TSymbTableEditForm*>(nullptr);
    // Returns the same editor on every call. It is created with the station as parent, so it lives
    // as long as the main window.
    auto makeEditor = [&station, editor] {
        if (!*editor) {
            *editor = new TSymbTableEditForm(QuoteManager, station.SymbTables, &station);
            (*editor)->ShowError = [&station](int, const QString& text) {
                station.MessageBox(text, station.Text(90, "Error"), QMessageBox::Warning, QMessageBox::Ok);
            };
            (*editor)->RefreshForms = [&station](int kind) {
                station.RefreshForms(kind);
                station.RebuildTableMenus();
            };
        }
        return *editor;
    };
    station.EditQuoteTable = [&station, makeEditor](int kind) {
        TSymbTableEditForm* form = makeEditor();
        form->Mode = 1;
        form->Kind = static_cast<unsigned char>(kind);
        // The table is null when the list is missing or has nothing at that index. The editor gets
        // mode 1 and the kind before it loads.
        form->LoadTable(station.SymbTables ? station.SymbTables->Table(kind - wkQuoteTable) : nullptr);
        if (station.ShowDialogHook)
            station.ShowDialogHook(form);
        else
            form->exec();
    };
    station.SetCommandHandler("TableManagerOpen", [&station, makeEditor](int) {
        // The manager is rebuilt on every run as a stack dialog, while the editor it uses is
        // shared.
        TSymbTableManagerForm manager(station.SymbTables, makeEditor(), &station);
        if (station.ShowDialogHook)
            manager.ShowEditor = [&station](TSymbTableEditForm* form) { station.ShowDialogHook(form); };
        manager.Confirm = [&station](const AnsiString& name) {
            const QString text = station.Text(116, "Do you really want to delete symbol table ") + AnsiToQt(name) + "?";
            return station.MessageBox(text, station.Text(84, "Verify"), QMessageBox::Question,
                                      QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
        };
        manager.Inform = [&station](const QString& text) {
            station.MessageBox(text, station.Text(984, "Create error"), QMessageBox::Information, QMessageBox::Ok);
        };
        manager.OpenForm = [&station](int kind) { station.OpenForm(kind, true); };
        manager.DeleteTable = [&station](int index) { DeleteQuoteTable(station, index); };
        manager.UpdateSubscriptions = [&station] { station.Data().UpdateSubscriptions(); };
        manager.FillTableList();
        if (station.ShowDialogHook)
            station.ShowDialogHook(&manager);
        else
            manager.exec();
        // The menus are rebuilt after the manager closes, whatever was done in it.
        station.RebuildTableMenus();
    });
    // The symbol tree docks at the left; each opening lists the tables of that moment.
    auto tree = std::make_shared<QDockWidget*>(nullptr);
    auto showTree = [&station, host, tree](int) {
        // The dock is made once, with the station as parent, and docked at the left.
        if (!*tree) {
            auto* dock = new QDockWidget(station.Text(775, "Symbol tree"), &station);
            dock->setObjectName("SymbolTreeDock");
            auto* form = new TSymbolTreeForm(QuoteManager, host.get(), station.SettingsPath(), dock);
            form->OpenChart = [&station](unsigned char market, const QByteArray& symbol, unsigned char period) {
                station.OpenChart(market, symbol, period, TIPString());
            };
            dock->setWidget(form);
            station.addDockWidget(Qt::LeftDockWidgetArea, dock);
            *tree = dock;
        }
        // Each opening clears the tree and builds it again, so tables added since the last opening
        // appear.
        if (auto* form = qobject_cast<TSymbolTreeForm*>((*tree)->widget())) {
            form->Invalidate();
            form->Build();
        }
        (*tree)->show();
        (*tree)->raise();
    };
    // Both commands show the same tree.
    station.SetCommandHandler("TBItem1", showTree);
    station.SetCommandHandler("TBItem3", showTree);
    station.QuoteTableList = [&station] {
        std::vector<TQuoteStation::TTableMenuEntry> entries;
        // Lists every index from 0 to LastIndex. With no table list, the result is empty.
        if (TSymbTableList* tables = station.SymbTables)
            for (int i = 0; i <= tables->LastIndex(); ++i)
                entries.push_back({tables->Table(i)->Name, tables->Table(i)->MarketsOfRows()});
        return entries;
    };
}

void DeleteQuoteTable(TQuoteStation& station, int index)
{
    TSymbTableList* tables = station.SymbTables;
    // Does nothing if there is no list or no table at that index.
    if (!tables || !tables->Table(index))
        return;
    const int kind = wkQuoteTable + index;
    // The windows of the deleted table are closed before it is removed, so none is left pointing
    // at a freed table.
    for (TChildForm* form : station.Forms().Forms(kind))
        station.CloseChildForm(form);
    // For example, after removing index 2, the window of kind wkQuoteTable + 3 is rebound as kind
    // wkQuoteTable + 2 to the table now at index 2. Windows that are not quote forms are skipped.
    tables->Remove(index);
    // Every later window keeps its own table under the table's new kind, so quotes keep reaching it.
    for (int k = kind + 1; k <= wkQuoteTableLast; ++k)
        for (TChildForm* form : station.Forms().Forms(k))
            if (auto* quotes = dynamic_cast<TQuoteForm*>(form))
                quotes->Rebind(static_cast<unsigned char>(k - 1), tables->Table(k - 1 - wkQuoteTable),
                               &tables->Props(k - 1 - wkQuoteTable));
    // Subscriptions and menus are recomputed because the table set has changed.
    station.Data().UpdateSubscriptions();
    station.RebuildTableMenus();
}
