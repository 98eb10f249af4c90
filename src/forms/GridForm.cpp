#include "forms/GridForm.h"

#include "forms/FormSize.h"
#include "forms/SlimForm.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <map>

namespace {

// Draws each data cell in the colours its window decides: the rectangle filled, the text 2 pixels right
// and down from its corner.
class TGridDelegate : public QStyledItemDelegate
{
public:
    explicit TGridDelegate(TStringGrid* grid) : QStyledItemDelegate(grid), FGrid(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        TCellColors colors {Qt::white, Qt::black};
        if (FGrid->CellColors)
            colors = FGrid->CellColors(index.column(), index.row() + 1);
        painter->save();
        painter->fillRect(option.rect, colors.Brush);
        painter->setPen(colors.Font);
        painter->setFont(option.font);
        const QRect text = option.rect.adjusted(2, 2, -1, 0);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, index.data().toString());
        painter->restore();
    }

private:
    TStringGrid* FGrid;
};

} // namespace

TWindowProps& TGridForm::Props() const
{
    static TWindowProps spare;
    return Kind < WindowPropsCount ? WindowProps()[Kind] : spare;
}

// ---- TStringGrid ---------------------------------------------------------------------------------

TStringGrid::TStringGrid(QWidget* parent) : QTableWidget(parent)
{
    verticalHeader()->hide();
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->installEventFilter(this);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // The columns follow the window's width; below the width their texts need, they keep that and scroll.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setItemDelegate(new TGridDelegate(this));
    setWordWrap(false);
    setRowCount(1);
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row >= 0)
            FNoRow = false;
    });
}

void TStringGrid::SetRowCount(int rows)
{
    setRowCount(std::max(0, rows - 1));
}

void TStringGrid::SetColCount(int cols)
{
    setColumnCount(cols);
}

void TStringGrid::SetCell(int col, int row, const QString& text)
{
    if (col < 0 || col >= columnCount())
        return;
    if (row == 0) {
        QTableWidgetItem* header = horizontalHeaderItem(col);
        if (!header) {
            header = new QTableWidgetItem;
            setHorizontalHeaderItem(col, header);
        }
        header->setText(text);
        return;
    }
    if (row - 1 >= rowCount())
        return;
    QTableWidgetItem* cell = item(row - 1, col);
    if (!cell) {
        cell = new QTableWidgetItem;
        setItem(row - 1, col, cell);
    }
    if (cell->text() != text)
        cell->setText(text);
}

QString TStringGrid::Cell(int col, int row) const
{
    if (row == 0) {
        const QTableWidgetItem* header = horizontalHeaderItem(col);
        return header ? header->text() : QString();
    }
    const QTableWidgetItem* cell = item(row - 1, col);
    return cell ? cell->text() : QString();
}

int TStringGrid::Row() const
{
    if (currentRow() >= 0)
        return currentRow() + 1;
    return FNoRow ? 0 : 1;
}

void TStringGrid::ClearRow()
{
    FNoRow = true;
    setCurrentCell(-1, -1);
}

void TStringGrid::SetRow(int row)
{
    if (row >= 1 && row - 1 < rowCount())
        setCurrentCell(row - 1, std::max(0, currentColumn()));
}

int TStringGrid::IndexAt(int y) const
{
    return rowAt(y);
}

int TStringGrid::DefaultRowHeight() const
{
    return verticalHeader()->defaultSectionSize();
}

void TStringGrid::SetDefaultRowHeight(int height)
{
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(std::max(1, height));
}

void TStringGrid::SetGridLineWidth(int width)
{
    setShowGrid(width > 0);
}

void TStringGrid::changeEvent(QEvent* event)
{
    QTableWidget::changeEvent(event);
    // The header row is a row of the grid: it takes the grid's font outright. Left to inherit it, a
    // header built before a window's font was read (a reopen, a configuration) stayed in the small font.
    if (event->type() == QEvent::FontChange)
        horizontalHeader()->setFont(font());
}

void TStringGrid::mousePressEvent(QMouseEvent* event)
{
    const int index = IndexAt(event->position().toPoint().y());
    // A press beyond the last row keeps the selection where it was.
    if (index >= 0)
        QTableWidget::mousePressEvent(event);
    else
        event->accept();
    if (OnMouseDown)
        OnMouseDown(event->button(), index, event->globalPosition().toPoint());
}

