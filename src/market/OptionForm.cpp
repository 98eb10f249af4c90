#include "market/OptionForm.h"

#include "forms/ChildForm.h"
#include "market/MarketHost.h"
#include "market/OptionHost.h"
#include "market/OptionManager.h"
#include "market/QuoteManager.h"
#include "platform/Codepage.h"
#include "platform/FileUtil.h"
#include "platform/Helpers.h"
#include "texts/LanManager.h"

#include <QAction>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>
#include <array>

namespace {

// The header row in the interface language, for the grid and the printed page alike: every column's word
// from the text table, so that no row mixes two languages.
const char* const Headers[TOptionManager::ColumnCount] = {"Name", "Last", "Last, $", "Change",
                                                          "Time", "High", "Low", "Open interest"};
constexpr int HeaderSlot = 917;

// Page text: the symbols and captions come from the server and must not become markup.
AnsiString HtmlEscaped(const AnsiString& text)
{
    AnsiString out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// A host name as DNS knows it: letters, digits, hyphens and dots, no empty label.
bool IsHostName(const QString& host)
{
    if (host.isEmpty() || host.size() > 253)
        return false;
    for (const QString& label : host.split('.')) {
        if (label.isEmpty() || label.size() > 63 || label.startsWith('-') || label.endsWith('-'))
            return false;
        for (QChar c : label)
            if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != '-')
                return false;
    }
    return true;
}

} // namespace

