/*
 * Shows the order statistic, the final states in TOrdManager's StatOrders, as an eleven-column
 * grid with a three-panel status bar, and exports its first nine columns as a list page. FillGrid
 * re-sorts the statistic by the form's SortKey and copies each GetStatRow result into grid row i +
 * 1, below the header row. Clicking a row or moving the current cell makes ShowOrderInfo put that
 * order's times and comment in the panels. Colours come from the kind's properties, loaded at
 * construction and again by ApplyProperties.
 */
#include "trading/OrdStatForm.h"

#include "connection/MsgCodes.h"
#include "platform/Codepage.h"
#include "platform/CurrencyText.h"
#include "platform/Helpers.h"
#include "trading/OrdManager.h"
#include "trading/TradingEnv.h"


namespace {

// This matches the eleven cells that GetStatRow writes per order.
constexpr int Columns = 11;
constexpr int HeaderSlots[Columns] = {317, 300, 301, 302, 303, 304, 305, 306, 307, 320, 319};
// Lots, price and execution price do not sort.
constexpr bool Sortable[Columns] = {true, true, true, true, false, true, false, true, false, true, true};
// The page: the grid's first nine columns.
constexpr int PageSlots[] = {317, 300, 301, 302, 303, 304, 305, 306, 307};

// The times of the active orders window's status bar: the same order reads the same in both windows.
QString OrderTime(TDateTime t)
{
    return AnsiToQt(TimeToText(2, t, DefaultTradingEnv().HourOffset()));
}

} // namespace

TOrdStatForm::TOrdStatForm(unsigned char kind, TOrdManager* orders, TLanManager* lang, TTradingHost* host,
                           QWidget* parent)
    : TListGridForm(kind, Columns - 1, 3, lang, host, parent), FOrders(orders)
{
    setObjectName(QStringLiteral("OrdStatForm"));
    // LoadColors runs before the first FillGrid, and CellColors reads the colour fields it sets.
    Grid()->CellColors = [this](int col, int row) { return CellColors(col, row); };
    Grid()->OnMouseUp = [this] { ShowOrderInfo(Grid()->Row()); };
    connect(Grid(), &QTableWidget::currentCellChanged, this, [this](int row) { ShowOrderInfo(row + 1); });
    LoadColors();
    FillGrid(0);
    InitLayout();
    Ready = true;
    FormResize();
}

void TOrdStatForm::LoadColors()
{
    BackColor = Props().Colors[0];
    ExecutedColor = Props().Colors[1];
    DeletedColor = Props().Colors[2];
    RefusedColor = Props().Colors[3];
}

unsigned char TOrdStatForm::RefreshCode() const
{
    return MsgOrderStatistic;
}

// A sortable column gives the ascending key 2 * column, which SortStatistic reads back as column =
// key / 2. For example, column 3 gives 6. Other columns give -1.
int TOrdStatForm::SortKeyOf(int column) const
{
    return column >= 0 && column < Columns && Sortable[column] ? 2 * column : -1;
}

int TOrdStatForm::DataCount() const
{
    return FOrders ? FOrders->StatLast + 1 : 0;
}

void TOrdStatForm::MeasureColumns(const QFont& font, int* widths)
{
    // Columns 0..9 are measured; the position number keeps its width.
    if (FOrders)
        FOrders->GetColumnWidths(font, widths);
    // GetColumnWidths fills only columns 0..9, so the position column takes the parent column's
    // width unless it already has one.
    if (widths[10] <= 0)
        widths[10] = widths[9];
    WidenToHeaders(font, widths);
}

int TOrdStatForm::MeasureRowHeight(const QFont& font)
{
    int height = 16;
    if (FOrders)
        FOrders->GetRowHeight(font, &height);
    return height;
}

// Makes three equal panels and gives the remainder to the last: 100 pixels give 33, 33 and 34.
std::vector<int> TOrdStatForm::StatusWidths(int clientWidth) const
{
    const int third = clientWidth / 3;
    return {third, third, clientWidth - 2 * third};
}

