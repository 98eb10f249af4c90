#pragma once
// TOptionForm: the window of one option table. Kind 30 shows the server's chain of one underlying (message
// 96) and can ask for it again; kind 31 shows every option the terminal knows and refills on option
// quotes. A grid with the rows traded today in the active colour, a popup and a tool bar for refresh,
// order, alarm, the option calculator page, a preview or print of the table as a page, and Properties.
#include "forms/FormSeams.h"
#include "forms/GridForm.h"

#include <QUrl>

#include <memory>

class QAction;
class QMenu;
class TOptionHost;
class TOptionManager;
class TQuoteManager;

class TOptionForm : public TGridForm, public TOptionFormSeam
{
    Q_OBJECT

public:
    // Kind 30 with a reply (underlying empty) or an empty table and the requested root; kind 31 with the
    // quote manager's rows of every option.
    TOptionForm(unsigned char kind, TQuoteManager* quotes, TOptionHost* host, TIPString table,
                const AnsiString& underlying, QWidget* parent = nullptr);
    ~TOptionForm() override;

    // TOptionFormSeam
    AnsiString UnderlyingName() const override;
    // Texts and grid from the table; kind 31 reloads the table from the quote manager first.
    void FillGrid(int mode) override;
    // A reply for this window: the table read again, the grid filled and laid out afresh.
    void LoadTable(TIPString table) override;
    void RefreshContents() override { FillGrid(0); }

    TOptionManager* Table() const { return FTable.get(); }
    // Opens the popup for the row under the point (grid viewport coordinates); false off the rows.
    bool PopupAt(const QPoint& pos, bool exec = true);
    // The row the popup was opened on (-1 before).
    int PopupRow() const { return FPopupRow; }

    // The commands, each on a table row: the popup's on the row under the mouse, the tool bar's and the
    // double-click's on the grid's row.
    void Refresh1Click();
    void Order1Click(int index);
    void Alarm1Click(int index);
    void OptionCalculator1Click(int index);
    // Tag 1 previews the page, any other prints it.
    void Preview1Click(int tag);
    void Properties1Click();
    // The table as the page "Options.html" (windows-1251 bytes).
    AnsiString BuildHtml() const;

    QMenu* PopupMenu1;
    QAction *Refresh1, *OptionCalculator1, *Alarm1, *Order1, *Preview1, *Print1, *Properties1;
    QAction *TBItem1, *TBItem4, *TBItem3, *TBItem6, *TBItem7;

protected:
    void MeasureColumns(const QFont& font, int* widths) override;
    int MeasureRowHeight(const QFont& font) override;
    int DataCount() const override;
    void closeEvent(QCloseEvent* event) override;

private:
    QString Txt(int slot, const char* english) const;
    QString Header(int column) const;
    TCellColors CellColors(int col, int row) const;
    int GridIndex() const;
    void SetCaption(const QString& caption);

    TQuoteManager* FQuotes;
    TOptionHost* FHost;
    std::unique_ptr<TOptionManager> FTable;
    int FPopupRow = -1;
    // Opened without a size the user left a window of the kind at: the first rows size the window.
    bool FSizeFromRows = false;
    // The client size the kind kept before this window opened.
    QSize FKindSizeBefore;
    // The options of the grid's mark and of the open popup, followed through refills by name: the active
    // option table is loaded anew with every option quote, and its rows move under the user's choice.
    AnsiString FMarkedSymbol;
    AnsiString FPopupSymbol;
    // The row of an option now; -1 when the table no longer holds it (or for an empty name).
    int RowOf(const AnsiString& symbol) const;
};

// The option calculator's page of a symbol: http or https on the web host, "/opt/option.php" and the
// symbol percent-encoded as "symb". Invalid when the host is not a plain host name (with an optional
// port and an http or https scheme).
QUrl OptionCalculatorUrl(const AnsiString& webHost, const AnsiString& symbol);
