#include "market/QuoteForm.h"

#include "connection/ServiceFlags.h"
#include "forms/FormSize.h"
#include "forms/WindowProps.h"
#include "market/QuoteManager.h"
#include "market/QuoteTableHost.h"
#include "market/SymbTable.h"
#include "platform/Codepage.h"
#include "platform/Helpers.h"
#include "platform/PaintPacer.h"
#include "platform/TextCache.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The column that gets the next leftover pixel when widths are scaled; shared by every quote table so that
// repeated resizes spread the pixels over all columns.
int NextExtraColumn = 0;

QColor ToQColor(TColor c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

bool IsChangeColumn(unsigned char code)
{
    return code == scChange || code == scPercentChange;
}

// A right click selects the row under the mouse before the popup opens, so every action acts on the
// symbol that was clicked.
class TQuoteGrid : public QTableView
{
public:
    TQuoteGrid(TQuoteForm* form) : QTableView(form), FForm(form) {}

protected:
    void contextMenuEvent(QContextMenuEvent* event) override { FForm->PopupAt(event->pos()); }
    // The columns fill the grid: they follow the grid's own size, which settles after the window's (the
    // grid sits inside the window's skin).
    // (Told of its viewport's size.) A scroll bar coming or going leaves the grid's own size: columns the user
    // widened stay as they are.
    void resizeEvent(QResizeEvent* event) override
    {
        QTableView::resizeEvent(event);
        if (size() != FFitted) {
            FFitted = size();
            FForm->FitColumns();
        }
    }

private:
    TQuoteForm* FForm;
    QSize FFitted;
};

// Draws a cell as the window's own: its background in the row's colour, its text in the cell's colour two
// pixels in from the top-left corner. No style frame, selection or eliding is drawn over it.
class TQuoteCellDelegate : public QStyledItemDelegate
{
public:
    TQuoteCellDelegate(TQuoteTableModel* model, QObject* parent) : QStyledItemDelegate(parent), FModel(model) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        TColor back = 0, text = 0;
        FModel->CellColors(index.row(), index.column(), back, text);
        const QRect& rect = option.rect;
        painter->fillRect(rect, ToQColor(back));
        TQuoteTableModel::TShownCell& shown = FModel->Shown(index.row(), index.column());
        const QString cell = FModel->CellText(index.row(), index.column());
        shown.Back = back;
        shown.Fore = text;
        shown.Drawn = true;
        if (cell.isEmpty()) {
            shown.Text.clear();
            return;
        }
        if (shown.Text != cell || shown.Font != option.font) {
            shown.Text = cell;
            shown.Font = option.font;
            // Figures come back again and again: their layouts are shared across cells and windows.
            // A named cache: on a device it does not keep (a printer, a picture) the text lives in the cache.
            TTextCache cache(option.font, painter->device());
            const TTextCache::TText& laid = cache.Get(cell);
            shown.Laid = laid.Static;
            shown.Width = laid.Advance;
            ++FModel->TextsShaped;
        }
        if (painter->font() != option.font)
            painter->setFont(option.font);
        painter->setPen(ToQColor(text));
        // Text wider than its cell is cut at the cell's edge.
        const bool fits = shown.Width <= rect.width() - 2;
        if (!fits) {
            painter->save();
            painter->setClipRect(rect, Qt::IntersectClip);
        }
        painter->drawStaticText(QPointF(rect.left() + 2, rect.top() + 2), shown.Laid);
        if (!fits)
            painter->restore();
    }

private:
    TQuoteTableModel* FModel;
};

} // namespace

// ---- model

TQuoteTableModel::TQuoteTableModel(TSymbTable* table, TQuoteTableProps* props, QObject* parent)
    : QAbstractTableModel(parent), FTable(table), FProps(props)
{
}

int TQuoteTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !FTable ? 0 : FTable->LastRow + 1;
}

int TQuoteTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !FTable ? 0 : FTable->LastColumn + 1;
}

int TQuoteTableModel::ChangeSign(int row) const
{
    const TSymbTable::TSymb& r = FTable->Rows[row];
    const int sign = r.Change > 0 ? 1 : r.Change < 0 ? -1 : 0;
    if (r.Symbol.size() <= 3)
        return sign;
    return r.Symbol.startsWith("USD") ? -sign : sign;
}

int TQuoteTableModel::GradientAmount(int row) const
{
    // A saturation of 0 or below has no scale to tint by: no tint.
    if (FTable->Saturation <= 0)
        return 0;
    const Currency p = FTable->Rows[row].PercentChange;
    const __int128 wide = p; // the lowest value has no 64-bit negation
    const __int128 amount = (wide < 0 ? -wide : wide) * 255 / FTable->Saturation;
    return amount > 255 ? 255 : static_cast<int>(amount);
}