void TOrdStatForm::FillGrid(int)
{
    setWindowTitle(Txt(316));
    ShowCommonTexts();
    TStringGrid* grid = Grid();
    grid->SetColCount(Columns);
    for (int c = 0; c < Columns; ++c)
        grid->SetCell(c, 0, Txt(HeaderSlots[c]));
    const int last = FOrders ? FOrders->StatLast : -1;
    // At least one data row remains, blanked when the statistic is empty.
    grid->SetRowCount(std::max(last + 2, 2));
    if (last < 0) {
        for (int c = 0; c < Columns; ++c)
            grid->SetCell(c, 1, QString());
    } else {
        // The statistic is sorted on every fill, because each order message re-sorts the array by
        // id.
        FOrders->SortStatistic(SortKey);
        TIPString row;
        for (int i = 0; i <= last; ++i) {
            // GetStatRow clears row and appends eleven strings, which the column loop reads back
            // in order.
            FOrders->GetStatRow(i, &row);
            for (int c = 0; c < Columns; ++c)
                grid->SetCell(c, i + 1, AnsiToQt(row.ReadString()));
        }
    }
    ShowOrderInfo(grid->Row());
}

void TOrdStatForm::ShowOrderInfo(int row)
{
    for (int i = 0; i < 3; ++i)
        SetStatusText(i, QString());
    // Row 1 is the first order. Row 0, rows past the statistic or a missing manager leave all
    // three panels blank.
    if (!FOrders || row < 1 || row - 1 > FOrders->StatLast)
        return;
    const TOrder& o = FOrders->StatOrders[row - 1];
    // Panel 0 shows when the order became active and panel 1 when it ended. A refused order shows
    // only its refusal time, and panel 2 always gets the comment.
    switch (o.Status) {
    case osActive:
    case osDeleting:
        SetStatusText(0, Txt(312) + OrderTime(o.ActiveTime));
        break;
    case osExecuted:
        SetStatusText(0, Txt(312) + OrderTime(o.ActiveTime));
        SetStatusText(1, Txt(314) + OrderTime(o.FinalTime));
        break;
    case osDeleted:
    case osSplitted:
        SetStatusText(0, Txt(312) + OrderTime(o.ActiveTime));
        SetStatusText(1, Txt(313) + OrderTime(o.FinalTime));
        break;
    case osRefused:
        SetStatusText(0, Txt(315) + OrderTime(o.FinalTime));
        break;
    default:
        break;
    }
    SetStatusText(2, AnsiToQt(o.Comment));
}

TCellColors TOrdStatForm::CellColors(int col, int row) const
{
    // The default font colour is RefusedColor, so every record that is not Executed, Deleted or
    // Splitted is drawn in it. Rows past the data keep these defaults.
    TCellColors c {ColorToQt(BackColor), ColorToQt(RefusedColor)};
    const int last = FOrders ? FOrders->StatLast : -1;
    if (row - 1 > last)
        return c;
    // The current row's id cell is drawn white on navy.
    if (col == 0 && row == Grid()->Row()) {
        c.Brush = ColorToQt(clNavy);
        c.Font = Qt::white;
        return c;
    }
    const unsigned char status = FOrders->StatOrders[row - 1].Status;
    if (status == osExecuted)
        c.Font = ColorToQt(ExecutedColor);
    else if (status == osDeleted || status == osSplitted)
        c.Font = ColorToQt(DeletedColor);
    return c;
}

void TOrdStatForm::ApplyProperties()
{
    // The colours are reloaded before the base class applies the rest.
    LoadColors();
    TListGridForm::ApplyProperties();
}

TListPage TOrdStatForm::ListPage()
{
    TListPage page;
    page.Title = QtToAnsi(Txt(316));
    for (int slot : PageSlots)
        page.Columns.push_back({QtToAnsi(Txt(slot)), slot == 307 ? "12%" : "11%", slot == 307 ? "12%" : "11%"});
    if (!FOrders)
        return page;
    // Sorted like the grid, so the page lists rows in the same order.
    FOrders->SortStatistic(SortKey);
    for (int i = 0; i <= FOrders->StatLast; ++i) {
        const TOrder& o = FOrders->StatOrders[i];
        AnsiString kind, type, side, status;
        FOrders->LotKindText(o.Standard, &kind);
        FOrders->TypeText(o.Type, &type);
        FOrders->SideText(o.Side, &side);
        FOrders->StatusText(o.Status, &status);
        // Unlike GetStatRow, the lot kind is filled for every market and prices always use the
        // order's digit count.
        page.Rows.push_back({AnsiString::number(o.Id), kind, type, o.Symbol, AnsiString::number(o.Lots), side,
                             o.Type == otMarket ? AnsiString() : CurrToFixed(o.Price, o.Digits), status,
                             o.Status == osExecuted ? CurrToFixed(o.ExecPrice, o.Digits) : AnsiString()});
    }
    return page;
}