void TStringGrid::mouseReleaseEvent(QMouseEvent* event)
{
    QTableWidget::mouseReleaseEvent(event);
    if (OnMouseUp)
        OnMouseUp();
}

void TStringGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableWidget::mouseDoubleClickEvent(event);
    if (OnDblClick)
        OnDblClick();
}

bool TStringGrid::eventFilter(QObject* watched, QEvent* event)
{
    // A press on the header row is a press on list index -1.
    if (watched == horizontalHeader() && event->type() == QEvent::MouseButtonPress && OnMouseDown) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        OnMouseDown(mouse->button(), -1, mouse->globalPosition().toPoint());
    }
    return QTableWidget::eventFilter(watched, event);
}

// ---- TGridForm -----------------------------------------------------------------------------------

TGridForm::TGridForm(unsigned char kind, int lastCol, int statusPanels, QWidget* parent)
    : TChildForm(kind, parent), Kind(kind), LastCol(lastCol)
{
    SlimForm = new TSlimForm(this);
    FLayout = new QVBoxLayout(SlimForm->Client());
    FLayout->setContentsMargins(0, 0, 0, 0);
    FLayout->setSpacing(0);
    FGrid = new TStringGrid(this);
    FGrid->setObjectName(QStringLiteral("SGMain"));
    FGrid->SetColCount(lastCol + 1);
    FCenter = FGrid;
    FStatusBar = new QStatusBar(this);
    FStatusBar->setSizeGripEnabled(false);
    for (int i = 0; i < statusPanels; ++i) {
        auto* label = new QLabel(FStatusBar);
        label->setObjectName(QStringLiteral("Panel%1").arg(i));
        FStatusBar->addWidget(label);
        FPanels.push_back(label);
    }
    FLayout->addWidget(FGrid, 1);
    FLayout->addWidget(FStatusBar);
}

void TGridForm::SetToolBar(QWidget* toolBar)
{
    auto* bar = qobject_cast<QToolBar*>(toolBar);
    if (!bar) {
        FToolBars = toolBar;
        FLayout->insertWidget(0, toolBar);
        return;
    }
    // The bar's buttons wrap onto further rows below it where the window is narrower than the bar.
    FToolBars = new QWidget(this);
    FToolBars->setObjectName(bar->objectName() + QStringLiteral("Rows"));
    auto* rows = new QVBoxLayout(FToolBars);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addWidget(bar);
    FToolRows = {bar};
    FLayout->insertWidget(0, FToolBars);
}

void TGridForm::WrapToolBar(int width)
{
    if (FToolRows.empty())
        return;
    QToolBar* first = FToolRows.front();
    QList<QAction*> actions;
    QList<int> widths;
    for (QToolBar* row : FToolRows)
        for (QAction* action : row->actions()) {
            actions.append(action);
            const QWidget* button = row->widgetForAction(action);
            widths.append(button ? button->sizeHint().width() : 0);
        }
    const QMargins margins = first->layout()->contentsMargins();
    const int spacing = first->layout()->spacing();
    // Which row each button goes to: as many as fit on a row, and at least one.
    QList<int> rowOf;
    int row = 0, used = 0;
    for (qsizetype i = 0; i < actions.size(); ++i) {
        const int need = widths[i] + (used > 0 ? spacing : 0);
        if (used > 0 && margins.left() + used + need + margins.right() > width) {
            ++row;
            used = widths[i];
        } else {
            used += need;
        }
        rowOf.append(row);
    }
    bool same = true;
    for (qsizetype i = 0, k = 0; i < qsizetype(FToolRows.size()) && same; ++i)
        for (QAction* action : FToolRows[size_t(i)]->actions())
            same = same && actions[k] == action && rowOf[k++] == i;
    if (same)
        return;
    for (QToolBar* bar : FToolRows)
        bar->clear();
    while (int(FToolRows.size()) <= row) {
        auto* more = new QToolBar(FToolBars);
        more->setObjectName(first->objectName() + QStringLiteral("Row%1").arg(FToolRows.size() + 1));
        more->setToolButtonStyle(first->toolButtonStyle());
        FToolBars->layout()->addWidget(more);
        FToolRows.push_back(more);
    }
    for (qsizetype i = 0; i < actions.size(); ++i)
        FToolRows[size_t(rowOf[i])]->addAction(actions[i]);
    for (size_t i = 1; i < FToolRows.size(); ++i)
        FToolRows[i]->setVisible(!FToolRows[i]->actions().isEmpty());
}

