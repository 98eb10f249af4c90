/*
 * Shows the trades of a TTradeManager in a string grid and builds a list page from the same items.
 * The constructor hooks the grid's per-cell colouring and reads the three colours from the
 * properties. It then fills the grid and lays it out, and only after that sets Ready and sizes the
 * form once. FillGrid and ListPage both sort the manager's items by SortKey before reading them,
 * so grid row i + 1 and page row i both show Items[i]; CellColors depends on that order. The sort
 * key is written to the settings file when the form is destroyed and travels in the layout record
 * through StreamLayout.
 */
#include "trading/TradesForm.h"

#include "connection/MsgCodes.h"
#include "platform/Codepage.h"
#include "platform/CurrencyText.h"
#include "platform/Helpers.h"
#include "platform/IniFile.h"
#include "trading/TradeManager.h"
#include "trading/TradingEnv.h"
#include "trading/TradingHost.h"

namespace {

// Header text slots, one per manager column; FillGrid reads entries 0 to LastCol.
constexpr int HeaderSlots[TTradeManager::Columns] = {318, 302, 304, 303, 322, 323, 324, 325, 328, 330, 331, 332, 333, 334};

// The page leaves out the grid's "ID №" column; its header and data widths differ in two places.
struct TTradePageColumn
{
    int Slot;
    const char* HeaderWidth;
    const char* DataWidth;
};
// Thirteen columns, in the same order as the thirteen values ListPage pushes for each row: symbol,
// side, lots, commission, swap, open price, close price, profit or loss, open order, open time,
// close order, close time, reason.
const TTradePageColumn PageColumns[] = {
    {302, "10.17%", "10.17%"}, {304, "5.29%", "5.29%"}, {303, "8.65%", "8.65%"},   {322, "6.21%", "6.21%"},
    {323, "5.70%", "5.7%"},    {324, "6.21%", "6.21%"}, {325, "6.21%", "6.21%"},   {328, "6%", "6%"},
    {330, "8.95%", "8.95%"},   {331, "10.78%", "10.78%"}, {332, "8.95%", "8.95%"}, {333, "10.78%", "10.78%"},
    {334, "6.1%", "6.10%"}};

} // namespace

TTradesForm::TTradesForm(unsigned char kind, TTradeManager* trades, TLanManager* lang, TTradingHost* host,
                         QWidget* parent)
    : TListGridForm(kind, TTradeManager::Columns - 1, 0, lang, host, parent), FTrades(trades)
{
    setObjectName(QStringLiteral("TradesForm"));
    // The grid asks the form for the colours of each cell it paints.
    Grid()->CellColors = [this](int col, int row) { return CellColors(col, row); };
    BackColor = Props().Colors[0];
    ProfitColor = Props().Colors[1];
    LossColor = Props().Colors[2];
    FillGrid(0);
    InitLayout();
    // Ready is set only once the grid is filled and laid out, so the FormResize that follows works
    // on a complete grid.
    Ready = true;
    FormResize();
}

TTradesForm::~TTradesForm()
{
    // Without a host or a settings path the sort key is not saved.
    if (FHost && !FHost->SettingsPath().isEmpty()) {
        TIniFile ini(FHost->SettingsPath());
        ini.WriteInteger("TradeSort", "SortBy", SortKey);
    }
}

unsigned char TTradesForm::RefreshCode() const
{
    return MsgTrades;
}

int TTradesForm::SortKeyOf(int column) const
{
    return TTradeManager::SortKeyOf(column);
}

int TTradesForm::DataCount() const
{
    // LastIndex is the index of the last item, so -1 gives an empty list.
    return FTrades ? FTrades->LastIndex + 1 : 0;
}

void TTradesForm::MeasureColumns(const QFont& font, int* widths)
{
    if (FTrades)
        FTrades->MeasureColumns(font, widths);
    // Headers are widened even without a manager, so their texts are not cut off.
    WidenToHeaders(font, widths);
}

int TTradesForm::MeasureRowHeight(const QFont& font)
{
    // 16 is the height used when the manager leaves the value unchanged.
    int height = 16;
    if (FTrades)
        FTrades->MeasureRowHeight(font, height);
    return height;
}

