#pragma once
// TOpenPosForm: the open positions window (kind 4). Lists the positions with their live profit, shows the
// account figures in its status bar and offers, on the position under the mouse, an offset order, an
// offset OCO pair and a chart.
#include "forms/FormSeams.h"
#include "forms/GridForm.h"

class QAction;
class QMenu;
class QToolBar;
class TLanManager;
class TPosManager;
class TTradingHost;

class TOpenPosForm : public TGridForm, public TOpenPosFormSeam
{
    Q_OBJECT

public:
    TOpenPosForm(unsigned char kind, TPosManager* positions, TLanManager* lang, TTradingHost* host,
                 QWidget* parent = nullptr);

    void FillGrid(int mode) override;
    int SelectedPositionId() const override;
    void ShowTotals();
    void RefreshContents() override { FillGrid(0); }
    void RefreshOnShow() override { FillGrid(0); }
    // The five panels' labels and figures whole.
    int WholeTextsWidth() const override;

    // The actions act on the selected position, the one the grid marks. The list is re-sorted by every
    // message 48: the selection stays with its position, not with its row number.
    void SGMainDblClick();
    void SetOCOorder1Click();
    void Graph1Click();
    // The kind's Properties dialog; its changes apply at once.
    void Properties1Click();

    TColor BackColor = 0;
    TColor ProfitColor = 0;
    TColor LossColor = 0;
    QAction* TBItem1;
    QAction* TBItem2;
    QAction* TBItem3;
    QMenu* PopupMenu1;
    QAction* Properties1;

protected:
    void MeasureColumns(const QFont& font, int* widths) override;
    int MeasureRowHeight(const QFont& font) override;
    int DataCount() const override;
    std::vector<int> StatusWidths(int clientWidth) const override;
    void ApplyProperties() override;

private:
    // The selected position's index, -1 when no position is selected.
    int SelectedPositionIndex() const;
    void OpenTicket(bool oco);
    QString Txt(int slot) const;
    TCellColors CellColors(int col, int row) const;

    TPosManager* FPositions;
    TLanManager* FLang;
    TTradingHost* FHost;
    // The position the user selected, followed through the refills.
    int FSelectedId = -1;
};