void TGridForm::SetGridWidget(QWidget* center)
{
    // The grid may already sit inside the new centre (a splitter): the centre goes above the status bar.
    FLayout->removeWidget(FCenter);
    FLayout->insertWidget(FLayout->indexOf(FStatusBar), center, 1);
    FCenter = center;
}

QString TGridForm::StatusText(int panel) const
{
    return panel >= 0 && panel < int(FStatusTexts.size()) ? FStatusTexts[size_t(panel)] : QString();
}

void TGridForm::SetStatusText(int panel, const QString& text)
{
    if (panel < 0 || panel >= int(FPanels.size()))
        return;
    FStatusTexts.resize(FPanels.size());
    FStatusTexts[size_t(panel)] = text;
    ShowStatusText(panel);
}

bool TGridForm::StatusTextCut(int panel) const
{
    return panel >= 0 && panel < int(FPanels.size()) && FPanels[size_t(panel)]->text() != StatusText(panel);
}

// A text too long for its panel keeps its figure whole and shortens its caption ("Used Mar…: 1 000"),
// the whole text in the panel's tip: a figure cut at the panel's edge would be read as another figure.
void TGridForm::ShowStatusText(int panel)
{
    QLabel* label = FPanels[size_t(panel)];
    const QString full = StatusText(panel);
    // Set anew even when it is the same text: the label's size hint is worked out at a new text, and it
    // is never less than the fixed width the label had then.
    label->clear();
    label->setText(full);
    label->setToolTip(QString());
    // The width just given, before the status bar's layout has moved the label to it.
    const int room = label->maximumWidth() < QWIDGETSIZE_MAX ? label->maximumWidth() : label->width();
    // Measured from the text: the size hint would be the fixed width wherever the text is narrower.
    const QMargins margins = label->contentsMargins();
    const int frame = margins.left() + margins.right() + 2 * label->margin();
    const auto fits = [label, room, frame] { return label->fontMetrics().size(0, label->text()).width() + frame <= room; };
    if (full.isEmpty() || fits())
        return;
    const int colon = int(full.lastIndexOf(QLatin1Char(':')));
    const QString figure = colon >= 0 ? full.mid(colon) : QString();
    QString caption = (colon >= 0 ? full.left(colon) : full).trimmed();
    while (!caption.isEmpty() && !fits()) {
        caption.chop(1);
        label->setText(caption.trimmed() + QChar(0x2026) + figure);
    }
    if (!fits() && !figure.isEmpty())
        label->setText(figure.mid(1).trimmed());
    label->setToolTip(full);
}

std::vector<int> TGridForm::StatusWidths(int clientWidth) const
{
    const int n = int(FPanels.size());
    std::vector<int> widths(n, n ? clientWidth / n : 0);
    if (n)
        widths.back() = clientWidth - clientWidth / n * (n - 1);
    return widths;
}

void TGridForm::ApplyStatusWidths()
{
    const std::vector<int> widths = StatusWidths(ClientWidth());
    for (size_t i = 0; i < FPanels.size() && i < widths.size(); ++i) {
        FPanels[i]->setFixedWidth(std::max(0, widths[i] - 6));
        if (i < FStatusTexts.size())
            ShowStatusText(int(i));
    }
}

