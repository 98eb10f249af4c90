/*
 * Builds and drives a window with two order grids in a vertical splitter: active orders above,
 * if-done orders below in a pane with its own tool bar. Tool bars and two popup menus call the
 * same handlers. FillGrid sets the texts in mode 0, refills both grids from TOrdManager, then
 * refreshes the status bar, command states and column sizes. FMarked follows each grid's selection
 * by order id and leg across refills. FocusGrid, set by the last press, picks whose commands and
 * highlight apply. FormResize scales the columns to the window, and LayoutPanes splits the height
 * by the host's share.
 */
#include "trading/ActiveOrdForm.h"

#include "platform/Codepage.h"
#include "platform/Helpers.h"
#include "texts/LanManager.h"
#include "trading/OrdManager.h"
#include "trading/OrderTicket.h"
#include "trading/SetOrdForm.h"
#include "trading/TradingEnv.h"
#include "trading/TradingHost.h"

#include <QAction>
#include <algorithm>
#include <QMenu>
#include <QMessageBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Header language slots indexed by column up to LastCol, so LastCol must not exceed 9; the middle
// eight are shared and the two grids differ only in their first and last captions.
constexpr int ActiveHeaders[10] = {317, 300, 301, 302, 303, 304, 305, 306, 307, 319};
constexpr int IfDoneHeaders[10] = {320, 300, 301, 302, 303, 304, 305, 306, 307, 317};

} // namespace

