#pragma once
// TAccountOpForm: the account operations window (kind 7). Lists the journal of TAccountOpManager newest
// first, money coming in and going out in their own colours, and writes it as "AccountOp.html".
#include "trading/ListGridForm.h"

class TAccountOpManager;

class TAccountOpForm : public TListGridForm
{
    Q_OBJECT

public:
    TAccountOpForm(unsigned char kind, TAccountOpManager* ops, TLanManager* lang, TTradingHost* host,
                   QWidget* parent = nullptr);

    void FillGrid(int mode) override;
    TListPage ListPage() override;

    TColor BackColor = 0;
    TColor DepositColor = 0;
    TColor WithdrawColor = 0;

protected:
    QString PageFileName() const override { return QStringLiteral("AccountOp.html"); }
    unsigned char RefreshCode() const override;
    int SortKeyOf(int) const override { return -1; }
    void MeasureColumns(const QFont& font, int* widths) override;
    int MeasureRowHeight(const QFont& font) override;
    int DataCount() const override;
    void ApplyProperties() override;

private:
    TCellColors CellColors(int col, int row) const;
    TAccountOpManager* FOps;
};