void TGridForm::InitLayout()
{
    TWindowProps& p = Props();
    FGrid->setFont(p.Font);
    MeasureColumns(p.Font, p.ColWidths.data());
    FMeasuredWidths = p.ColWidths;
    p.RowHeight = MeasureRowHeight(p.Font);
    // The first layout: the window opens at the size the last one of its kind was left at, if any.
    if (!FLaidOut)
        SetHasKeptSize(p.Width > 0 && p.Height > 0);
    FLaidOut = true;
    if (p.Width == 0) {
        int w = 12;
        for (int i = 0; i <= LastCol; ++i)
            w += p.ColWidths[i] + 1;
        p.Width = w;
    }
    if (p.Height == 0) {
        const int last = DataCount() - 1;
        if (last > 20) {
            p.Height = std::max(21 * p.RowHeight + 19 * StatusRows + 44, RowsHeight(21));
            p.Width += 16;
        } else {
            const int rows = last + 2;
            p.Height = std::max((p.RowHeight + 1) * rows + 19 * StatusRows + 23, RowsHeight(rows - 1));
        }
    }
    if (!HasKeptSize()) {
        // Room for a row, and the buttons' texts may need more than the columns (in Russian they do): a new
        // window opens with its whole tool bar in sight, on one row.
        p.Height = std::max(p.Height, std::max((p.RowHeight + 1) * 2 + 19 * StatusRows + 23, RowsHeight(1)));
        p.Width = std::max(p.Width, ToolBarsWidth());
    }
    // A size the user left comes back to the pixel: the tool bar wraps at that width as it did when the
    // window was closed, and the client area holds its rows besides the grid and the status bar. The skin's
    // least size still keeps a row and the widest button in sight.
    WrapToolBar(p.Width);
    const int bars = BarsHeight();
    FClientWanted = QSize(p.Width, p.Height + bars) + SlimForm->FrameSize();
    resize(FClientWanted);
    FGrid->SetDefaultRowHeight(p.RowHeight);
    FGrid->SetGridLineWidth(p.ShowNet ? 1 : 0);
    for (int i = 0; i <= LastCol; ++i)
        FGrid->SetColWidth(i, p.ColWidths[i]);
    ApplyStatusWidths();
    HoldARow();
}

int TGridForm::RowsHeight(int rows) const
{
    // The header and the rows with their grid lines, the grid's frame and the status bar, in the fonts
    // they are drawn in.
    const int status = StatusRows > 0 ? std::max(19 * StatusRows, FStatusBar->sizeHint().height()) : 0;
    return FGrid->horizontalHeader()->sizeHint().height() + rows * (Props().RowHeight + 1) +
           2 * FGrid->frameWidth() + status;
}

int TGridForm::OneRowHeight(const TStringGrid* grid) const
{
    return grid->horizontalHeader()->sizeHint().height() + Props().RowHeight + 1 + 2 * grid->frameWidth() +
           grid->horizontalScrollBar()->sizeHint().height();
}

bool TGridForm::NarrowerThanTexts(int available) const
{
    long long measured = 0;
    for (int i = 0; i <= LastCol; ++i)
        measured += FMeasuredWidths[i];
    return measured > 0 && available < measured;
}

void TGridForm::HoldARow()
{
    // A window that shows no row looks as if it held none.
    FGrid->setMinimumHeight(OneRowHeight(FGrid));
    // A centre of panes (a splitter) tells the layout of its panes' new least heights only at its next
    // layout request: the window's least size is read from them now.
    if (FCenter != FGrid)
        FCenter->updateGeometry();
    TSizeConstraints limits = SlimForm->Constraints();
    limits.MinHeight = FLayout->minimumSize().height() + SlimForm->FrameSize().height();
    SlimForm->SetConstraints(limits);
    HoldToolBars();
}

void TGridForm::HoldToolBars()
{
    // However tiled or dragged, no button goes behind a tool bar's overflow arrow, where the user would not
    // see the command: the main bar wraps onto more rows, and the window keeps the widest button's room and
    // the whole of any other bar.
    WrapToolBar(ClientWidth());
    int bars = 0;
    for (const QToolBar* bar : findChildren<QToolBar*>()) {
        if (std::find(FToolRows.begin(), FToolRows.end(), bar) == FToolRows.end()) {
            bars = std::max(bars, bar->sizeHint().width());
            continue;
        }
        const QMargins margins = bar->layout()->contentsMargins();
        for (QAction* action : bar->actions())
            if (const QWidget* button = bar->widgetForAction(action))
                bars = std::max(bars, margins.left() + button->sizeHint().width() + margins.right());
    }
    TSizeConstraints limits = SlimForm->Constraints();
    const int least = bars > 0 ? bars + SlimForm->FrameSize().width() : 0;
    if (limits.MinWidth == least)
        return;
    limits.MinWidth = least;
    SlimForm->SetConstraints(limits);
}

