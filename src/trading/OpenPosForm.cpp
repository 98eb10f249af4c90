#include "trading/OpenPosForm.h"

#include "forms/SlimForm.h"
#include "platform/Codepage.h"
#include "platform/TradeFormat.h"
#include "texts/LanManager.h"
#include "trading/PosManager.h"
#include "trading/SetOrdForm.h"
#include "trading/TradingHost.h"

#include <QAction>
#include <QFontMetrics>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>

#include <numeric>

namespace {

constexpr int HeaderSlots[12] = {302, 304, 303, 321, 322, 323, 324, 326, 327, 328, 329, 318};

} // namespace

TOpenPosForm::TOpenPosForm(unsigned char kind, TPosManager* positions, TLanManager* lang, TTradingHost* host,
                           QWidget* parent)
    : TGridForm(kind, 11, 5, parent), FPositions(positions), FLang(lang), FHost(host)
{
    setObjectName(QStringLiteral("OpenPosForm"));
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("TBToolbar1"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    TBItem1 = bar->addAction(QString(), this, [this] { SGMainDblClick(); });
    TBItem2 = bar->addAction(QString(), this, [this] { SetOCOorder1Click(); });
    TBItem3 = bar->addAction(QString(), this, [this] { Graph1Click(); });
    TBItem1->setObjectName(QStringLiteral("TBItem1"));
    TBItem2->setObjectName(QStringLiteral("TBItem2"));
    TBItem3->setObjectName(QStringLiteral("TBItem3"));
    SetToolBar(bar);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(TBItem1);
    PopupMenu1->addAction(TBItem2);
    PopupMenu1->addSeparator();
    Properties1 = PopupMenu1->addAction(QString(), this, [this] { Properties1Click(); });
    Properties1->setObjectName(QStringLiteral("Properties1"));
    PopupMenu1->addAction(TBItem3);

    Grid()->CellColors = [this](int col, int row) { return CellColors(col, row); };
    Grid()->OnMouseDown = [this](Qt::MouseButton button, int index, QPoint global) {
        if (FHost)
            FHost->RefreshActiveOrders();
        ClickedIndex = index;
        if (button == Qt::RightButton && index > -1)
            PopupMenu1->popup(global);
    };
    Grid()->OnDblClick = [this] { SGMainDblClick(); };
    connect(Grid(), &QTableWidget::currentCellChanged, this, [this] {
        FSelectedId = SelectedPositionId();
        if (FHost)
            FHost->RefreshActiveOrders();
    });

    FillGrid(0);
    InitLayout();
    BackColor = Props().Colors[0];
    ProfitColor = Props().Colors[1];
    LossColor = Props().Colors[2];
    Ready = true;
    FormResize();
}

QString TOpenPosForm::Txt(int slot) const
{
    return FLang ? AnsiToQt(FLang->Text(slot)) : QString();
}

int TOpenPosForm::DataCount() const
{
    return FPositions ? FPositions->LastIndex + 1 : 0;
}

void TOpenPosForm::MeasureColumns(const QFont& font, int* widths)
{
    if (FPositions)
        FPositions->MeasureColumns(font, widths);
    // The store measures columns 0..10; the position numbers take a width of their own at first.
    if (widths[11] <= 0)
        widths[11] = QFontMetrics(font).horizontalAdvance(QStringLiteral("888888-88XXX"));
}

int TOpenPosForm::MeasureRowHeight(const QFont& font)
{
    int height = 16;
    if (FPositions)
        FPositions->MeasureRowHeight(font, height);
    return height;
}

namespace {
constexpr int StatusPad = 10; // a panel's frame and its label's margins
} // namespace

int TOpenPosForm::WholeTextsWidth() const
{
    // From this client width on the panels share the width with every label and figure whole.
    const QFontMetrics metrics(StatusBar()->font());
    int sum = 0;
    for (int i = 0; i < 5; ++i)
        sum += metrics.horizontalAdvance(StatusText(i)) + StatusPad;
    return sum + SlimForm->FrameSize().width();
}

std::vector<int> TOpenPosForm::StatusWidths(int clientWidth) const
{
    if (!Ready) {
        const int fifth = clientWidth / 5;
        return {fifth, fifth, fifth, fifth, clientWidth - 4 * fifth};
    }
    const int a = clientWidth * 19 / 100, c = clientWidth * 28 / 100, d = clientWidth * 15 / 100;
    const std::vector<int> shares {a, a, c, d, clientWidth - 2 * a - c - d};
    // The fixed shares cut the balance and equity labels below about 700 pixels (to "…: 100 000.00")
    // while the margin's panel had room to spare: where a text does not fit its share, the panels share
    // the width by what their texts need.
    const QFontMetrics metrics(StatusBar()->font());
    constexpr int Pad = StatusPad;
    std::vector<int> whole, least, figures;
    bool fit = true;
    for (int i = 0; i < 5; ++i) {
        const QString text = StatusText(i);
        const int colon = int(text.lastIndexOf(QLatin1Char(':')));
        whole.push_back(metrics.horizontalAdvance(text) + Pad);
        // The figure whole and the first letters of its label.
        least.push_back(colon < 0 ? whole.back()
                                  : metrics.horizontalAdvance(text.left(2) + QChar(0x2026) + text.mid(colon)) + Pad);
        figures.push_back(colon < 0 ? whole.back()
                                    : metrics.horizontalAdvance(QString(QChar(0x2026)) + text.mid(colon)) + Pad);
        fit = fit && whole.back() <= shares[size_t(i)];
    }
    if (fit)
        return shares;
    const auto sum = [](const std::vector<int>& v) { return std::accumulate(v.begin(), v.end(), 0); };
    std::vector<int> widths;
    if (sum(whole) <= clientWidth) {
        // Every text whole; the room left over goes by the shares.
        const int spare = clientWidth - sum(whole);
        for (size_t i = 0; i < 5; ++i)
            widths.push_back(whole[i] + int(static_cast<long long>(spare) * shares[i] / std::max(1, clientWidth)));
    } else if (sum(least) <= clientWidth) {
        // Every figure whole; each label keeps of itself what the room left over allows, by its length.
        const int spare = clientWidth - sum(least), cut = sum(whole) - sum(least);
        for (size_t i = 0; i < 5; ++i)
            widths.push_back(least[i] + int(static_cast<long long>(spare) * (whole[i] - least[i]) / std::max(1, cut)));
    } else if (sum(figures) <= clientWidth) {
        // Narrower still: the figures stay whole before any label keeps a letter.
        const int spare = clientWidth - sum(figures), cut = sum(least) - sum(figures);
        for (size_t i = 0; i < 5; ++i)
            widths.push_back(figures[i] +
                             int(static_cast<long long>(spare) * (least[i] - figures[i]) / std::max(1, cut)));
    } else {
        return shares;
    }
    widths.back() += clientWidth - sum(widths);
    return widths;
}

void TOpenPosForm::FillGrid(int mode)
{
    TStringGrid* grid = Grid();
    // Rows taken away below move the grid's current row, and with it the selection: it is put back after.
    const int selected = FSelectedId;
    if (mode == 0) {
        const QString caption = Txt(335);
        setWindowTitle(caption);
        TBItem1->setText(Txt(341));
        TBItem2->setText(Txt(342));
        TBItem3->setText(Txt(343));
        Properties1->setText(Txt(83));
    }
    const int last = FPositions ? FPositions->LastIndex : -1;
    const int rows = last + 2;
    if (grid->RowCount() != rows || mode == 0) {
        grid->SetColCount(LastCol + 1);
        grid->SetRowCount(std::max(rows, 2));
        if (mode == 0)
            for (int c = 0; c <= LastCol; ++c)
                grid->SetCell(c, 0, Txt(HeaderSlots[c]));
        if (last < 0)
            for (int c = 0; c <= LastCol; ++c)
                grid->SetCell(c, 1, QString());
        FormResize();
    }
    for (int i = 0; i <= last; ++i) {
        TIPString row = FPositions->GetGridRow(i);
        const bool changed = row.ReadByte() != 0;
        if (!changed && mode == 1)
            continue;
        for (int c = 0; c <= LastCol; ++c)
            grid->SetCell(c, i + 1, AnsiToQt(row.ReadString()));
    }
    // The selected position keeps its mark wherever the new order of the list put it. Once the server has
    // closed it, nothing is marked: the row it left holds a position the user never chose.
    bool found = selected < 0;
    for (int i = 0; !found && i <= last; ++i)
        if (FPositions->Items[i].Id == selected) {
            if (grid->Row() != i + 1)
                grid->SetRow(i + 1);
            found = true;
        }
    if (!found)
        grid->ClearRow();
    FSelectedId = SelectedPositionId();
    if (mode == 1)
        grid->viewport()->update();
    // Without a position the three commands have nothing to act on: they show it.
    for (QAction* command : {TBItem1, TBItem2, TBItem3})
        command->setEnabled(last >= 0);
    ShowTotals();
}

void TOpenPosForm::ShowTotals()
{
    if (!FPositions)
        return;
    SetStatusText(0, Txt(336) + AnsiToQt(CurrToGrouped(FPositions->Balance, 2)));
    // A figure that could not be computed from the server's values shows "-".
    SetStatusText(1, Txt(337) + AnsiToQt(FigureGrouped(CurrTimes(FPositions->UsedMargin, CurrencyScale), 0)));
    SetStatusText(2, Txt(338) + AnsiToQt(FigureGrouped(FPositions->FreeMargin, 2)));
    SetStatusText(3, Txt(339) + AnsiToQt(FigureGrouped(FPositions->ProfitLoss, 2)));
    SetStatusText(4, Txt(340) + AnsiToQt(FigureGrouped(FPositions->Equity, 2)));
    // A figure grown longer may need the panels shared again.
    for (int i = 0; i < 5; ++i)
        if (StatusTextCut(i)) {
            ApplyStatusWidths();
            break;
        }
}

TCellColors TOpenPosForm::CellColors(int col, int row) const
{
    TCellColors c {ColorToQt(BackColor), ColorToQt(LossColor)};
    const int last = FPositions ? FPositions->LastIndex : -1;
    if (row > last + 1) {
        c.Font = Qt::white;
    } else if (col == 0 && row == Grid()->Row()) {
        c.Brush = ColorToQt(clNavy);
        c.Font = Qt::white;
    } else if (FPositions->Items[row - 1].Total > 0) {
        c.Font = ColorToQt(ProfitColor);
    }
    return c;
}

int TOpenPosForm::SelectedPositionId() const
{
    const int r = Grid()->Row();
    if (!FPositions || FPositions->LastIndex < 0 || r < 1 || r - 1 > FPositions->LastIndex)
        return -1;
    return FPositions->Items[r - 1].Id;
}

int TOpenPosForm::SelectedPositionIndex() const
{
    const int r = Grid()->Row();
    return FPositions && r >= 1 && r - 1 <= FPositions->LastIndex ? r - 1 : -1;
}

void TOpenPosForm::OpenTicket(bool oco)
{
    const int index = SelectedPositionIndex();
    if (index < 0 || !FHost)
        return;
    const TPosManager::TPosBuf& p = FPositions->Items[index];
    if (!TradingGranted(*FHost, p.Market))
        return;
    TSetOrdForm* ticket = FHost->OpenOrderTicket();
    if (!ticket)
        return;
    const unsigned char closing = p.Side == 0 ? 1 : 0;
    if (oco)
        ticket->SetupOcoForPosition(3, p.Market, p.Symbol, closing, p.Lots, p.Standard, p.Id, 0);
    else
        ticket->SetupOrder(3, p.Market, p.Symbol, closing, p.Lots, p.Standard, p.Id, 0);
}

void TOpenPosForm::SGMainDblClick()
{
    OpenTicket(false);
}

void TOpenPosForm::SetOCOorder1Click()
{
    OpenTicket(true);
}

void TOpenPosForm::Graph1Click()
{
    const int index = SelectedPositionIndex();
    if (index < 0 || !FHost)
        return;
    const TPosManager::TPosBuf& p = FPositions->Items[index];
    if (p.Market != 5)
        FHost->OpenChart(p.Market, p.Symbol);
}

void TOpenPosForm::Properties1Click()
{
    if (FHost)
        FHost->ShowProperties(Kind, PropertiesChanged());
}

void TOpenPosForm::ApplyProperties()
{
    BackColor = Props().Colors[0];
    ProfitColor = Props().Colors[1];
    LossColor = Props().Colors[2];
    TGridForm::ApplyProperties();
}