TActiveOrdForm::TActiveOrdForm(unsigned char kind, TOrdManager* orders, TLanManager* lang, TTradingHost* host,
                               QWidget* parent)
    : TGridForm(kind, 9, 3, parent), FOrders(orders), FLang(lang), FHost(host)
{
    setObjectName(QStringLiteral("ActiveOrdForm"));
    Grid()->setObjectName(QStringLiteral("SGActiveOrd"));
    Grid()->setSelectionBehavior(QAbstractItemView::SelectItems);

    auto* upper = new QToolBar(this);
    upper->setObjectName(QStringLiteral("TBToolbar1"));
    upper->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The actions start with empty text; FillGrid(0) sets it later.
    TBItem2 = upper->addAction(QString(), this, [this] { Refresh1Click(); });
    TBItem3 = upper->addAction(QString(), this, [this] { Setifdone1Click(); });
    TBItem1 = upper->addAction(QString(), this, [this] { OpenOrderWindow(0); });
    TBItem4 = upper->addAction(QString(), this, [this] { CancelOrder1Click(0); });
    TBItem7 = upper->addAction(QString(), this, [this] { SetIfdoneOCO1Click(); });
    TBItem8 = upper->addAction(QString(), this, [this] { OpenGraphic1Click(); });
    // The two arrays are paired by position and must stay in the same order.
    const char* upperNames[6] = {"TBItem2", "TBItem3", "TBItem1", "TBItem4", "TBItem7", "TBItem8"};
    QAction* upperItems[6] = {TBItem2, TBItem3, TBItem1, TBItem4, TBItem7, TBItem8};
    for (int i = 0; i < 6; ++i)
        upperItems[i]->setObjectName(QString::fromLatin1(upperNames[i]));
    SetToolBar(upper);

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* lower = new QVBoxLayout(Panel2);
    lower->setContentsMargins(0, 0, 0, 0);
    lower->setSpacing(0);
    TBToolbar2 = new QToolBar(Panel2);
    TBToolbar2->setObjectName(QStringLiteral("TBToolbar2"));
    TBToolbar2->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The lower tool bar acts on the if-done grid (tag and source 1).
    TBItem6 = TBToolbar2->addAction(QString(), this, [this] { CancelOrder1Click(1); });
    TBItem5 = TBToolbar2->addAction(QString(), this, [this] { OpenOrderWindow(1); });
    TBItem6->setObjectName(QStringLiteral("TBItem6"));
    TBItem5->setObjectName(QStringLiteral("TBItem5"));
    SGIfDoneOrd = new TStringGrid(Panel2);
    SGIfDoneOrd->setObjectName(QStringLiteral("SGIfDoneOrd"));
    SGIfDoneOrd->setSelectionBehavior(QAbstractItemView::SelectItems);
    SGIfDoneOrd->SetColCount(LastCol + 1);
    lower->addWidget(TBToolbar2);
    lower->addWidget(SGIfDoneOrd, 1);

    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    // The splitter stops where either pane would fall below 30 pixels.
    Grid()->setMinimumHeight(30);
    Panel2->setMinimumHeight(30);
    // The upper grid goes in first: SplitterMoved and LayoutPanes read sizes[0] as the active pane
    // and sizes[1] as the if-done pane.
    Splitter1->addWidget(Grid());
    Splitter1->addWidget(Panel2);
    SetGridWidget(Splitter1);
    // Every drag stores the new share in the host and refits the columns.
    connect(Splitter1, &QSplitter::splitterMoved, this, [this] { SplitterMoved(); });

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Refresh1 = PopupMenu1->addAction(QString(), this, [this] { Refresh1Click(); });
    PopupMenu1->addSeparator();
    Setifdone1 = PopupMenu1->addAction(QString(), this, [this] { Setifdone1Click(); });
    SetIfdoneOCO1 = PopupMenu1->addAction(QString(), this, [this] { SetIfdoneOCO1Click(); });
    ReplaceOrder1 = PopupMenu1->addAction(QString(), this, [this] { OpenOrderWindow(0); });
    CancelOrder1 = PopupMenu1->addAction(QString(), this, [this] { CancelOrder1Click(0); });
    OpenGraphic1 = PopupMenu1->addAction(QString(), this, [this] { OpenGraphic1Click(); });
    PopupMenu1->addSeparator();
    Properties1 = PopupMenu1->addAction(QString(), this, [this] { Properties1Click(); });
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Refresh2 = PopupMenu2->addAction(QString(), this, [this] { Refresh1Click(); });
    PopupMenu2->addSeparator();
    ReplaceOrder2 = PopupMenu2->addAction(QString(), this, [this] { OpenOrderWindow(1); });
    CancelOrder2 = PopupMenu2->addAction(QString(), this, [this] { CancelOrder1Click(1); });
    PopupMenu2->addSeparator();
    Properties2 = PopupMenu2->addAction(QString(), this, [this] { Properties1Click(); });

    // The colours are asked for cell by cell at paint time, so a viewport repaint is enough after
    // a selection or focus change.
    Grid()->CellColors = [this](int col, int row) { return ActiveColors(col, row); };
    SGIfDoneOrd->CellColors = [this](int col, int row) { return IfDoneColors(col, row); };
    Grid()->OnMouseDown = [this](Qt::MouseButton b, int index, QPoint global) { GridMouseDown(0, b, index, global); };
    SGIfDoneOrd->OnMouseDown = [this](Qt::MouseButton b, int index, QPoint global) {
        GridMouseDown(1, b, index, global);
    };
    Grid()->OnMouseUp = [this] { ShowOrderTimes(Grid()->Row()); };
    Grid()->OnDblClick = [this] { Setifdone1Click(); };
    // The lower grid repaints as well, because IfDoneColors highlights the children of the
    // selected active order.
    connect(Grid(), &QTableWidget::currentCellChanged, this, [this] {
        RememberMarked(0);
        ShowOrderTimes(Grid()->Row());
        UpdateCommands();
        SGIfDoneOrd->viewport()->update();
    });
    connect(SGIfDoneOrd, &QTableWidget::currentCellChanged, this, [this] {
        RememberMarked(1);
        UpdateCommands();
    });

    // Only as many colours as Colors holds (8) are copied from the properties.
    std::copy_n(Props().Colors.begin(), Colors.size(), Colors.begin());
    // Ready is still false here, so the FormResize at the end of FillGrid returns at once; sizing
    // waits for the call at the end of the constructor.
    FillGrid(0);
    // Room for the lower pane's tool bar and a few if-done rows below the upper grid's rows.
    ExtraHeight = TBToolbar2->sizeHint().height() + 4 * (MeasureRowHeight(Props().Font) + 1);
    InitLayout();
    SGIfDoneOrd->setFont(Props().Font);
    SGIfDoneOrd->SetDefaultRowHeight(Props().RowHeight);
    // The lower grid takes the stored column widths, the same ones as the upper grid.
    for (int i = 0; i <= LastCol; ++i)
        SGIfDoneOrd->SetColWidth(i, Props().ColWidths[i]);
    // Neither pane gets smaller than its header and one whole row (the lower one with its tool bar too): an
    // if-done order is never shown cut in half.
    const int oneRow = OneRowHeight(SGIfDoneOrd);
    SGIfDoneOrd->setMinimumHeight(oneRow);
    Panel2->setMinimumHeight(TBToolbar2->sizeHint().height() + oneRow);
    LayoutPanes();
    HoldARow();
    // From here on FormResize refits the columns.
    Ready = true;
    FormResize();
}