void TQuoteTableModel::CellColors(int row, int column, TColor& back, TColor& text) const
{
    const auto& colors = FProps->Colors;
    const unsigned char code = FTable->Columns[column];
    const int sign = ChangeSign(row);
    back = colors[0];
    if (FTable->ChangeGradient && sign != 0)
        back = BlendColor(back, sign < 0 ? colors[6] : colors[5], GradientAmount(row));
    text = colors[1];
    if (sign != 0 && IsChangeColumn(code))
        text = sign < 0 ? colors[3] : colors[4];
    if (FTable->IsRowChanged(row) && !IsChangeColumn(code))
        text = colors[2];
}

QString TQuoteTableModel::CellText(int row, int column) const
{
    return AnsiToQt(FTable->CellText(row, FTable->Columns[column]));
}

TQuoteTableModel::TShownCell& TQuoteTableModel::Shown(int row, int column) const
{
    const int columns = FTable->LastColumn + 1;
    if (columns != FShownColumns) {
        FShown.clear();
        FShownColumns = columns;
    }
    const size_t at = static_cast<size_t>(row) * static_cast<size_t>(columns) + static_cast<size_t>(column);
    if (at >= FShown.size())
        FShown.resize(at + 1);
    return FShown[at];
}

bool TQuoteTableModel::CellChanged(int row, int column) const
{
    const TShownCell& shown = Shown(row, column);
    if (!shown.Drawn)
        return true;
    TColor back = 0, text = 0;
    CellColors(row, column, back, text);
    return back != shown.Back || (text != shown.Fore && !shown.Text.isEmpty()) || CellText(row, column) != shown.Text;
}

QVariant TQuoteTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() > FTable->LastRow || index.column() > FTable->LastColumn)
        return {};
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole: return CellText(row, index.column());
    case Qt::BackgroundRole:
    case Qt::ForegroundRole: {
        // The grid's palette holds the plain colours: a cell drawn in them needs no brush of its own.
        TColor back = 0, text = 0;
        CellColors(row, index.column(), back, text);
        if (role == Qt::BackgroundRole)
            return back == FProps->Colors[0] ? QVariant() : QVariant(ToQColor(back));
        return text == FProps->Colors[1] ? QVariant() : QVariant(ToQColor(text));
    }
    default: return {};
    }
}

