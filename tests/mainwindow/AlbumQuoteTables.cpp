// The album's rows of the quote tables (one per market, with marked rows), the table editor and the table
// manager.
#include "mainwindow/Album.h"

#include "forms/PropForm.h"
#include "forms/WindowKind.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationQuoteTables.h"
#include "market/QuoteForm.h"
#include "market/QuoteManager.h"
#include "market/SymbTable.h"
#include "market/SymbTableEditForm.h"
#include "market/SymbolTreeForm.h"

#include <QAction>
#include <QDockWidget>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QTreeWidget>
#include <QTest>

namespace {

// A table of every symbol of the market, with its first two rows marked as a quote batch leaves them.
// The window is made at least `width` wide, as a user widens a table of wide columns.
QWidget* OpenMarketTable(TAlbumContext& c, unsigned char market, const char* name, std::vector<const char*> columns,
                         int width = 560)
{
    // Both the station's table list and the global QuoteManager are needed; without either the row
    // returns nullptr, and the album reports that the window could not be opened.
    TSymbTableList* tables = c.Station->SymbTables;
    if (!tables || !QuoteManager)
        return nullptr;
    // GetNames fills `names` with every symbol of `market`. An empty list ends the row below.
    std::vector<AnsiString> names;
    QuoteManager->GetNames(market, names);
    TSymbTable* table = tables->Add();
    if (!table || names.empty())
        return nullptr;
    // The three strings Apply reads. `rows` holds a count, then a market byte and a symbol per
    // row. `fields` holds a count, then one title per column.
    TIPString rows, fields, settings;
    rows.AddInt(static_cast<int>(names.size()) - 1);
    for (const AnsiString& symbol : names) {
        rows.AddByte(market);
        rows.AddString(symbol);
    }
    fields.AddInt(static_cast<int>(columns.size()) - 1);
    for (const char* title : columns)
        fields.AddString(title);
    // Settings in the order the font test reads them back from a table: name, change gradient on
    // (1), saturation, dynamic sort off (0).
    settings.AddString(name);
    settings.AddByte(1);
    settings.AddCurr(2000); // 0.2 %: the small moves of the test broker show their tint
    settings.AddByte(0);
    table->Apply(rows, fields, settings);
    // The table's window kind is wkQuoteTable plus its index in the list, and LastIndex is the
    // table just added. AlbumOpenForm opens that kind only where none is open yet, and returns its
    // frame.
    QWidget* frame = AlbumOpenForm(c, wkQuoteTable + tables->LastIndex());
    // The form is looked up apart from the frame, because UpdateSymbols is the form's and
    // AlbumOpenForm hands back only the frame.
    auto* form = dynamic_cast<TQuoteForm*>(c.Station->Forms().FirstForm(wkQuoteTable + tables->LastIndex()));
    if (!frame || !form)
        return nullptr;
    // A batch that quoted the first two symbols.
    TQuoteBatch marked;
    // At most two quotes: a market with a single symbol marks just that one. The vector is sized
    // before the loop, so the addresses passed to the batch do not move while it is filled.
    std::vector<TQuote> quotes(std::min<size_t>(names.size(), 2));
    for (size_t i = 0; i < quotes.size(); ++i) {
        quotes[i].Market = market;
        quotes[i].Symbol = names[i];
        // Each quote is filed under its market and the id QuoteManager gives the symbol. The
        // quotes themselves carry only market and symbol.
        marked.Add(market, QuoteManager->GetId(market, names[i]), &quotes[i]);
    }
    form->UpdateSymbols(marked);
    // Only widens. With width 680, a 600-pixel frame becomes 680, while a 720-pixel frame keeps
    // 720. The height stays.
    frame->resize(std::max(frame->width(), width), frame->height());
    return frame;
}

void CloseMarketTable(TAlbumContext& c, QWidget*)
{
    // Deletes the table at the list's last index. That is the newest table, so a row that opened
    // two tables calls this twice, newest first.
    DeleteQuoteTable(*c.Station, c.Station->SymbTables->LastIndex());
}

const std::vector<const char*> SpotColumns = {"Type", "Symbol", "Bid", "Ask", "High", "Low", "Change", "%Change", "Time"};
const std::vector<const char*> FuturesColumns = {"Symbol", "Last", "High", "Low", "Change", "%Change",
                                                 "Session", "Exchange", "Category"};

// The default width of 560 serves the two spot tables. The wider column sets below ask for 680,
// 700 and 800.
TAlbumRegistration CmpRow({"QuoteTable_CMP", [](TAlbumContext& c) { return OpenMarketTable(c, 0, "Composite", SpotColumns); },
                           CloseMarketTable});
TAlbumRegistration FxRow({"QuoteTable_FX", [](TAlbumContext& c) { return OpenMarketTable(c, 1, "Currencies", SpotColumns); },
                          CloseMarketTable});
TAlbumRegistration CfdRow({"QuoteTable_CFD",
                           [](TAlbumContext& c) {
                               return OpenMarketTable(c, 2, "Stocks",
                                                      {"Symbol", "Price", "High", "Low", "Change", "Description", "Time"},
                                                      680);
                           },
                           CloseMarketTable});
TAlbumRegistration FutRow({"QuoteTable_FUT",
                           [](TAlbumContext& c) { return OpenMarketTable(c, 3, "Futures", FuturesColumns, 800); },
                           CloseMarketTable});
TAlbumRegistration InfRow({"QuoteTable_INF",
                           [](TAlbumContext& c) {
                               return OpenMarketTable(c, 4, "Indices",
                                                      {"Symbol", "Last", "Bid", "Ask", "High", "Low", "Change",
                                                       "Exchange", "DateTime"},
                                                      700);
                           },
                           CloseMarketTable});

// The Properties dialog of a quote table, opened from the table's popup as a user opens it.
TAlbumRegistration TablePropertiesRow({"QuoteTable_Properties",
                                       [](TAlbumContext& c) -> QWidget* {
                                           // A fresh currency table of its own, which the close
                                           // below deletes again.
                                           if (!OpenMarketTable(c, 1, "Currencies", SpotColumns))
                                               return nullptr;
                                           const int kind = wkQuoteTable + c.Station->SymbTables->LastIndex();
                                           auto* form = dynamic_cast<TQuoteForm*>(c.Station->Forms().FirstForm(kind));
                                           if (!form)
                                               return nullptr;
                                           // The table's Properties command. Of the station's
                                           // visible property dialogs, only the one whose Kind is
                                           // this table's is taken, not one left by another
                                           // window.
                                           form->Properties2->trigger();
                                           for (TPropForm* dialog : c.Station->findChildren<TPropForm*>())
                                               if (dialog->isVisible() && dialog->Kind() == kind)
                                                   return dialog;
                                           // No visible dialog for this kind counts as a window
                                           // not opened.
                                           return nullptr;
                                       },
                                       [](TAlbumContext& c, QWidget* dialog) {
                                           // The dialog is closed before its table is deleted.
                                           dialog->close();
                                           CloseMarketTable(c, nullptr);
                                       }});

// Kept at file scope so the close can delete the editor that the open made.
TSymbTableEditForm* AlbumEditor = nullptr;

TAlbumRegistration EditorRow({"TableEditor",
                              [](TAlbumContext& c) -> QWidget* {
                                  if (!OpenMarketTable(c, 1, "Currencies", SpotColumns))
                                      return nullptr;
                                  // Built for the table list and the quote manager, as a child of
                                  // the station.
                                  AlbumEditor = new TSymbTableEditForm(QuoteManager, c.Station->SymbTables, c.Station);
                                  AlbumEditor->Mode = 1;
                                  // The same kind the table's window has: wkQuoteTable plus the
                                  // last index, narrowed to a byte.
                                  AlbumEditor->Kind = static_cast<unsigned char>(wkQuoteTable + c.Station->SymbTables->LastIndex());
                                  // Loads the table just added, so the editor shows the row's
                                  // currency symbols and spot columns.
                                  AlbumEditor->LoadTable(c.Station->SymbTables->Table(c.Station->SymbTables->LastIndex()));
                                  AlbumEditor->show();
                                  return AlbumEditor;
                              },
                              [](TAlbumContext& c, QWidget*) {
                                  // The editor is deleted and its pointer cleared before the table
                                  // it shows is removed.
                                  delete AlbumEditor;
                                  AlbumEditor = nullptr;
                                  CloseMarketTable(c, nullptr);
                              }});

TSymbTableManagerForm* AlbumManager = nullptr;

TAlbumRegistration ManagerRow({"TableManager",
                               [](TAlbumContext& c) -> QWidget* {
                                   // Two tables, so the manager's list has more than one entry. If
                                   // the first opens and the second does not, the row returns
                                   // nullptr.
                                   if (!OpenMarketTable(c, 1, "Currencies", SpotColumns) ||
                                       !OpenMarketTable(c, 3, "Futures", FuturesColumns))
                                       return nullptr;
                                   AlbumManager = new TSymbTableManagerForm(c.Station->SymbTables, nullptr, c.Station);
                                   AlbumManager->FillTableList();
                                   // The first table in the list is selected.
                                   AlbumManager->LBSymbTable->setCurrentRow(0);
                                   AlbumManager->show();
                                   return AlbumManager;
                               },
                               [](TAlbumContext& c, QWidget*) {
                                   delete AlbumManager;
                                   AlbumManager = nullptr;
                                   // Two deletions for the two tables: the futures table, last
                                   // added, goes first, then the currency table.
                                   CloseMarketTable(c, nullptr);
                                   CloseMarketTable(c, nullptr);
                               }});

// The tree with a currency and a futures group opened to their periods.
TAlbumRegistration TreeRow({"SymbolTree",
                            [](TAlbumContext& c) -> QWidget* {
                                // The command is found by its object name. Without it there is no
                                // tree to show.
                                QAction* command = c.Station->findChild<QAction*>("TBItem1");
                                if (!command)
                                    return nullptr;
                                // Enabled before the trigger, so the tree opens whatever state the
                                // command was left in.
                                command->setEnabled(true);
                                command->trigger();
                                auto* dock = c.Station->findChild<QDockWidget*>("SymbolTreeDock");
                                // The tree form is the dock's widget. A dock holding anything else
                                // gives nullptr, as does a missing dock.
                                auto* form = dock ? qobject_cast<TSymbolTreeForm*>(dock->widget()) : nullptr;
                                if (!form || form->TreeView1->topLevelItemCount() == 0)
                                    return nullptr;
                                // The second top-level item is opened, then its first child where
                                // it has one.
                                QTreeWidgetItem* fx = form->TreeView1->topLevelItem(1);
                                fx->setExpanded(true);
                                if (fx->childCount() > 0)
                                    fx->child(0)->setExpanded(true);
                                // Resized to a narrow, tall pane that shows the opened groups.
                                form->resize(220, 420);
                                return form;
                            },
                            [](TAlbumContext& c, QWidget*) {
                                // The dock is hidden, not closed, and the tree form stays inside
                                // it.
                                if (auto* dock = c.Station->findChild<QDockWidget*>("SymbolTreeDock"))
                                    dock->hide();
                            }});

} // namespace