QString TActiveOrdForm::Txt(int slot) const
{
    // With no language manager every text is empty.
    return FLang ? AnsiToQt(FLang->Text(slot)) : QString();
}

int TActiveOrdForm::DataCount() const
{
    // The base class's data row count: ActiveLast + 1, or 0 with no order manager.
    return FOrders ? FOrders->ActiveLast + 1 : 0;
}

void TActiveOrdForm::MeasureColumns(const QFont& font, int* widths)
{
    if (FOrders)
        FOrders->GetColumnWidths(font, widths);
}

int TActiveOrdForm::MeasureRowHeight(const QFont& font)
{
    // Fallback height when no order manager measures.
    int height = 16;
    if (FOrders)
        FOrders->GetRowHeight(font, &height);
    return height;
}

std::vector<int> TActiveOrdForm::StatusWidths(int clientWidth) const
{
    // The last part takes the remainder, so the parts add up to clientWidth: 100 gives 33, 33, 34.
    const int third = clientWidth / 3;
    return {third, third, clientWidth - 2 * third};
}

void TActiveOrdForm::FillGrid(int mode)
{
    // Other modes only refill; texts and headers stay as they are.
    if (mode == 0) {
        setWindowTitle(Txt(299));
        for (QAction* a : {Refresh1, Refresh2, TBItem2})
            a->setText(Txt(86));
        for (QAction* a : {CancelOrder1, CancelOrder2, TBItem4, TBItem6})
            a->setText(Txt(308));
        // The open-chart text has no English wording of its own; the positions window's one stands in.
        const QString graphic = Txt(309).isEmpty() ? Txt(343) : Txt(309);
        for (QAction* a : {OpenGraphic1, TBItem8})
            a->setText(graphic);
        for (QAction* a : {ReplaceOrder1, ReplaceOrder2, TBItem1, TBItem5})
            a->setText(Txt(310));
        for (QAction* a : {Setifdone1, TBItem3})
            a->setText(Txt(421));
        for (QAction* a : {SetIfdoneOCO1, TBItem7})
            a->setText(Txt(422));
        for (QAction* a : {Properties1, Properties2})
            a->setText(Txt(83));
        // Row 0 of each grid is the header.
        for (int c = 0; c <= LastCol; ++c) {
            Grid()->SetCell(c, 0, Txt(ActiveHeaders[c]));
            SGIfDoneOrd->SetCell(c, 0, Txt(IfDoneHeaders[c]));
        }
    }
    // The grids are filled first, because the status bar and command states read the selected row.
    FillActiveGrid();
    FillIfDoneGrid();
    ShowOrderTimes(Grid()->Row());
    UpdateCommands();
    FormResize();
}

void TActiveOrdForm::FillOrderGrid(TStringGrid* grid, int last, void (TOrdManager::*rowOf)(int, TIPString*))
{
    grid->SetColCount(LastCol + 1);
    // Row 0 is the header: last 4 gives 6 rows, and an empty list (last -1) gives 2, one blank
    // data row.
    grid->SetRowCount(last < 0 ? 2 : last + 2);
    TIPString row;
    for (int i = 0; i <= last; ++i) {
        (FOrders->*rowOf)(i, &row);
        for (int c = 0; c <= LastCol; ++c)
            grid->SetCell(c, i + 1, AnsiToQt(row.ReadString()));
    }
    if (last < 0)
        for (int c = 0; c <= LastCol; ++c)
            grid->SetCell(c, 1, QString());
    grid->viewport()->update();
}

