#pragma once
// TTradesForm: the settled trades window (kind 5). Lists the trades of TTradeManager in profit and loss
// colours, sorted by the column whose header was clicked, and writes them as "Trades.html".
#include "trading/ListGridForm.h"

class TTradeManager;

class TTradesForm : public TListGridForm
{
    Q_OBJECT

public:
    TTradesForm(unsigned char kind, TTradeManager* trades, TLanManager* lang, TTradingHost* host,
                QWidget* parent = nullptr);
    // The sort key goes to the settings file ("TradeSort", "SortBy").
    ~TTradesForm() override;

    void FillGrid(int mode) override;
    // The base record and the column widths, then the sort key (records after version 841 hold it).
    void StreamLayout(unsigned char mode, TIPString& msg, int version) override;
    TListPage ListPage() override;

    TColor BackColor = 0;
    TColor ProfitColor = 0;
    TColor LossColor = 0;

protected:
    QString PageFileName() const override { return QStringLiteral("Trades.html"); }
    unsigned char RefreshCode() const override;
    int SortKeyOf(int column) const override;
    void MeasureColumns(const QFont& font, int* widths) override;
    int MeasureRowHeight(const QFont& font) override;
    int DataCount() const override;
    void ApplyProperties() override;

private:
    TCellColors CellColors(int col, int row) const;
    TTradeManager* FTrades;
};
