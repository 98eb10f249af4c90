#pragma once
// TOrdStatForm: the order statistic window (kind 3). Lists the orders that reached a final state in the
// colours of that state, sorted by the column whose header was clicked; the status bar shows the times and
// the server's comment of the selected order; the list is written as "OrdStat.html".
#include "trading/ListGridForm.h"

class TOrdManager;

class TOrdStatForm : public TListGridForm
{
    Q_OBJECT

public:
    TOrdStatForm(unsigned char kind, TOrdManager* orders, TLanManager* lang, TTradingHost* host,
                 QWidget* parent = nullptr);

    void FillGrid(int mode) override;
    // The three status panels for a grid row: activation or refusal time, execution or deletion time, comment.
    void ShowOrderInfo(int row);
    TListPage ListPage() override;

    TColor BackColor = 0;
    TColor ExecutedColor = 0;
    TColor DeletedColor = 0;
    TColor RefusedColor = 0;

protected:
    QString PageFileName() const override { return QStringLiteral("OrdStat.html"); }
    unsigned char RefreshCode() const override;
    int SortKeyOf(int column) const override;
    void MeasureColumns(const QFont& font, int* widths) override;
    int MeasureRowHeight(const QFont& font) override;
    int DataCount() const override;
    std::vector<int> StatusWidths(int clientWidth) const override;
    void ApplyProperties() override;

private:
    TCellColors CellColors(int col, int row) const;
    void LoadColors();
    TOrdManager* FOrders;
};