void TActiveOrdForm::FillActiveGrid()
{
    // The mark is copied before the refill, since the refill can move the current cell and its
    // handler rewrites FMarked.
    const TMarked marked = FMarked[0];
    FillOrderGrid(Grid(), FOrders ? FOrders->ActiveLast : -1, &TOrdManager::GetActiveRow);
    RestoreMarked(0, marked);
}

void TActiveOrdForm::FillIfDoneGrid()
{
    const TMarked marked = FMarked[1];
    FillOrderGrid(SGIfDoneOrd, FOrders ? FOrders->IfDoneLast : -1, &TOrdManager::GetIfDoneRow);
    RestoreMarked(1, marked);
    // The if-done pane is hidden or shown again to match the new list.
    LayoutPanes();
}

void TActiveOrdForm::RememberMarked(int grid)
{
    const TOrder* o = SelectedOrder(grid);
    // No selected order stores Id -1, which RestoreMarked takes as nothing to restore.
    FMarked[grid] = o ? TMarked {o->Id, o->RightLeg} : TMarked {};
}

void TActiveOrdForm::RestoreMarked(int grid, TMarked marked)
{
    TStringGrid* g = grid == 0 ? Grid() : SGIfDoneOrd;
    // With Id -1 the selection is left as it is and only read back.
    if (FOrders && marked.Id >= 0) {
        const auto* list = grid == 0 ? FOrders->ActiveOrders.data() : FOrders->IfDoneOrders.data();
        const int last = grid == 0 ? FOrders->ActiveLast : FOrders->IfDoneLast;
        int at = -1;
        // Both id and leg must match, because the two legs of an OCO pair share one id.
        for (int i = 0; i <= last && at < 0; ++i)
            if (list[i].Id == marked.Id && list[i].RightLeg == marked.RightLeg)
                at = i;
        // A vanished order clears the selection; otherwise it moves to grid row at + 1, and only
        // when it differs, so no extra currentCellChanged fires.
        if (at < 0)
            g->ClearRow();
        else if (g->Row() != at + 1)
            g->SetRow(at + 1);
    }
    // The mark is read back from the grid so it matches what is now selected.
    RememberMarked(grid);
}

const TOrder* TActiveOrdForm::SelectedOrder(int grid) const
{
    if (!FOrders)
        return nullptr;
    const TStringGrid* g = grid == 0 ? Grid() : SGIfDoneOrd;
    // Grid row r shows record r - 1; the header and rows past the list give null.
    const int index = g->Row() - 1;
    const int last = grid == 0 ? FOrders->ActiveLast : FOrders->IfDoneLast;
    if (index < 0 || index > last)
        return nullptr;
    return grid == 0 ? &FOrders->ActiveOrders[index] : &FOrders->IfDoneOrders[index];
}

void TActiveOrdForm::UpdateCommands()
{
    // A grid whose selected row holds no order (an emptied list) offers nothing, whichever grid was
    // pressed last: its commands would act on an order that is gone.
    const TOrder* active = SelectedOrder(0);
    if (FocusGrid == 0 || !active) {
        // Only an order in osActive status can take these commands.
        const bool on = active && active->Status == osActive;
        for (QAction* a : {Setifdone1, CancelOrder1, ReplaceOrder1, SetIfdoneOCO1, OpenGraphic1, TBItem3, TBItem1,
                           TBItem4, TBItem7, TBItem8})
            a->setEnabled(on);
    }
    const TOrder* ifDone = SelectedOrder(1);
    if (FocusGrid == 1 || !ifDone) {
        // Only waiting if-done orders can be cancelled or replaced.
        const bool on = ifDone && ifDone->Status == osWaiting;
        CancelOrder2->setEnabled(on);
        ReplaceOrder2->setEnabled(on);
    }
}