QVariant TQuoteTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section <= FTable->LastColumn)
        return TSymbTable::ColumnCaption(FTable->Columns[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

void TQuoteTableModel::Rebind(TSymbTable* table, TQuoteTableProps* props)
{
    beginResetModel();
    FTable = table;
    FProps = props;
    endResetModel();
}

void TQuoteTableModel::Reset()
{
    beginResetModel();
    endResetModel();
}

void TQuoteTableModel::RowsChanged(int first, int last)
{
    static const QList<int> Display {Qt::DisplayRole};
    if (first <= last && FTable->LastColumn >= 0)
        emit dataChanged(index(first, 0), index(last, FTable->LastColumn), Display);
}

// ---- window

TQuoteForm::TQuoteForm(unsigned char kind, TQuoteManager* manager, TSymbTable* table, TQuoteTableProps* props,
                       TQuoteTableHost* host, QWidget* parent)
    : TChildForm(kind, parent), FManager(manager), FTable(table), FProps(props), FHost(host)
{
    setObjectName(QStringLiteral("QuoteForm%1").arg(kind));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    SGMain = new TQuoteGrid(this);
    SGMain->setObjectName(QStringLiteral("SGMain"));
    FModel = new TQuoteTableModel(table, props, this);
    SGMain->setModel(FModel);
    SGMain->setItemDelegate(new TQuoteCellDelegate(FModel, SGMain));
    SGMain->verticalHeader()->hide();
    SGMain->setSelectionBehavior(QAbstractItemView::SelectItems);
    SGMain->setSelectionMode(QAbstractItemView::ContiguousSelection);
    SGMain->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SGMain->horizontalHeader()->setSectionsClickable(true);
    SGMain->horizontalHeader()->setHighlightSections(false);
    // Widths scaled to the window are kept however narrow.
    SGMain->horizontalHeader()->setMinimumSectionSize(1);
    layout->addWidget(SGMain);
    connect(SGMain->horizontalHeader(), &QHeaderView::sectionClicked, this, &TQuoteForm::HeaderClicked);
    connect(SGMain->horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        if (!FFitting)
            FBaseWidths.clear();
    });
    connect(SGMain, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { CellDoubleClicked(index.row(), index.column()); });

    FPacer = new TPaintPacer(this, [this] { RepaintQuotedCells(); });
    StopBlink = new QTimer(this);
    StopBlink->setInterval(1000);
    connect(StopBlink, &QTimer::timeout, this, &TQuoteForm::StopBlinkTimer);

    auto text = [this](int slot, const char* english) { return FHost ? FHost->Text(slot, english) : QString(english); };
    PopupMenu1 = new QMenu(this);
    FGraphMenu = PopupMenu1->addMenu(text(17, "Graphic"));
    Graph1 = FGraphMenu->menuAction();
    static const char* const Periods[] = {"Minute", "5-minute", "15-minute", "30-minute", "Hour",
                                          "4-hour", "Day",      "Week",      "Month"};
    for (int p = 0; p < 9; ++p)
        connect(FGraphMenu->addAction(text(529 + p, Periods[p])), &QAction::triggered, this,
                [this, p] { GraphRequestClick(p); });
    Alarm1 = PopupMenu1->addAction(text(29, "Set Alarm"), this, &TQuoteForm::Alarm1Click);
    SetOrder1 = PopupMenu1->addAction(text(30, "Set Order"), this, &TQuoteForm::SetOrder1Click);
    OptionTable1 = PopupMenu1->addAction(text(519, "Option table"), this, &TQuoteForm::OptionTable1Click);
    PopupMenu1->addSeparator();
    RefreshFutures1 = PopupMenu1->addAction(text(518, "Refresh"), this, &TQuoteForm::RefreshFutures1Click);
    PopupMenu1->addSeparator();
    Config1 = PopupMenu1->addAction(text(82, "Config"), this, &TQuoteForm::Config1Click);
    Properties2 = PopupMenu1->addAction(text(83, "Properties"), this, &TQuoteForm::Properties2Click);

    // A new window starts unsorted by symbol; a desktop being loaded restores the saved sort.
    FTable->SortDirection = soUnsorted;
    FTable->SortColumn = scSymbol;
    ApplyProps();
    FillGrid();
    InitLayout();
    FReady = true;
    FitColumns();
}

void TQuoteForm::InitLayout()
{
    // The first window of a kind sizes itself to its columns and up to 21 rows; later ones open as the
    // last one of the kind was left.
    MeasureColumns();
    // A table read from a configuration opens at the size its kind's record kept.
    if (FProps->ClientWidth == 0 && FProps->ClientHeight == 0 && Tag < WindowPropsCount &&
        WindowProps()[Tag].Width > 0 && WindowProps()[Tag].Height > 0) {
        FProps->ClientWidth = WindowProps()[Tag].Width;
        FProps->ClientHeight = WindowProps()[Tag].Height;
    }
    SetHasKeptSize(FProps->ClientWidth > 0 && FProps->ClientHeight > 0);
    if (FProps->ClientWidth == 0) {
        int width = 12;
        for (int c = 0; c <= FTable->LastColumn; ++c)
            width += FProps->ColWidths[static_cast<size_t>(c)] + 1;
        FProps->ClientWidth = width;
    }
    if (FProps->ClientHeight == 0) {
        if (FTable->LastRow <= 20) {
            FProps->ClientHeight = (FTable->LastRow + 2) * (FProps->RowHeight + 1) + 21;
        } else {
            FProps->ClientHeight = 21 * FProps->RowHeight + 42;
            FProps->ClientWidth += 16; // room for the vertical scroll bar
        }
    }
    resize(FProps->ClientWidth, FProps->ClientHeight);
}

TQuoteForm::~TQuoteForm() = default;

void QuoteTableLookToKind(const TQuoteTableProps& table, TWindowProps& kind)
{
    QFont font(AnsiToQt(table.FontName));
    font.setPointSize(table.FontSize);
    font.setBold(table.Bold);
    font.setItalic(table.Italic);
    kind.Font = font;
    for (size_t i = 0; i < table.Colors.size(); ++i)
        kind.Colors[i] = table.Colors[i];
    kind.ShowNet = table.GridLineWidth > 0;
}

void QuoteTableLookFromKind(const TWindowProps& kind, TQuoteTableProps& table)
{
    table.FontName = QtToAnsi(kind.Font.family());
    if (kind.Font.pointSize() > 0)
        table.FontSize = kind.Font.pointSize();
    table.Bold = kind.Font.bold();
    table.Italic = kind.Font.italic();
    for (size_t i = 0; i < table.Colors.size(); ++i)
        table.Colors[i] = kind.Colors[i];
    table.GridLineWidth = kind.ShowNet ? 1 : 0;
}

void TQuoteForm::ApplyProps()
{
    QFont font(AnsiToQt(FProps->FontName));
    font.setPointSize(FProps->FontSize);
    font.setBold(FProps->Bold);
    font.setItalic(FProps->Italic);
    SGMain->setFont(font);
    // The header too: a table read from a configuration kept its header in the default font.
    SGMain->horizontalHeader()->setFont(font);
    SGMain->setShowGrid(FProps->GridLineWidth > 0);
    const int rowHeight = QFontMetrics(font).height() + 3;
    FProps->RowHeight = rowHeight;
    // A row is its text's height and three pixels, and its grid line below.
    SGMain->verticalHeader()->setMinimumSectionSize(1);
    SGMain->verticalHeader()->setDefaultSectionSize(rowHeight + (FProps->GridLineWidth > 0 ? 1 : 0));
    QPalette palette = SGMain->palette();
    palette.setColor(QPalette::Base, ToQColor(FProps->Colors[0]));
    palette.setColor(QPalette::Text, ToQColor(FProps->Colors[1]));
    SGMain->setPalette(palette);
}

void TQuoteForm::MeasureColumns()
{
    MeasureNeededWidths();
    for (int c = 0; c <= FTable->LastColumn; ++c) {
        FProps->ColWidths[static_cast<size_t>(c)] = FNeededWidths[static_cast<size_t>(c)];
        SGMain->setColumnWidth(c, FNeededWidths[static_cast<size_t>(c)]);
    }
    FMeasuredColumns.assign(FTable->Columns, FTable->Columns + FTable->LastColumn + 1);
    // The measured widths are the next fit's base, also where a column already had its width (the grid
    // then says nothing of a resize).
    FBaseWidths.clear();
}

void TQuoteForm::MeasureNeededWidths()
{
    const QFontMetrics metrics(SGMain->font());
    const int extra = metrics.horizontalAdvance(QStringLiteral("Xx"));
    // A title longer than the column's sample (another language's word) keeps its header whole.
    const QHeaderView* header = SGMain->horizontalHeader();
    const int titleMargin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 2;
    FNeededWidths.assign(static_cast<size_t>(std::max(0, FTable->LastColumn + 1)), 0);
    for (int c = 0; c <= FTable->LastColumn; ++c) {
        const unsigned char code = FTable->Columns[c];
        const int w = std::max(metrics.horizontalAdvance(AnsiToQt(TSymbTable::ColumnWidthText(code))) + extra,
                               header->fontMetrics().horizontalAdvance(TSymbTable::ColumnCaption(code)) + titleMargin);
        FNeededWidths[static_cast<size_t>(c)] = w;
    }
}

int TQuoteForm::NeededWidth() const
{
    int need = FTable->LastColumn + 13;
    for (const int w : FNeededWidths)
        need += w;
    if (height() < (FProps->RowHeight + 1) * (FTable->LastRow + 2) + 23 && FTable->LastRow > 0)
        need += 16;
    return need;
}

int TQuoteForm::NeededHeight() const
{
    return height() - SGMain->height() + SGMain->horizontalHeader()->sizeHint().height() +
           SGMain->verticalHeader()->defaultSectionSize() + 2 * SGMain->frameWidth() +
           SGMain->horizontalScrollBar()->sizeHint().height();
}

void TQuoteForm::FollowFont()
{
    // Another font needs other widths for the same figures and titles, as a configuration read later
    // measures them: the window widens to hold them where its desktop lets it, and shows now what comes back.
    MeasureNeededWidths();
    GrowToHold(QSize(NeededWidth(), NeededHeight()));
    FitColumns();
}

void TQuoteForm::FillGrid()
{
    setWindowTitle(AnsiToQt(FTable->Name));
    FTable->Sort();
    for (int i = 0; i <= FTable->LastRow; ++i) {
        FTable->SetRowChanged(i, false);
        FTable->RefreshRow(i);
    }
    FModel->Reset();
    for (int c = 0; c <= FTable->LastColumn; ++c)
        if (FProps->ColWidths[static_cast<size_t>(c)] > 0)
            SGMain->setColumnWidth(c, FProps->ColWidths[static_cast<size_t>(c)]);
}

void TQuoteForm::Rebind(unsigned char kind, TSymbTable* table, TQuoteTableProps* props)
{
    Tag = kind;
    setObjectName(QStringLiteral("QuoteForm%1").arg(kind));
    FTable = table;
    FProps = props;
    FModel->Rebind(table, props);
    FillGrid();
}

void TQuoteForm::RefreshContents()
{
    FReady = false;
    const bool scrolledSideways = SGMain->horizontalScrollBar()->isVisibleTo(SGMain);
    ApplyProps();
    FillGrid();
    const bool otherColumns = !std::equal(FMeasuredColumns.begin(), FMeasuredColumns.end(), FTable->Columns,
                                          FTable->Columns + FTable->LastColumn + 1);
    MeasureColumns();
    FReady = true;
    // Columns the editor added show whole: the window widens for them as far as its desktop lets it.
    if (otherColumns)
        GrowToHold(QSize(NeededWidth(), 0));
    FitColumns();
    // Past the width the area lets it take, the table scrolls sideways: the window grows by the scroll bar,
    // which would otherwise cover the last row it showed whole.
    if (otherColumns && !scrolledSideways && SGMain->isVisible() &&
        SGMain->horizontalHeader()->length() > SGMain->viewport()->width())
        GrowToHold(QSize(0, height() + SGMain->horizontalScrollBar()->sizeHint().height()));
}

int TQuoteForm::NextExtraColumn()
{
    return ::NextExtraColumn;
}

void TQuoteForm::FitColumns()
{
    if (!FReady)
        return;
    // The size inside the skin: the next window of the kind takes it before it is dressed in its skin,
    // which adds its caption and borders again. The kind's record carries it in configurations.
    // The normal state's size only: minimised or maximised, the window has the MDI area's.
    const QSize client = ClientSize();
    if (KeepsUsersSize(*this)) {
        FProps->ClientWidth = client.width();
        FProps->ClientHeight = client.height();
        if (Tag < WindowPropsCount) {
            WindowProps()[Tag].Width = client.width();
            WindowProps()[Tag].Height = client.height();
        }
    }
    if (FTable->LastColumn < 0)
        return;
    // The columns share the client width less one pixel per grid line and the borders, less the vertical
    // scroll bar when the rows do not fit, in proportion to their widths, in whole pixels.
    int available = width() - (FTable->LastColumn + 13);
    if (height() < (FProps->RowHeight + 1) * (FTable->LastRow + 2) + 23 && FTable->LastRow > 0)
        available -= 16;
    const int columns = FTable->LastColumn + 1;
    if (FBaseWidths.size() != static_cast<size_t>(columns)) {
        FBaseWidths.resize(static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c)
            FBaseWidths[static_cast<size_t>(c)] = SGMain->columnWidth(c);
    }
    qint64 sum = 0;
    for (int c = 0; c < columns; ++c)
        sum += FBaseWidths[static_cast<size_t>(c)];
    // A window too small for its grid lines, or columns all squeezed to nothing, keep their widths.
    if (available <= 0 || sum <= 0)
        return;
    // A price is never cut mid-figure nor a title: a column keeps what its widest figure and its title need.
    // Where the window holds them all, the columns that need it take it from the others' shares.
    std::vector<int> needed(static_cast<size_t>(columns), 0);
    qint64 neededSum = 0;
    for (int c = 0; c < columns && static_cast<size_t>(c) < FNeededWidths.size(); ++c) {
        needed[static_cast<size_t>(c)] = FNeededWidths[static_cast<size_t>(c)];
        neededSum += needed[static_cast<size_t>(c)];
    }
    std::vector<bool> held(static_cast<size_t>(columns), false);
    int total = 0;
    std::vector<int> widths(static_cast<size_t>(columns));
    for (bool again = true; again;) {
        again = false;
        qint64 share = available, base = 0;
        for (int c = 0; c < columns; ++c) {
            if (held[static_cast<size_t>(c)])
                share -= needed[static_cast<size_t>(c)];
            else
                base += FBaseWidths[static_cast<size_t>(c)];
        }
        total = 0;
        for (int c = 0; c < columns; ++c) {
            const size_t i = static_cast<size_t>(c);
            widths[i] = held[i] ? needed[i]
                                : (base > 0 && share > 0 ? static_cast<int>(share * FBaseWidths[i] / base) : 0);
            total += widths[i];
        }
        if (neededSum > available)
            break;
        for (int c = 0; c < columns; ++c)
            if (!held[static_cast<size_t>(c)] && widths[static_cast<size_t>(c)] < needed[static_cast<size_t>(c)])
                held[static_cast<size_t>(c)] = again = true;
    }
    // The leftover pixels go one at a time to successive columns, the counter shared by every quote table,
    // so that repeated resizes spread them. A counter a wider table left past this one's columns starts over.
    int& next = ::NextExtraColumn;
    for (int left = available - total; left > 0; --left) {
        if (next >= columns)
            next = 0;
        ++widths[static_cast<size_t>(next)];
        next = next == columns - 1 ? 0 : next + 1;
    }
    // A window too narrow for them all scrolls.
    for (int c = 0; c < columns; ++c)
        widths[static_cast<size_t>(c)] = std::max(widths[static_cast<size_t>(c)], needed[static_cast<size_t>(c)]);
    FFitting = true;
    for (int c = 0; c < columns; ++c) {
        FProps->ColWidths[static_cast<size_t>(c)] = widths[static_cast<size_t>(c)];
        SGMain->setColumnWidth(c, widths[static_cast<size_t>(c)]);
    }
    FFitting = false;
}

void TQuoteForm::StartBlink()
{
    // Updates within a running period do not restart it: a mark lasts to the end of that period.
    if (!StopBlink->isActive())
        StopBlink->start();
}

void TQuoteForm::UpdateSymbols(const TQuoteBatch& batch)
{
    // One walk of the rows against the batch's records, however many quotes and rows. The rows from the
    // first to the last updated one are signalled once: the rows between draw as they did, and one signal
    // costs the view one repaint request instead of one per run of rows.
    int first = -1, last = -1;
    const qint64 stamp = FTable->Manager && !batch.IsEmpty() ? FTable->Manager->FiguresStamp() : -1;
    FQuotedRows.resize(static_cast<size_t>(FTable->LastRow) + 1);
    FTable->ForRowsQuoted(batch, [&](int i) {
        FQuotedRows[static_cast<size_t>(i)] = 1;
        FTable->SetRowChanged(i, true);
        FTable->RefreshQuotedRow(i, stamp);
        if (first < 0)
            first = i;
        last = i;
    });
    // The selected row and the row of an open popup menu keep their symbols when the rows move: the popup's
    // commands act on the row it was opened for, and the selection stays on the row the user chose.
    const QModelIndex current = SGMain->currentIndex();
    const auto symbolOf = [this](int row) {
        return row >= 0 && row <= FTable->LastRow ? std::make_pair(FTable->RowMarket(row), FTable->RowSymbol(row))
                                                  : std::make_pair(static_cast<unsigned char>(0), AnsiString());
    };
    const auto selected = FTable->DynamicSort ? symbolOf(current.row()) : symbolOf(-1);
    const auto popup = FTable->DynamicSort ? symbolOf(FPopupRow) : symbolOf(-1);
    if (FTable->DynamicSort && FTable->Sort()) {
        if (!popup.second.isEmpty())
            FPopupRow = RowOfSymbol(popup.first, popup.second);
        if (const int row = selected.second.isEmpty() ? -1 : RowOfSymbol(selected.first, selected.second);
            row >= 0 && row != current.row())
            SGMain->setCurrentIndex(FModel->index(row, current.column()));
        RepaintRows(0, FTable->LastRow); // marked rows moved with their marks
    } else if (first >= 0) {
        if (QAccessible::isActive() || !SGMain->isVisible()) {
            RepaintRows(first, last);
        } else {
            // Which of their cells changed is worked out when the grid repaints, at the screen's pace.
            FPacer->Request();
        }
    }
    StartBlink();
}

void TQuoteForm::RepaintQuotedCells()
{
    FPacer->Done();
    QRegion cells;
    QWidget* viewport = SGMain->viewport();
    const int rows = std::min(static_cast<int>(FQuotedRows.size()), FTable->LastRow + 1);
    for (int r = 0; r < rows; ++r) {
        if (!FQuotedRows[static_cast<size_t>(r)])
            continue;
        const int top = SGMain->rowViewportPosition(r);
        if (top < 0 || top >= viewport->height())
            continue;
        for (int c = 0; c <= FTable->LastColumn; ++c)
            if (FModel->CellChanged(r, c))
                cells += QRect(SGMain->columnViewportPosition(c), top, SGMain->columnWidth(c), SGMain->rowHeight(r));
    }
    FQuotedRows.assign(FQuotedRows.size(), 0);
    cells &= viewport->rect();
    if (!cells.isEmpty())
        viewport->update(cells);
}

void TQuoteForm::RepaintRows(int first, int last)
{
    // The grid is the rows' only view: new figures repaint its rows straight away, sparing the model's
    // signal and its three receivers (the grid and both headers) per batch. Assistive technology hears of
    // changes through the signal, so it still goes out while such a listener is there.
    if (first > last)
        return;
    if (QAccessible::isActive()) {
        FModel->RowsChanged(first, last);
        return;
    }
    // A hidden grid is painted whole when it shows.
    if (!SGMain->isVisible())
        return;
    QWidget* viewport = SGMain->viewport();
    const int top = SGMain->rowViewportPosition(first);
    const int bottom = SGMain->rowViewportPosition(last) + SGMain->rowHeight(last);
    const QRect rows = QRect(0, top, viewport->width(), bottom - top) & viewport->rect();
    if (!rows.isEmpty())
        viewport->update(rows);
}

int TQuoteForm::RowOfSymbol(unsigned char market, const AnsiString& symbol) const
{
    for (int i = 0; i <= FTable->LastRow; ++i)
        if (FTable->RowMarket(i) == market && FTable->RowSymbol(i) == symbol)
            return i;
    return -1;
}

void TQuoteForm::UpdateSymbol(unsigned char, const AnsiString& name)
{
    for (int i = 0; i <= FTable->LastRow; ++i)
        if (FTable->RowSymbol(i) == name) {
            FTable->RefreshRow(i);
            FTable->SetRowChanged(i, true);
            RepaintRows(i, i);
            StartBlink();
            return;
        }
}

void TQuoteForm::StopBlinkTimer()
{
    StopBlink->stop();
    for (int i = 0; i <= FTable->LastRow; ++i)
        if (FTable->IsRowChanged(i)) {
            FTable->SetRowChanged(i, false);
            RepaintRows(i, i);
        }
}

void TQuoteForm::WriteSubscription(TIPString& scratch)
{
    scratch.Clear();
    FTable->WriteSubscription(&scratch);
}

void TQuoteForm::HeaderClicked(int column)
{
    if (column < 0 || column > FTable->LastColumn)
        return;
    const unsigned char code = FTable->Columns[column];
    if (code == FTable->SortColumn)
        FTable->SortDirection = FTable->SortDirection == soAscending    ? soDescending
                                : FTable->SortDirection == soDescending ? soUnsorted
                                                                        : soAscending;
    else
        FTable->SortDirection = soAscending;
    FTable->SortColumn = code;
    FillGrid();
}

bool TQuoteForm::PopupAt(const QPoint& pos, bool exec)
{
    const int row = SGMain->rowAt(pos.y());
    if (row < 0 || row > FTable->LastRow)
        return false;
    FPopupRow = row;
    const int column = std::max(0, SGMain->columnAt(pos.x()));
    SGMain->setCurrentIndex(FModel->index(row, column));
    const unsigned char m = FTable->RowMarket(row);
    const AnsiString name = FTable->RowSymbol(row);
    auto granted = [this](int flag) { return FHost && FHost->HasService(flag); };
    Graph1->setEnabled(FTable->RowHasChart(row));
    const bool tradable = m == mkFX || m == mkCFD || m == mkFUT;
    SetOrder1->setEnabled(tradable);
    // The alarm editor serves every market of the tables.
    Alarm1->setEnabled(true);
    if ((m == mkCFD && !granted(sfCFDExt)) || (m == mkFUT && !granted(sfFUTExt)) || (m == mkINF && !granted(sfINFExt)))
        Graph1->setEnabled(false);
    if (!FManager || !FManager->IsSymbol(m, name)) {
        Graph1->setEnabled(false);
        Alarm1->setEnabled(false);
        SetOrder1->setEnabled(false);
    }
    RefreshFutures1->setVisible(FTable->HasFUTRows());
    OptionTable1->setVisible(m == mkFUT && FManager && FManager->HasOptions(name));
    OptionTable1->setEnabled(granted(sfOPTExt));
    if (exec)
        PopupMenu1->popup(SGMain->viewport()->mapToGlobal(pos));
    return true;
}

void TQuoteForm::GraphRequestClick(int period)
{
    if (FPopupRow < 0 || FPopupRow > FTable->LastRow || !FHost)
        return;
    FHost->GraphRequest(FTable->RowMarket(FPopupRow) * 10000 + FTable->RowId(FPopupRow) * 10 + period);
}

void TQuoteForm::Alarm1Click()
{
    if (FPopupRow >= 0 && FPopupRow <= FTable->LastRow && FHost)
        FHost->SetupAlarm(FTable->RowMarket(FPopupRow), FTable->RowSymbol(FPopupRow));
}

void TQuoteForm::SetOrder1Click()
{
    if (FPopupRow >= 0)
        OpenOrder(FPopupRow, SGMain->currentIndex().column(), false);
}

void TQuoteForm::CellDoubleClicked(int row, int column)
{
    OpenOrder(row, column, true);
}

void TQuoteForm::OpenOrder(int row, int gridColumn, bool doubleClick)
{
    if (row < 0 || row > FTable->LastRow || !FHost)
        return;
    const unsigned char m = FTable->RowMarket(row);
    if (doubleClick && m != mkFX && m != mkCFD && m != mkFUT)
        return;
    if ((m == mkFX && !FHost->HasService(sfFXTrading)) || (m == mkCFD && !FHost->HasService(sfCFDTrading)) ||
        (m == mkFUT && !FHost->HasService(sfFUTTrading)))
        return;
    const unsigned char code =
        gridColumn >= 0 && gridColumn <= FTable->LastColumn ? FTable->Columns[gridColumn] : static_cast<unsigned char>(scType);
    int mode = 0;
    unsigned char side = 0; // buy, unless the bid was chosen
    if (code == scBid) {
        mode = 2;
        side = 1;
    } else if (code == scAsk) {
        mode = 2;
    } else if (code == scLast || code == scPrice) {
        mode = 1;
    }
    FHost->SetupOrder(mode, m, FTable->RowSymbol(row), side);
}

void TQuoteForm::OptionTable1Click()
{
    if (FPopupRow >= 0 && FPopupRow <= FTable->LastRow && FHost)
        FHost->OpenOptionTable(FTable->RowSymbol(FPopupRow));
}

void TQuoteForm::RefreshFutures1Click()
{
    FTable->RefreshFutures();
    if (FHost)
        FHost->RefreshForms(Tag);
}

void TQuoteForm::Config1Click()
{
    if (!FHost)
        return;
    FHost->EditTable(Tag);
    FHost->UpdateSubscriptions();
}

void TQuoteForm::Properties2Click()
{
    if (!FHost || Tag >= WindowPropsCount)
        return;
    // The dialog edits the kind's record; the table's own copy is put there first and follows every change.
    QuoteTableLookToKind(*FProps, WindowProps()[Tag]);
    // The table as it stands: a look given back (Cancel) gives it back whole, size and columns too.
    const TWindowProps look = WindowProps()[Tag];
    const TQuoteTableProps props = *FProps;
    const TFormLayout layout = TakeLayout();
    const std::vector<int> base = FBaseWidths;
    const int kindWidth = look.Width, kindHeight = look.Height;
    QPointer<TQuoteForm> self(this);
    FHost->ShowProperties(Tag, [self, look, props, layout, base, kindWidth, kindHeight] {
        if (!self)
            return;
        TWindowProps& kind = WindowProps()[self->Tag];
        if (!SameLook(kind, look)) {
            QuoteTableLookFromKind(kind, *self->FProps);
            self->ApplyProps();
            self->FillGrid();
            self->FollowFont();
            return;
        }
        // No fit while the old layout goes back: it is the one the old look was fitted to.
        self->FReady = false;
        *self->FProps = props;
        self->ApplyProps();
        self->FillGrid();
        self->MeasureNeededWidths();
        self->PutBackLayout(layout);
        self->FBaseWidths = base;
        kind.Width = kindWidth;
        kind.Height = kindHeight;
        self->FReady = true;
    });
}

void TQuoteForm::StreamLayout(unsigned char mode, TIPString& msg, int version)
{
    if (mode == 0) {
        WriteNormalRect(msg);
        for (int c = 0; c <= FTable->LastColumn; ++c)
            msg.AddInt(SGMain->columnWidth(c));
        msg.AddInt(FTable->SortColumn);
        msg.AddByte(FTable->SortDirection);
    } else if (mode == 1) {
        ReadNormalRect(msg);
        for (int c = 0; c <= FTable->LastColumn; ++c) {
            const int w = static_cast<int>(msg.ReadInt());
            FProps->ColWidths[static_cast<size_t>(c)] = w;
            SGMain->setColumnWidth(c, w);
        }
        FTable->SortColumn = version <= 840 ? static_cast<unsigned char>(scSymbol) : static_cast<unsigned char>(msg.ReadInt());
        FTable->SortDirection = version < 8430123 ? static_cast<unsigned char>(soUnsorted) : msg.ReadByte();
        FillGrid();
        // The widths read are the base of every fit from now on. Equal to those the window was fitted to
        // before, they raise no resize signal, and the fit would scale the measured widths instead: a file
        // re-saved came out with a pixel moved between columns, depending on the tables fitted before.
        FBaseWidths.clear();
        FitColumns();
    }
}