QSize TGridForm::LeastScaledSize() const
{
    return QSize(0, SlimForm->Constraints().MinHeight);
}

void TGridForm::KeepClientSize()
{
    // Minimised or maximised, the window's size is the MDI area's, not one the user left: the kind's next
    // window would open at the minimised strip's or the whole area's size.
    if (!KeepsUsersSize(*this))
        return;
    TWindowProps& p = Props();
    p.Width = ClientWidth();
    p.Height = ClientHeight() - BarsHeight();
}

void TGridForm::FormResize()
{
    // The minimised strip shows no grid: the columns stay fitted to the window the user restores.
    if (!Ready || WindowStateByte() == 1)
        return;
    // The buttons' texts change with the language.
    HoldToolBars();
    TWindowProps& p = Props();
    int available = ClientWidth() - (LastCol + 13);
    const int last = DataCount() - 1;
    if (ClientHeight() - BarsHeight() < std::max((p.RowHeight + 1) * (last + 2) + 19 * StatusRows + 23, RowsHeight(last + 1)) &&
        last > 0)
        available -= 16;
    long long sum = 0;
    for (int i = 0; i <= LastCol; ++i)
        sum += FGrid->ColWidth(i);
    if (sum <= 0 || available <= 0)
        return;
    // Narrower than the texts need: the columns keep their measured widths and the grid scrolls sideways.
    if (NarrowerThanTexts(available)) {
        for (int i = 0; i <= LastCol; ++i) {
            p.ColWidths[i] = FMeasuredWidths[i];
            FGrid->SetColWidth(i, p.ColWidths[i]);
        }
        ApplyStatusWidths();
        KeepClientSize();
        return;
    }
    int total = 0;
    for (int i = 0; i <= LastCol; ++i) {
        p.ColWidths[i] = static_cast<int>(FGrid->ColWidth(i) * static_cast<long long>(available) / sum);
        total += p.ColWidths[i];
    }
    SpreadRemainder(p.ColWidths.data(), available - total);
    for (int i = 0; i <= LastCol; ++i)
        FGrid->SetColWidth(i, p.ColWidths[i]);
    ApplyStatusWidths();
    KeepClientSize();
}

int TGridForm::ClientWidth() const
{
    return width() - SlimForm->FrameSize().width();
}

int TGridForm::ClientHeight() const
{
    return height() - SlimForm->FrameSize().height();
}

int TGridForm::ToolBarsWidth() const
{
    int need = 0;
    for (const QToolBar* bar : findChildren<QToolBar*>())
        if (std::find(FToolRows.begin(), FToolRows.end(), bar) == FToolRows.end())
            need = std::max(need, bar->sizeHint().width());
    if (FToolRows.empty())
        return need;
    // The main bar's buttons on one row.
    const QLayout* layout = FToolRows.front()->layout();
    int row = layout->contentsMargins().left() + layout->contentsMargins().right();
    int buttons = 0;
    for (const QToolBar* bar : FToolRows)
        for (QAction* action : bar->actions())
            if (const QWidget* button = bar->widgetForAction(action))
                row += button->sizeHint().width() + (buttons++ > 0 ? layout->spacing() : 0);
    return std::max(need, row);
}

int TGridForm::WholeToolBarWidth() const
{
    const int bars = ToolBarsWidth();
    return bars > 0 ? bars + SlimForm->FrameSize().width() : 0;
}

QSize TGridForm::ReadableSize() const
{
    // The width at which FormResize fits the columns without cutting their texts: the measured widths, the
    // grid lines and borders, and the vertical scroll bar where the rows go past the window's height.
    const TWindowProps& p = Props();
    const int last = DataCount() - 1;
    int client = LastCol + 13;
    for (int i = 0; i <= LastCol; ++i)
        client += FMeasuredWidths[static_cast<size_t>(i)];
    if (ClientHeight() - BarsHeight() < std::max((p.RowHeight + 1) * (last + 2) + 19 * StatusRows + 23, RowsHeight(last + 1)) &&
        last > 0)
        client += 16;
    return QSize(client + SlimForm->FrameSize().width(), height());
}