// The colours both grids share: a row past the last order is blank, the selected row's first cell navy.
// True when the cell needs nothing of its order.
bool TActiveOrdForm::RowColorsOfTheFrame(TCellColors& c, int col, int row, int last, bool selected)
{
    // Data rows run from 1 to last + 1: with last 2, row 4 and on are filler, and with an empty
    // list (last -1) row 1 is the placeholder.
    if (row > last + 1) {
        c.Font = Qt::white;
        if (col == 0 && selected)
            c.Brush = c.Font = ColorToQt(clNavy);
        return true;
    }
    // In a data row only the first cell shows the selection; the other cells get their order's
    // colours.
    if (col == 0 && selected) {
        c.Brush = ColorToQt(clNavy);
        c.Font = Qt::white;
        return true;
    }
    return false;
}

TCellColors TActiveOrdForm::ActiveColors(int col, int row) const
{
    TCellColors c {ColorToQt(Colors[0]), ColorToQt(Colors[2])};
    // The selection shows only in the grid with the focus.
    if (RowColorsOfTheFrame(c, col, row, FOrders ? FOrders->ActiveLast : -1, row == Grid()->Row() && FocusGrid == 0))
        return c;
    // Reached only for rows 1 to last + 1, so row - 1 indexes a live record.
    const TOrder& o = FOrders->ActiveOrders[row - 1];
    if (o.Status == osActive) {
        // An active order on the host's selected position gets colours 7 and 6, other active
        // orders colour 1; other statuses keep the defaults.
        if (FHost && o.PositionId == FHost->SelectedPositionId()) {
            c.Brush = ColorToQt(Colors[7]);
            c.Font = ColorToQt(Colors[6]);
        } else {
            c.Font = ColorToQt(Colors[1]);
        }
    }
    return c;
}

TCellColors TActiveOrdForm::IfDoneColors(int col, int row) const
{
    TCellColors c {ColorToQt(Colors[0]), ColorToQt(Colors[2])};
    if (RowColorsOfTheFrame(c, col, row, FOrders ? FOrders->IfDoneLast : -1, row == SGIfDoneOrd->Row() && FocusGrid == 1))
        return c;
    const TOrder& o = FOrders->IfDoneOrders[row - 1];
    if (o.Status == osWaiting) {
        // The if-done orders hanging on the selected active order stand out.
        const TOrder* parent = SelectedOrder(0);
        if (parent && o.ParentId == parent->Id) {
            c.Brush = ColorToQt(Colors[5]);
            c.Font = ColorToQt(Colors[4]);
        } else {
            c.Font = ColorToQt(Colors[3]);
        }
    }
    return c;
}

void TActiveOrdForm::GridMouseDown(int grid, Qt::MouseButton button, int index, QPoint global)
{
    // Both viewports repaint because each grid's highlight depends on FocusGrid.
    FocusGrid = static_cast<unsigned char>(grid);
    ClickedIndex = index;
    Grid()->viewport()->update();
    SGIfDoneOrd->viewport()->update();
    UpdateCommands();
    // The menu opens only for a right press on a row (index of 0 or more).
    if (button == Qt::RightButton && index >= 0)
        (grid == 0 ? PopupMenu1 : PopupMenu2)->popup(global);
}

void TActiveOrdForm::ShowOrderTimes(int row)
{
    // All three parts are cleared first, so a row without an order or a status without times
    // leaves nothing stale.
    for (int i = 0; i < 3; ++i)
        SetStatusText(i, QString());
    if (!FOrders || row < 1 || row - 1 > FOrders->ActiveLast)
        return;
    const TOrder& o = FOrders->ActiveOrders[row - 1];
    // The offset comes from the default environment, not from the host.
    const int offset = DefaultTradingEnv().HourOffset();
    auto time = [&](TDateTime t) { return AnsiToQt(TimeToText(2, t, offset)); };
    // The status picks the times: executed shows the active and final times under slots 312 and
    // 314, deleted or split the final time under 313, refused only the final time under 315.
    switch (o.Status) {
    case osActive:
    case osDeleting:
        SetStatusText(0, Txt(312) + time(o.ActiveTime));
        break;
    case osExecuted:
        SetStatusText(0, Txt(312) + time(o.ActiveTime));
        SetStatusText(1, Txt(314) + time(o.FinalTime));
        break;
    case osDeleted:
    case osSplitted:
        SetStatusText(0, Txt(312) + time(o.ActiveTime));
        SetStatusText(1, Txt(313) + time(o.FinalTime));
        break;
    case osRefused:
        SetStatusText(0, Txt(315) + time(o.FinalTime));
        break;
    default:
        break;
    }
    // The comment goes to part 2 for every status.
    SetStatusText(2, AnsiToQt(o.Comment));
}

