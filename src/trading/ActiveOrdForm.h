#pragma once
// TActiveOrdForm: the active orders window (kind 2). The upper grid lists the active orders (each leg of
// an OCO pair on its own row), the lower one the if-done orders waiting for their parent. From here the
// user refreshes the lists, cancels, replaces, attaches if-done orders and opens a chart.
#include "forms/GridForm.h"

class QAction;
class QMenu;
class QSplitter;
class QToolBar;
class TLanManager;
class TOrdManager;
class TTradingHost;
struct TOrder;

class TActiveOrdForm : public TGridForm
{
    Q_OBJECT

public:
    TActiveOrdForm(unsigned char kind, TOrdManager* orders, TLanManager* lang, TTradingHost* host,
                   QWidget* parent = nullptr);

    void FillGrid(int mode) override;
    void RefreshContents() override { FillGrid(0); }
    void RefreshOnShow() override { FillGrid(0); }
    void FillActiveGrid();
    void FillIfDoneGrid();
    // One grid of orders: rowOf gives the cells of record i; an empty list shows one empty row.
    void FillOrderGrid(TStringGrid* grid, int last, void (TOrdManager::*rowOf)(int, TIPString*));
    void ShowOrderTimes(int row);
    void LayoutPanes();
    void FormResize() override;
    void StreamLayout(unsigned char mode, TIPString& msg, int version) override;
    // Column widths less 16 pixels for a vertical scroll bar when the grid's rows do not fit.
    void FitScrollBar(const TStringGrid* grid, const int* in, int* out) const;

    void Refresh1Click();
    // Tag 0 the active grid's selected order, otherwise the if-done grid's.
    void CancelOrder1Click(int tag);
    // Source 0 the active grid, 1 the if-done grid, 2 the active grid for a new if-done order.
    void OpenOrderWindow(int source);
    void OpenIfDoneOcoWindow(int source);
    void Setifdone1Click();
    void SetIfdoneOCO1Click();
    void OpenGraphic1Click();
    // The kind's Properties dialog (both grids' menus); its changes apply at once.
    void Properties1Click();

    TStringGrid* SGActiveOrd() const { return Grid(); }
    TStringGrid* SGIfDoneOrd;
    QWidget* Panel2;
    QToolBar* TBToolbar2;
    QSplitter* Splitter1;
    // The upper tool bar: Refresh, Set if-done, Replace, Cancel, Set if-done OCO, Open Graphic.
    QAction* TBItem2;
    QAction* TBItem3;
    QAction* TBItem1;
    QAction* TBItem4;
    QAction* TBItem7;
    QAction* TBItem8;
    // The lower tool bar: Cancel, Replace.
    QAction* TBItem6;
    QAction* TBItem5;
    QMenu* PopupMenu1;
    QAction* Refresh1;
    QAction* Setifdone1;
    QAction* SetIfdoneOCO1;
    QAction* ReplaceOrder1;
    QAction* CancelOrder1;
    QAction* OpenGraphic1;
    QAction* Properties1;
    QMenu* PopupMenu2;
    QAction* Refresh2;
    QAction* ReplaceOrder2;
    QAction* CancelOrder2;
    QAction* Properties2;

    // The grid of the last mouse press: 0 active, 1 if-done.
    unsigned char FocusGrid = 0;
    std::array<TColor, 8> Colors {};

protected:
    void MeasureColumns(const QFont& font, int* widths) override;
    int MeasureRowHeight(const QFont& font) override;
    int DataCount() const override;
    std::vector<int> StatusWidths(int clientWidth) const override;
    void ApplyProperties() override;

private:
    QString Txt(int slot) const;
    static bool RowColorsOfTheFrame(TCellColors& c, int col, int row, int last, bool selected);
    TCellColors ActiveColors(int col, int row) const;
    TCellColors IfDoneColors(int col, int row) const;
    void UpdateCommands();
    // The order of a grid's selected row, or null beyond the list.
    const TOrder* SelectedOrder(int grid) const;
    bool BuildListed(int source, struct TListedOrder* listed) const;
    void GridMouseDown(int grid, Qt::MouseButton button, int index, QPoint global);
    void SplitterMoved();
    // The record each grid marks (0 active, 1 if-done), followed through refills by its id and leg: new
    // orders come in at the top and filled ones leave, so a row number soon holds another order.
    struct TMarked
    {
        int Id = -1;
        bool RightLeg = false;
    };
    std::array<TMarked, 2> FMarked;
    void RememberMarked(int grid);
    // The mark back on its record after a refill, or on no row once the server took the record away.
    void RestoreMarked(int grid, TMarked marked);

    TOrdManager* FOrders;
    TLanManager* FLang;
    TTradingHost* FHost;
    bool FLayingOut = false;
    // Pixels of each upper-grid column given up to a vertical scroll bar at the last resize.
    std::array<int, 30> FScrollBarTaken {};
};