void TTradesForm::FillGrid(int)
{
    setWindowTitle(Txt(344));
    ShowCommonTexts();
    TStringGrid* grid = Grid();
    grid->SetColCount(LastCol + 1);
    for (int c = 0; c <= LastCol; ++c)
        grid->SetCell(c, 0, Txt(HeaderSlots[c]));
    const int last = FTrades ? FTrades->LastIndex : -1;
    // One header row plus at least one data row; for example, LastIndex 4 gives 6 rows, and an
    // empty list gives 2 with a blank data row.
    grid->SetRowCount(std::max(last + 2, 2));
    if (last < 0) {
        for (int c = 0; c <= LastCol; ++c)
            grid->SetCell(c, 1, QString());
        return;
    }
    // The sort comes first so the rows follow the clicked column.
    FTrades->Sort(SortKey);
    for (int i = 0; i <= last; ++i) {
        // Each row is a message whose strings are read one per column, in column order.
        TIPString row = FTrades->GetGridRow(i);
        for (int c = 0; c <= LastCol; ++c)
            grid->SetCell(c, i + 1, AnsiToQt(row.ReadString()));
    }
}

TCellColors TTradesForm::CellColors(int, int row) const
{
    // The font colour starts as the loss colour; only a ProfitLoss above zero switches it, so a
    // zero result paints as a loss.
    TCellColors c {ColorToQt(BackColor), ColorToQt(LossColor)};
    const int last = FTrades ? FTrades->LastIndex : -1;
    // Rows past the last item, such as the blank row of an empty list, keep the defaults; with no
    // manager last is -1, so FTrades is not touched for row 1.
    if (row - 1 > last)
        return c;
    if (FTrades->Items[row - 1].ProfitLoss > 0)
        c.Font = ColorToQt(ProfitColor);
    return c;
}

void TTradesForm::StreamLayout(unsigned char mode, TIPString& msg, int version)
{
    TListGridForm::StreamLayout(mode, msg, version);
    // Mode 0 writes the key and mode 1 reads it. Only records above version 841 carry it, and the
    // grid is refilled so it shows the new order.
    if (mode == 0) {
        msg.AddInt(SortKey);
    } else if (mode == 1 && version > 841) {
        SortKey = static_cast<unsigned char>(msg.ReadInt());
        FillGrid(0);
    }
}

void TTradesForm::ApplyProperties()
{
    BackColor = Props().Colors[0];
    ProfitColor = Props().Colors[1];
    LossColor = Props().Colors[2];
    // The colours are taken before the base class applies the rest of the properties.
    TListGridForm::ApplyProperties();
}

TListPage TTradesForm::ListPage()
{
    TListPage page;
    // Without a language table the title stays empty.
    page.Title = FLang ? QtToAnsi(Txt(344)) : AnsiString();
    for (const TTradePageColumn& c : PageColumns)
        page.Columns.push_back({QtToAnsi(Txt(c.Slot)), c.HeaderWidth, c.DataWidth});
    if (!FTrades)
        return page;
    // The grid's order; the page names the size class for every market, futures too.
    FTrades->Sort(SortKey);
    // The display hour offset is passed to every time written to the page.
    const int offset = FTrades->Env().HourOffset();
    for (int i = 0; i <= FTrades->LastIndex; ++i) {
        const TTradeManager::TTradeBuf& t = FTrades->Items[i];
        // Lots are followed by the text of their lot kind; money values get two decimals, and
        // prices get the item's own Digits.
        page.Rows.push_back({t.Symbol, FTrades->SideText(t.Side),
                             AnsiString::number(t.Lots) + " " + FTrades->LotKindText(t.Standard),
                             CurrToFixed(t.Commission, 2), CurrToFixed(t.Swap, 2), CurrToFixed(t.OpenPrice, t.Digits),
                             CurrToFixed(t.ClosePrice, t.Digits), CurrToFixed(t.ProfitLoss, 2),
                             AnsiString::number(t.OpenOrder), TimeToText(2, t.OpenTime, offset),
                             AnsiString::number(t.CloseOrder), TimeToText(2, t.CloseTime, offset),
                             FTrades->ReasonText(t.Reason)});
    }
    return page;
}