void TActiveOrdForm::Refresh1Click()
{
    if (FHost)
        FHost->QueueRequest(ActiveOrdersRequest(FHost->UserName()));
}

void TActiveOrdForm::CancelOrder1Click(int tag)
{
    const TOrder* o = SelectedOrder(tag == 0 ? 0 : 1);
    if (!o || !FHost)
        return;
    // Both grids need the trading service of the order's market.
    if (!TradingGranted(*FHost, o->Market))
        return;
    const int id = o->Id;
    // For id 1234 the question ends in 1234?.
    const QString text = Txt(311) + QString::number(id) + QStringLiteral("?");
    if (FHost->MessageBox(text, Txt(84), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // Sent only once the user answered Yes.
    FHost->SendToServer(CancelOrderMessage(FHost->UserName(), id));
    // Both legs of an OCO pair carry the id; an if-done order has no active record and keeps its status.
    FOrders->SetActiveStatus(id, osDeleting);
    // The refill shows the deleting status at once.
    FillGrid(0);
}

bool TActiveOrdForm::BuildListed(int source, TListedOrder* listed) const
{
    // Any source other than 1 reads the active grid, so source 2 (a new if-done order) does too.
    const int grid = source == 1 ? 1 : 0;
    const TOrder* o = SelectedOrder(grid);
    if (!o)
        return false;
    const auto* list = grid == 1 ? FOrders->IfDoneOrders.data() : FOrders->ActiveOrders.data();
    const int last = grid == 1 ? FOrders->IfDoneLast : FOrders->ActiveLast;
    const TOrder* other = nullptr;
    // The other leg is any other row of the same list with the same id; with none, Oco is false
    // and Leg2 stays empty.
    for (int i = 0; i <= last; ++i)
        if (&list[i] != o && list[i].Id == o->Id)
            other = &list[i];
    // Leg 1 is the left leg, whichever row was selected.
    const TOrder* leg1 = o->RightLeg ? other : o;
    const TOrder* leg2 = o->RightLeg ? o : other;
    listed->Id = o->Id;
    listed->IfDone = o->IfDone;
    listed->ParentRightLeg = o->ParentRightLeg;
    listed->ParentId = o->ParentId;
    listed->PositionId = o->PositionId;
    listed->Standard = o->Standard;
    listed->Market = o->Market;
    listed->Symbol = o->Symbol;
    listed->Digits = o->Digits;
    auto leg = [](const TOrder* r) {
        // A missing leg becomes a default TLeg.
        return r ? TListedOrder::TLeg {r->Type, r->Side, r->Lots, r->Price} : TListedOrder::TLeg {};
    };
    listed->Leg1 = leg(leg1);
    listed->Oco = other != nullptr;
    listed->Leg2 = leg(leg2);
    listed->SelectedRightLeg = o->RightLeg;
    return true;
}

void TActiveOrdForm::OpenOrderWindow(int source)
{
    TListedOrder listed;
    if (!FHost || !BuildListed(source, &listed))
        return;
    if (TSetOrdForm* ticket = FHost->OpenOrderTicket())
        ticket->SetupFromOrder(source == 2 ? 1 : 0, listed);
}

void TActiveOrdForm::OpenIfDoneOcoWindow(int source)
{
    TListedOrder listed;
    if (!FHost || !BuildListed(source, &listed))
        return;
    if (TSetOrdForm* ticket = FHost->OpenOrderTicket())
        ticket->SetupIfDoneOco(1, listed);
}

void TActiveOrdForm::Setifdone1Click()
{
    const TOrder* o = SelectedOrder(0);
    // Only active orders take an if-done order.
    if (o && o->Status == osActive)
        OpenOrderWindow(2);
}

void TActiveOrdForm::SetIfdoneOCO1Click()
{
    const TOrder* o = SelectedOrder(0);
    if (o && o->Status == osActive)
        OpenIfDoneOcoWindow(2);
}

void TActiveOrdForm::OpenGraphic1Click()
{
    // The selected order of the grid last pressed, as the other commands take it: the row under the last
    // press is another one once the keys moved the selection or a refill re-sorted the list.
    const TOrder* o = SelectedOrder(FocusGrid);
    // Orders of market 5 open no chart.
    if (o && FHost && o->Market != 5)
        FHost->OpenChart(o->Market, o->Symbol);
}

void TActiveOrdForm::Properties1Click()
{
    if (FHost)
        FHost->ShowProperties(Kind, PropertiesChanged());
}

void TActiveOrdForm::LayoutPanes()
{
    // Stops re-entry while the panes are being shown, hidden or resized.
    if (FLayingOut)
        return;
    FLayingOut = true;
    const bool empty = !FOrders || FOrders->IfDoneLast < 0;
    if (empty) {
        Panel2->hide();
    } else {
        Panel2->show();
        const int share = FHost ? FHost->IfDonePaneShare() : 30;
        const int h = std::max(0, Splitter1->height());
        // The share is the if-done pane's percentage: height 400 and share 30 give 280 and 120.
        Splitter1->setSizes({h * (100 - share) / 100, h * share / 100});
    }
    FLayingOut = false;
}

void TActiveOrdForm::SplitterMoved()
{
    const QList<int> sizes = Splitter1->sizes();
    if (sizes.size() != 2 || !FHost)
        return;
    const int ifDone = sizes[1], active = sizes[0];
    // Integer percent: 280 and 120 give 30; a zero total is skipped so nothing is divided by zero.
    if (ifDone + active > 0)
        FHost->SetIfDonePaneShare(ifDone * 100 / (ifDone + active));
    FormResize();
}

void TActiveOrdForm::FitScrollBar(const TStringGrid* grid, const int* in, int* out) const
{
    for (int i = 0; i <= LastCol; ++i)
        out[i] = in[i];
    const int rows = grid->RowCount();
    // Widths stay whole when all rows fit: row height 17 and 10 rows need 181 pixels, which fits
    // in 200.
    if (rows <= 0 || (grid->DefaultRowHeight() + 1) * rows + 1 < grid->height())
        return;
    // Column 0 gives one pixel once, then the others one each in turn.
    int taken = 0;
    // With LastCol 9 the 16 pixels come as 1 from column 0, 2 each from columns 1 to 6 and 1 each
    // from 7 to 9.
    --out[0];
    ++taken;
    for (int c = 1; taken < 16; c = c >= LastCol ? 1 : c + 1) {
        --out[c];
        ++taken;
    }
}

void TActiveOrdForm::FormResize()
{
    // The minimised strip shows no grid: the columns stay fitted to the window the user restores.
    if (!Ready || WindowStateByte() == 1)
        return;
    HoldToolBars();
    TWindowProps& p = Props();
    TStringGrid* grid = Grid();
    // Both extremes start from column 0.
    int narrow = grid->ColWidth(0), wide = grid->ColWidth(0);
    for (int i = 0; i <= LastCol; ++i) {
        narrow = std::min(narrow, grid->ColWidth(i));
        wide = std::max(wide, grid->ColWidth(i));
    }
    // Columns squeezed or stretched out of all proportion go back to the measured widths.
    if (narrow <= 0 || wide / narrow > 4) {
        MeasureColumns(p.Font, p.ColWidths.data());
        for (int i = 0; i <= LastCol; ++i)
            grid->SetColWidth(i, p.ColWidths[i]);
        // Measured widths have given nothing to a scroll bar, so the record is reset.
        FScrollBarTaken.fill(0);
    }
    // LastCol + 13 pixels are kept back: 22 with LastCol 9.
    const int available = ClientWidth() - (LastCol + 13);
    // Narrower than the texts need (a tile): both grids keep the measured widths and scroll sideways, so
    // that no price is cut.
    if (NarrowerThanTexts(available)) {
        for (int i = 0; i <= LastCol; ++i)
            p.ColWidths[i] = MeasuredWidths()[i];
        for (TStringGrid* g : {grid, SGIfDoneOrd})
            for (int i = 0; i <= LastCol; ++i)
                g->SetColWidth(i, p.ColWidths[i]);
        FScrollBarTaken.fill(0);
        ApplyStatusWidths();
        KeepClientSize();
        LayoutPanes();
        return;
    }
    // The widths before the room for a scroll bar was taken: scaled from the fitted ones, every refill
    // would shrink the columns that gave two pixels against those that gave one.
    int basis[30];
    long long sum = 0;
    for (int i = 0; i <= LastCol; ++i) {
        basis[i] = grid->ColWidth(i) + FScrollBarTaken[i];
        sum += basis[i];
    }
    if (sum <= 0 || available <= 0)
        return;
    int total = 0;
    for (int i = 0; i <= LastCol; ++i) {
        // Scaled in 64 bits so the product cannot overflow: widths 100, 200 and 100 with 800
        // available give 200, 400 and 200.
        p.ColWidths[i] = static_cast<int>(basis[i] * static_cast<long long>(available) / sum);
        total += p.ColWidths[i];
    }
    // The pixels lost to rounding down go to SpreadRemainder.
    SpreadRemainder(p.ColWidths.data(), available - total);
    int widths[30];
    for (TStringGrid* g : {grid, SGIfDoneOrd}) {
        // Each grid trims by its own row count; only the upper grid's losses are kept, since the
        // next basis is built from its widths.
        FitScrollBar(g, p.ColWidths.data(), widths);
        for (int i = 0; i <= LastCol; ++i)
            g->SetColWidth(i, widths[i]);
        if (g == grid)
            for (int i = 0; i <= LastCol; ++i)
                FScrollBarTaken[i] = p.ColWidths[i] - widths[i];
    }
    ApplyStatusWidths();
    KeepClientSize();
    LayoutPanes();
}

void TActiveOrdForm::StreamLayout(unsigned char mode, TIPString& msg, int version)
{
    TChildForm::StreamLayout(mode, msg, version);
    if (mode == 0) {
        for (int i = 0; i <= LastCol; ++i)
            msg.AddInt(Grid()->ColWidth(i));
        // The widths are saved, then the share, and mode 1 reads them back in the same order.
        msg.AddInt(FHost ? FHost->IfDonePaneShare() : 30);
    } else if (mode == 1) {
        for (int i = 0; i <= LastCol; ++i)
            Grid()->SetColWidth(i, static_cast<int>(msg.ReadInt()));
        // Loaded widths have given nothing to a scroll bar yet.
        FScrollBarTaken.fill(0);
        FormResize();
        int share = static_cast<int>(msg.ReadInt());
        // A share below 25 becomes 30: a saved 10 comes back as 30.
        if (share < 25)
            share = 30;
        if (FHost)
            FHost->SetIfDonePaneShare(share);
        LayoutPanes();
    }
}

void TActiveOrdForm::ApplyProperties()
{
    std::copy_n(Props().Colors.begin(), Colors.size(), Colors.begin());
    SGIfDoneOrd->setFont(Props().Font);
    // The row height is measured again and stored in the properties before the lower grid uses it.
    Props().RowHeight = MeasureRowHeight(Props().Font);
    SGIfDoneOrd->SetDefaultRowHeight(Props().RowHeight);
    SGIfDoneOrd->SetGridLineWidth(Props().ShowNet ? 1 : 0);
    // The lower pane holds its header and a whole if-done row in the new font too, before the window
    // grows to hold both panes.
    const int oneRow = OneRowHeight(SGIfDoneOrd);
    SGIfDoneOrd->setMinimumHeight(oneRow);
    Panel2->setMinimumHeight(TBToolbar2->sizeHint().height() + oneRow);
    TGridForm::ApplyProperties();
    SGIfDoneOrd->viewport()->update();
}
