/*
 * Shows the account operations of a TAccountOpManager in a grid under one header row, and writes
 * the same rows to a list page. Cell texts come from the manager's GetGridRow strings and headers
 * from language slots. Row colours depend on each item's Sum; the three colours are read from the
 * form's properties at construction and again in ApplyProperties.
 */
#include "trading/AccountOpForm.h"

#include "connection/MsgCodes.h"
#include "platform/Codepage.h"
#include "trading/AccountOpManager.h"

namespace {

constexpr int HeaderSlots[TAccountOpManager::Columns] = {398, 399, 400, 401, 402};

} // namespace

TAccountOpForm::TAccountOpForm(unsigned char kind, TAccountOpManager* ops, TLanManager* lang, TTradingHost* host,
                               QWidget* parent)
    : TListGridForm(kind, TAccountOpManager::Columns - 1, 0, lang, host, parent), FOps(ops)
{
    setObjectName(QStringLiteral("AccountOpForm"));
    // The grid asks the form for each cell's colours through this lambda, which holds this.
    Grid()->CellColors = [this](int col, int row) { return CellColors(col, row); };
    BackColor = Props().Colors[0];
    DepositColor = Props().Colors[1];
    WithdrawColor = Props().Colors[2];
    FillGrid(0);
    InitLayout();
    Ready = true;
    FormResize();
}

unsigned char TAccountOpForm::RefreshCode() const
{
    return MsgAccountOps;
}

int TAccountOpForm::DataCount() const
{
    // LastIndex is the last valid item and -1 for an empty journal, which gives a count of 0.
    return FOps ? FOps->LastIndex + 1 : 0;
}

void TAccountOpForm::MeasureColumns(const QFont& font, int* widths)
{
    if (FOps)
        FOps->MeasureColumns(font, widths);
    WidenToHeaders(font, widths);
}

int TAccountOpForm::MeasureRowHeight(const QFont& font)
{
    int height = 16;
    if (FOps)
        FOps->MeasureRowHeight(font, height);
    return height;
}

void TAccountOpForm::FillGrid(int)
{
    setWindowTitle(Txt(396));
    ShowCommonTexts();
    TStringGrid* grid = Grid();
    grid->SetColCount(LastCol + 1);
    for (int c = 0; c <= LastCol; ++c)
        grid->SetCell(c, 0, Txt(HeaderSlots[c]));
    const int last = FOps ? FOps->LastIndex : -1;
    // One header row plus one row per operation, and never fewer than two: LastIndex 4 gives 6
    // rows, and an empty journal gives a header and one blank row, which is cleared below.
    grid->SetRowCount(std::max(last + 2, 2));
    if (last < 0)
        for (int c = 0; c <= LastCol; ++c)
            grid->SetCell(c, 1, QString());
    for (int i = 0; i <= last; ++i) {
        TIPString row = FOps->GetGridRow(i);
        for (int c = 0; c <= LastCol; ++c)
            grid->SetCell(c, i + 1, AnsiToQt(row.ReadString()));
    }
    FormResize();
}

TCellColors TAccountOpForm::CellColors(int, int row) const
{
    // Text starts in the withdraw colour, and only a positive Sum switches it to the deposit
    // colour, so a zero sum shows as a withdrawal.
    TCellColors c {ColorToQt(BackColor), ColorToQt(WithdrawColor)};
    if (FOps && row - 1 <= FOps->LastIndex && FOps->Items[row - 1].Sum > 0)
        c.Font = ColorToQt(DepositColor);
    return c;
}

void TAccountOpForm::ApplyProperties()
{
    BackColor = Props().Colors[0];
    DepositColor = Props().Colors[1];
    WithdrawColor = Props().Colors[2];
    TListGridForm::ApplyProperties();
}

TListPage TAccountOpForm::ListPage()
{
    TListPage page;
    page.AccountStyle = true;
    page.Title = QtToAnsi(Txt(396));
    for (int slot : HeaderSlots)
        page.Columns.push_back({QtToAnsi(Txt(slot)), "20%", "20%"});
    for (int i = 0; FOps && i <= FOps->LastIndex; ++i) {
        TIPString row = FOps->GetGridRow(i);
        std::vector<AnsiString> cells;
        for (int c = 0; c < TAccountOpManager::Columns; ++c)
            cells.push_back(row.ReadString());
        page.Rows.push_back(std::move(cells));
    }
    return page;
}