QUrl OptionCalculatorUrl(const AnsiString& webHost, const AnsiString& symbol)
{
    QString text = AnsiToQt(webHost).trimmed();
    while (text.endsWith('/'))
        text.chop(1);
    QString scheme = QStringLiteral("http");
    const int sep = text.indexOf(QLatin1String("://"));
    if (sep >= 0) {
        scheme = text.left(sep).toLower();
        text = text.mid(sep + 3);
    }
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return QUrl();
    QString host = text;
    int port = -1;
    const int colon = text.lastIndexOf(':');
    if (colon >= 0) {
        bool ok = false;
        port = text.mid(colon + 1).toInt(&ok);
        if (!ok || port < 1 || port > 65535)
            return QUrl();
        host = text.left(colon);
    }
    if (!IsHostName(host))
        return QUrl();
    // Built from its encoded form: the symbol's windows-1251 bytes stay as they are, percent-encoded, and
    // every byte but the unreserved ones is encoded, so "+", "&" and "#" stay part of the symbol.
    QByteArray encoded = scheme.toLatin1() + "://" + host.toLower().toLatin1();
    if (port > 0)
        encoded += ':' + QByteArray::number(port);
    encoded += "/opt/option.php?symb=" + symbol.toPercentEncoding();
    const QUrl url = QUrl::fromEncoded(encoded, QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}

TOptionForm::TOptionForm(unsigned char kind, TQuoteManager* quotes, TOptionHost* host, TIPString table,
                         const AnsiString& underlying, QWidget* parent)
    : TGridForm(kind, kind == wkActiveOptionTable ? 4 : 7, 0, parent), FQuotes(quotes), FHost(host),
      FTable(std::make_unique<TOptionManager>(quotes, underlying, std::move(table)))
{
    setObjectName(QStringLiteral("OptionForm"));
    StatusRows = 0;
    StatusBar()->hide();

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Refresh1 = PopupMenu1->addAction(QString(), this, [this] { Refresh1Click(); });
    PopupMenu1->addSeparator();
    // A popup whose option left the table acts on nothing.
    OptionCalculator1 = PopupMenu1->addAction(QString(), this, [this] { OptionCalculator1Click(FPopupRow); });
    PopupMenu1->addSeparator();
    Alarm1 = PopupMenu1->addAction(QString(), this, [this] {
        if (FPopupRow >= 0)
            Alarm1Click(FPopupRow);
    });
    Order1 = PopupMenu1->addAction(QString(), this, [this] {
        if (FPopupRow >= 0)
            Order1Click(FPopupRow);
    });
    PopupMenu1->addSeparator();
    Preview1 = PopupMenu1->addAction(QString(), this, [this] { Preview1Click(1); });
    Print1 = PopupMenu1->addAction(QString(), this, [this] { Preview1Click(2); });
    PopupMenu1->addSeparator();
    Properties1 = PopupMenu1->addAction(QString(), this, [this] { Properties1Click(); });

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("TBToolbar1"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    TBItem1 = bar->addAction(QString(), this, [this] { Refresh1Click(); });
    // No marked row (its option left the table): nothing to act on until the user chooses one.
    TBItem4 = bar->addAction(QString(), this, [this] {
        if (GridIndex() >= 0)
            Order1Click(GridIndex());
    });
    TBItem3 = bar->addAction(QString(), this, [this] {
        if (GridIndex() >= 0)
            Alarm1Click(GridIndex());
    });
    TBItem6 = bar->addAction(QString(), this, [this] { Preview1Click(0); });
    TBItem7 = bar->addAction(QString(), this, [this] { Properties1Click(); });
    const char* names[] = {"TBItem1", "TBItem4", "TBItem3", "TBItem6", "TBItem7"};
    QAction* items[] = {TBItem1, TBItem4, TBItem3, TBItem6, TBItem7};
    for (int i = 0; i < 5; ++i)
        items[i]->setObjectName(QString::fromLatin1(names[i]));
    SetToolBar(bar);
    if (Kind == wkActiveOptionTable) {
        Refresh1->setVisible(false);
        TBItem1->setVisible(false);
    }

    Grid()->CellColors = [this](int col, int row) { return CellColors(col, row); };
    Grid()->OnMouseDown = [this](Qt::MouseButton button, int index, QPoint global) {
        ClickedIndex = index;
        if (button == Qt::RightButton && index >= 0) {
            FPopupRow = index;
            FPopupSymbol = FTable->GetSymbol(index);
            PopupMenu1->popup(global);
        }
    };
    Grid()->OnDblClick = [this] { Order1Click(ClickedIndex); };
    connect(Grid(), &QTableWidget::currentCellChanged, this, [this] {
        FMarkedSymbol = FTable->GetSymbol(GridIndex());
        // The mark moves to another row's name cell, which the grid does not repaint of itself.
        Grid()->viewport()->update();
    });

    FillGrid(0);
    FSizeFromRows = Props().Width == 0 || Props().Height == 0;
    FKindSizeBefore = QSize(Props().Width, Props().Height);
    InitLayout();
    Ready = true;
    FormResize();
}

TOptionForm::~TOptionForm() = default;

void TOptionForm::closeEvent(QCloseEvent* event)
{
    TGridForm::closeEvent(event);
    // Its one loading row is no size the user left: the next table of the kind grows to its rows, or opens
    // at the size kept before. Unless another window of the kind has written its size since.
    TWindowProps& p = Props();
    if (event->isAccepted() && Kind == wkOptionTable && FTable->LastIndex < 0 && p.Width == ClientWidth() &&
        p.Height == ClientHeight() - BarsHeight()) {
        p.Width = FKindSizeBefore.width();
        p.Height = FKindSizeBefore.height();
    }
}

QString TOptionForm::Txt(int slot, const char* english) const
{
    return FHost ? FHost->Text(slot, english) : QString::fromUtf8(english);
}

QString TOptionForm::Header(int column) const
{
    return Txt(HeaderSlot + column, Headers[column]);
}

AnsiString TOptionForm::UnderlyingName() const
{
    return FTable->Underlying;
}

int TOptionForm::DataCount() const
{
    return FTable->LastIndex + 1;
}

int TOptionForm::GridIndex() const
{
    return Grid()->Row() - 1;
}

void TOptionForm::MeasureColumns(const QFont& font, int* widths)
{
    TOptionManager::MeasureColumns(font, widths);
    // Option names are longer than the sample: the name column takes the widest one whole, and every
    // column its header.
    const QFontMetrics metrics(font);
    for (int c = 0; c <= LastCol; ++c)
        widths[c] = std::max(widths[c], metrics.horizontalAdvance(Header(c)) + 12);
    for (int i = 0; i <= FTable->LastIndex; ++i)
        widths[0] = std::max(widths[0], metrics.horizontalAdvance(AnsiToQt(FTable->GetSymbol(i))) + 8);
}

int TOptionForm::MeasureRowHeight(const QFont& font)
{
    int height = 16;
    TOptionManager::MeasureRowHeight(font, &height);
    return height;
}

void TOptionForm::SetCaption(const QString& caption)
{
    setWindowTitle(caption);
}

void TOptionForm::FillGrid(int)
{
    // The window of every option counts the rows of this refill, not of the one before.
    const AnsiString marked = FMarkedSymbol;
    if (Kind == wkActiveOptionTable && FQuotes)
        FTable->Load(FQuotes->GetQuoteRows(mkOPT));
    const int last = FTable->LastIndex;
    const QString underlying = AnsiToQt(FTable->Underlying);
    if (Kind == wkActiveOptionTable) {
        SetCaption(Txt(424, "Active option table") + QStringLiteral(" (%1)").arg(last + 1));
    } else if (last >= 0 || FTable->TableTime != 0) {
        // A reply without rows (a root the server has no options for) is an answer too: the window said it
        // was loading for as long as it stayed open.
        const int offset = FQuotes && FQuotes->Host() ? FQuotes->Host()->HourOffset() : 0;
        SetCaption(Txt(423, "Option table") + ' ' + underlying + QStringLiteral(" (%1),   ").arg(last + 1) +
                   AnsiToQt(TimeToText(2, FTable->TableTime, offset, true)));
    } else {
        SetCaption(Txt(423, "Option table") + ' ' + underlying + QStringLiteral("   ") + Txt(928, "Loading... Please wait."));
    }
    Refresh1->setText(Txt(86, "Refresh"));
    Preview1->setText(Txt(87, "Preview"));
    Print1->setText(Txt(88, "Print"));
    Properties1->setText(Txt(83, "Properties"));
    Alarm1->setText(Txt(29, "Set Alarm"));
    Order1->setText(Txt(30, "Set Order"));
    OptionCalculator1->setText(Txt(621, "Option Calculator"));
    TBItem1->setText(Refresh1->text());
    TBItem4->setText(Order1->text());
    TBItem3->setText(Alarm1->text());
    TBItem6->setText(Print1->text());
    TBItem7->setText(Properties1->text());

    TStringGrid* grid = Grid();
    grid->SetColCount(LastCol + 1);
    for (int c = 0; c <= LastCol; ++c)
        grid->SetCell(c, 0, Header(c));
    grid->SetRowCount(last >= 0 ? last + 2 : 2);
    for (int i = 0; i <= last; ++i) {
        TIPString texts = FTable->GetRowTexts(i);
        for (int c = 0; c <= LastCol; ++c)
            grid->SetCell(c, i + 1, AnsiToQt(texts.ReadString()));
    }
    if (last < 0)
        for (int c = 0; c <= LastCol; ++c)
            grid->SetCell(c, 1, QString());
    if (!marked.isEmpty()) {
        const int at = RowOf(marked);
        if (at < 0)
            grid->ClearRow();
        else if (grid->Row() != at + 1)
            grid->SetRow(at + 1);
    }
    FMarkedSymbol = FTable->GetSymbol(GridIndex());
    if (!FPopupSymbol.isEmpty())
        FPopupRow = RowOf(FPopupSymbol);
    grid->viewport()->update();
    FormResize();
}

int TOptionForm::RowOf(const AnsiString& symbol) const
{
    for (int i = 0; !symbol.isEmpty() && i <= FTable->LastIndex; ++i)
        if (FTable->GetSymbol(i) == symbol)
            return i;
    return -1;
}

void TOptionForm::LoadTable(TIPString table)
{
    Ready = false;
    const bool wasEmpty = FTable->LastIndex < 0;
    FTable->Load(std::move(table));
    // A window that opened loading is one row high: its first rows size it from their count, unless it
    // opened at the size the last window of the kind was left at.
    const bool grows = wasEmpty && FTable->LastIndex >= 0 && FSizeFromRows;
    if (grows) {
        Props().Height = 0;
        // The option names come with the rows and widen the name column: the window widens with it, as
        // far as a first layout of these rows would make it (the first layout adds the scroll bar's room).
        std::array<int, 30> widths {};
        MeasureColumns(Props().Font, widths.data());
        int need = 12;
        for (int c = 0; c <= LastCol; ++c)
            need += widths[static_cast<size_t>(c)] + 1;
        Props().Width = std::max(Props().Width, need);
    }
    const QSize before = size();
    FillGrid(0);
    InitLayout();
    // The window is on screen already: its frame takes the new size too. One that opened inside its
    // desktop stays inside it; one placed in a scrolled layout keeps its place.
    if (grows && Frame() != this && !(Frame()->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized))) {
        const QMdiSubWindow* sub = SubWindow();
        const QRect area = sub && sub->mdiArea() ? sub->mdiArea()->viewport()->rect() : QRect();
        const bool inside = area.isValid() && area.contains(Frame()->geometry());
        Frame()->resize(Frame()->size() + (size() - before));
        if (inside) {
            FitIntoArea(Frame(), area);
            // Grown, it may cover the windows it opened beside: the free room rule of a new window again.
            QList<QWidget*> others;
            for (QMdiSubWindow* other : sub->mdiArea()->subWindowList())
                others.append(other);
            OpenInFreeRoom(Frame(), others, area);
        }
    }
    Ready = true;
    FormResize();
}

TCellColors TOptionForm::CellColors(int col, int row) const
{
    // The toolbar's Set Order and Set Alarm act on the selected row: its name cell shows which, as the
    // terminal's other grids show theirs.
    if (col == 0 && row == Grid()->Row() && row - 1 <= FTable->LastIndex)
        return {ColorToQt(clNavy), Qt::white};
    const TWindowProps& p = Props();
    const TDateTime server = FHost ? FHost->ServerTime() : 0;
    const bool active = FTable->IsActiveRow(row - 1, server);
    return {ColorToQt(p.Colors[0]), ColorToQt(active ? p.Colors[1] : p.Colors[2])};
}

bool TOptionForm::PopupAt(const QPoint& pos, bool exec)
{
    const int index = Grid()->IndexAt(pos.y());
    if (index < 0)
        return false;
    FPopupRow = index;
    FPopupSymbol = FTable->GetSymbol(index);
    ClickedIndex = index;
    if (exec)
        PopupMenu1->popup(Grid()->viewport()->mapToGlobal(pos));
    return true;
}

void TOptionForm::Refresh1Click()
{
    if (Kind != wkOptionTable || !FHost)
        return;
    const QString underlying = AnsiToQt(FTable->Underlying);
    FHost->OpenOptionTable(FTable->Underlying, true);
    SetCaption(Txt(423, "Option table") + ' ' + underlying + QStringLiteral(" (%1)   ").arg(FTable->LastIndex + 1) +
               Txt(929, "Refreshing..."));
}

void TOptionForm::Order1Click(int index)
{
    if (!FHost)
        return;
    // The single empty row of an empty table opens a blank ticket for options.
    FHost->SetupOrder(FTable->GetSymbol(index), FTable->GetLast(index));
}

void TOptionForm::Alarm1Click(int index)
{
    if (FHost)
        FHost->SetupAlarm(FTable->GetSymbol(index));
}

void TOptionForm::OptionCalculator1Click(int index)
{
    if (!FHost || index < 0 || index > FTable->LastIndex)
        return;
    const QUrl url = OptionCalculatorUrl(FHost->WebHost(), FTable->GetSymbol(index));
    if (!url.isValid()) {
        FHost->LogLine(QtToAnsi(SlotText(1045, "Option calculator: the web host \"%1\" is not an address").arg(AnsiToQt(FHost->WebHost()))));
        return;
    }
    FHost->OpenExternal(url);
}

AnsiString TOptionForm::BuildHtml() const
{
    const char* const crlf = "\r\n";
    AnsiString page;
    page += AnsiString("<html><title>KLV Option's data</title>") + crlf;
    page += AnsiString("<head>") + crlf;
    page += AnsiString("<LINK REL=STYLESHEET TYPE=\"text/css\" HREF=\"News/Style.css\"></head>") + crlf;
    page += AnsiString("<META http-equiv=\"Content-Language\" content=\"ru\">") + crlf;
    page += AnsiString("<META http-equiv=Content-Type content=\"text/html; charset=windows-1251\">") + crlf;
    page += AnsiString("</head>") + crlf;
    page += AnsiString("<body><center>") + crlf;
    page += AnsiString("<table>") + crlf;
    page += "<tr><td style=\"text-align:center;color:#A11\" colspan=7>" + HtmlEscaped(QtToAnsi(windowTitle())) +
            "</td></tr>" + crlf;
    page += AnsiString("<tr>") + crlf;
    for (int c = 0; c < TOptionManager::ColumnCount; ++c)
        page += AnsiString("<td class=\"header\">") + HtmlEscaped(QtToAnsi(Header(c))) + "</td>" + crlf;
    page += AnsiString("</tr>") + crlf;
    const TDateTime server = FHost ? FHost->ServerTime() : 0;
    for (int i = 0; i <= FTable->LastIndex; ++i) {
        page += AnsiString("<tr>") + crlf;
        const bool active = FTable->IsActiveRow(i, server);
        TIPString texts = FTable->GetRowTexts(i);
        for (int c = 0; c <= LastCol; ++c) {
            const AnsiString text = HtmlEscaped(texts.ReadString());
            if (active)
                page += "<td width=\"40\" class=\"viewstr0\"><div style=\"color:#00F\">" + text + "&nbsp;</div></td>" + crlf;
            else
                page += "<td width=\"40\" class=\"viewstr0\">" + text + "&nbsp;</td>" + crlf;
        }
        page += AnsiString("</tr>") + crlf;
    }
    page += AnsiString("</table><br>") + crlf;
    page += AnsiString("</center></body></html>") + crlf;
    return page;
}

void TOptionForm::Preview1Click(int tag)
{
    if (!FHost)
        return;
    const QString path = FHost->HomeFile(QStringLiteral("/Options.html"));
    if (!WriteFileWhole(path, BuildHtml())) {
        FHost->LogLine(QtToAnsi(SlotText(1022, "Cannot write %1").arg(path)));
        return;
    }
    if (tag == 1)
        FHost->OpenExternal(QUrl::fromLocalFile(path));
    else
        FHost->PrintPage(path);
}

void TOptionForm::Properties1Click()
{
    if (FHost)
        FHost->ShowProperties(Kind, PropertiesChanged());
}

