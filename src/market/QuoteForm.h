#pragma once
// TQuoteForm: the window of one quote table (kinds 9..23 show tables 0..14). A grid over the table whose
// rows updated by a quote batch are marked until the end of the one-second blink period, rows coloured by
// the direction of their change (optionally as a background gradient), a header click cycling the sort,
// column widths that fill the window, and a popup for the symbol under the mouse.
#include "forms/ChildForm.h"
#include "forms/FormSeams.h"
#include "platform/Color.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QStaticText>

#include <utility>
#include <vector>

class QMenu;
class QAction;
class QTableView;
class QTimer;
class TQuoteManager;
class TQuoteTableHost;
class TSymbTable;
struct TQuoteTableProps;
struct TWindowProps;

// Configuration files and the Properties dialog keep a quote table's look in its kind's record; the table's
// own copy, which the grid draws with and which moves with the table when tables are renumbered, follows
// it both ways: font, colours and grid lines.
void QuoteTableLookToKind(const TQuoteTableProps& table, TWindowProps& kind);
void QuoteTableLookFromKind(const TWindowProps& kind, TQuoteTableProps& table);

// The grid's model: one row per table row, one column per column of the table; colours by role.
class TQuoteTableModel : public QAbstractTableModel
{
public:
    TQuoteTableModel(TSymbTable* table, TQuoteTableProps* props, QObject* parent);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void Reset();
    void Rebind(TSymbTable* table, TQuoteTableProps* props);
    // Repaints the cells of rows first..last.
    void RowsChanged(int first, int last);
    // -1 falling, +1 rising, 0 unchanged; a pair quoted in dollars per unit (name beginning "USD") the
    // other way round.
    int ChangeSign(int row) const;
    // 0..255: how far the row's background goes towards its change colour.
    int GradientAmount(int row) const;
    // The text of a cell of the grid (row, grid column).
    QString CellText(int row, int column) const;
    // The colours a cell is drawn in (0x00BBGGRR).
    void CellColors(int row, int column, TColor& back, TColor& text) const;

    // What a cell showed when it was last drawn, with its text laid out: a text is shaped again only when it
    // changed, and a cell whose text and colours stay is not drawn again.
    struct TShownCell
    {
        QString Text;
        TColor Back = 0;
        TColor Fore = 0;
        bool Drawn = false;
        QFont Font;
        QStaticText Laid;
        int Width = 0;
    };
    TShownCell& Shown(int row, int column) const;
    // The cell's text or colours differ from what it showed.
    bool CellChanged(int row, int column) const;
    // Texts laid out since the counter was reset.
    mutable int TextsShaped = 0;

private:
    TSymbTable* FTable;
    TQuoteTableProps* FProps;
    mutable std::vector<TShownCell> FShown;
    mutable int FShownColumns = 0;
};

class TQuoteForm : public TChildForm, public TQuoteFormSeam
{
    Q_OBJECT

public:
    TQuoteForm(unsigned char kind, TQuoteManager* manager, TSymbTable* table, TQuoteTableProps* props,
               TQuoteTableHost* host, QWidget* parent = nullptr);
    ~TQuoteForm() override;

    TSymbTable* Table() const { return FTable; }
    QTableView* Grid() const { return SGMain; }
    TQuoteTableModel* Model() const { return FModel; }
    QTimer* BlinkTimer() const { return StopBlink; }
    class TPaintPacer* RepaintPacer() const { return FPacer; }
    QMenu* Popup() const { return PopupMenu1; }

    // TQuoteFormSeam
    void UpdateSymbols(const TQuoteBatch& batch) override;
    void UpdateSymbol(unsigned char market, const AnsiString& name) override;
    void WriteSubscription(TIPString& scratch) override;

    // Rect, column widths, Int sort column (from 841 on), Byte sort direction (from 8430123 on).
    void StreamLayout(unsigned char mode, TIPString& msg, int version) override;
    void RefreshContents() override;

    // The table moved to another index (an earlier table was deleted): the window takes the new kind and
    // keeps showing its own table.
    void Rebind(unsigned char kind, TSymbTable* table, TQuoteTableProps* props);
    // Sorts, clears the marks, refreshes every row and redraws.
    void FillGrid();
    // A click on the header of grid column c: the sort cycle.
    void HeaderClicked(int column);
    // Opens the popup for the grid row under the point (viewport coordinates); false off the rows.
    bool PopupAt(const QPoint& pos, bool exec = true);
    // The popup's row (the one right-clicked), -1 when none.
    int PopupRow() const { return FPopupRow; }
    void StopBlinkTimer();
    // The popup actions, on the popup's row.
    void GraphRequestClick(int period);
    void Alarm1Click();
    void SetOrder1Click();
    void OptionTable1Click();
    void RefreshFutures1Click();
    void Config1Click();
    // The Properties dialog on the kind's font, colours and grid lines; the window follows every change.
    void Properties2Click();
    // A double-click on a cell opens the order window for that row and column.
    void CellDoubleClicked(int row, int column);
    // Spreads the window's width over the columns, in proportion to their widths.
    void FitColumns();
    // The column of every quote table that gets the next leftover pixel.
    static int NextExtraColumn();

    QAction *Graph1, *Alarm1, *SetOrder1, *OptionTable1, *RefreshFutures1, *Config1, *Properties2;

private:
    void ApplyProps();
    // The columns at the widths their figures and titles need in the grid's font.
    void MeasureColumns();
    // Those widths alone, the least the fit gives each column.
    void MeasureNeededWidths();
    // After a change of font: the least widths measured again, the window widened to hold them.
    void FollowFont();
    // The form's width that shows every column at its least width, and its height that shows the header,
    // a whole row and the scroll bar under them.
    int NeededWidth() const;
    int NeededHeight() const;
    // Column widths and row height from the font; the client size when the kind has none yet.
    void InitLayout();
    void StartBlink();
    // Repaints the grid's rows first..last.
    void RepaintRows(int first, int last);
    // Repaints the cells of the quoted rows whose text or colours changed (at the pacer's time).
    void RepaintQuotedCells();
    void OpenOrder(int row, int gridColumn, bool doubleClick);
    // The row that shows the symbol; -1 when the table has none.
    int RowOfSymbol(unsigned char market, const AnsiString& symbol) const;

    TQuoteManager* FManager;
    TSymbTable* FTable;
    TQuoteTableProps* FProps;
    TQuoteTableHost* FHost;
    QTableView* SGMain;
    TQuoteTableModel* FModel;
    QTimer* StopBlink;
    // The rows quotes changed since the grid last showed them; their cells repaint at the screen's pace.
    std::vector<char> FQuotedRows;
    class TPaintPacer* FPacer;
    QMenu* PopupMenu1;
    QMenu* FGraphMenu;
    int FPopupRow = -1;
    bool FReady = false;
    // The widths every fit scales from: as measured, read from a layout or left by the user's drag. Scaled
    // from the last fit instead, a window laid out at another size and back (fitted at the size it had
    // before it took its saved one, or maximized and restored) lost a pixel here and there each time.
    std::vector<int> FBaseWidths;
    bool FFitting = false;
    // What each column's widest figure needs: scaled to the window, no column gets less (the grid scrolls).
    std::vector<int> FNeededWidths;
    // The columns measured last: the editor's change of them widens the window.
    std::vector<unsigned char> FMeasuredColumns;
};