int TGridForm::BarsHeight() const
{
    return (FToolBars ? FToolBars->sizeHint().height() : 0) + ExtraHeight;
}

void TGridForm::SpreadRemainder(int* widths, int left)
{
    static std::map<int, int> rotation;
    int& next = rotation[Kind];
    for (; left > 0; --left) {
        if (next > LastCol)
            next = 0;
        ++widths[next++];
    }
}

void TGridForm::StreamLayout(unsigned char mode, TIPString& msg, int version)
{
    TChildForm::StreamLayout(mode, msg, version);
    if (mode == 0) {
        for (int i = 0; i < FGrid->ColCount(); ++i)
            msg.AddInt(FGrid->ColWidth(i));
    } else if (mode == 1) {
        for (int i = 0; i < FGrid->ColCount(); ++i)
            FGrid->SetColWidth(i, static_cast<int>(msg.ReadInt()));
        FormResize();
    }
}

void TGridForm::ApplyProperties()
{
    TWindowProps& p = Props();
    FGrid->setFont(p.Font);
    p.RowHeight = MeasureRowHeight(p.Font);
    FGrid->SetDefaultRowHeight(p.RowHeight);
    FGrid->SetGridLineWidth(p.ShowNet ? 1 : 0);
    FillGrid(0);
    // Another font needs other widths for the same texts, the columns a first layout keeps as they were
    // too: the columns take them, then fit the window's width again. Measured once, at the first layout,
    // a larger font cut every text until the window was opened again.
    std::array<int, 30> measured {};
    MeasureColumns(p.Font, measured.data());
    FMeasuredWidths = measured;
    for (int i = 0; i <= LastCol; ++i) {
        p.ColWidths[i] = measured[i];
        FGrid->SetColWidth(i, measured[i]);
    }
    HoldARow();
    GrowToHoldARow();
    FormResize();
    // The refill sets the same texts again, which repaints nothing: the new colours show now, not at the
    // next click.
    FGrid->viewport()->update();
}

void TGridForm::GrowToHoldARow()
{
    // The window the user sees grows where it is smaller than its header, a whole row and its status bar
    // in the new font: squeezed below that, the layout drew the scroll bar over the status bar and the
    // status texts over the row.
    GrowToHold(QSize(0, SlimForm->Constraints().MinHeight));
}

std::function<void()> TGridForm::PropertiesChanged()
{
    const TWindowProps kept = Props();
    const TFormLayout layout = TakeLayout();
    QPointer<TGridForm> self(this);
    return [self, kept, layout] {
        if (!self)
            return;
        if (!SameLook(self->Props(), kept)) {
            self->ApplyProperties();
            return;
        }
        // No proportional fit while the old layout goes back: it is the one the old look was fitted to.
        self->Ready = false;
        self->ApplyProperties();
        self->PutBackLayout(layout);
        self->Props() = kept;
        self->Ready = true;
        self->ApplyStatusWidths();
    };
}

void TGridForm::resizeEvent(QResizeEvent* event)
{
    TChildForm::resizeEvent(event);
    FormResize();
}

void TGridForm::changeEvent(QEvent* event)
{
    TChildForm::changeEvent(event);
    if (event->type() == QEvent::WindowTitleChange)
        SlimForm->SetCaption(windowTitle());
}

void TGridForm::showEvent(QShowEvent* event)
{
    TChildForm::showEvent(event);
    // The MDI window takes its size when it is first shown; the first layout's client size goes on top.
    if (FClientWanted.isEmpty())
        return;
    QWidget* frame = Frame();
    // A window shown maximised (opened beside a maximised one) keeps the whole area; it shows again when
    // it is restored, and takes its size then.
    if (frame->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized))
        return;
    const QSize client = FClientWanted;
    FClientWanted = QSize();
    if (frame != this)
        frame->resize(frame->size() - size() + client);
    else
        resize(client);
}
