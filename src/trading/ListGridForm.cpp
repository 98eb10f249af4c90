/*
 * Base for grid windows that list records, build an HTML page from them and share one popup menu.
 * The constructor wires the Refresh, Preview, Print and Properties actions and the header clicks;
 * subclasses supply ListPage, PageFileName, RefreshCode and SortKeyOf. A header click moves
 * SortKey through NextSortKey and refills the grid. Preview and Print both first write the page
 * whole into the home folder, then hand it to PageHandler, the printer or the desktop.
 */
#include "trading/ListGridForm.h"

#include "forms/NoticeBox.h"
#include "forms/PropForm.h"
#include "platform/Codepage.h"
#include "platform/Helpers.h"
#include "texts/LanManager.h"
#include "trading/TradingEnv.h"
#include "trading/TradingHost.h"

#include <QAction>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QTextDocument>

namespace {

// No shell print verb here: the page goes to the printer the user picks.
void PrintPage(const QString& path)
{
    // Stops without a message when the page cannot be opened or the print dialog is cancelled.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QPrinter printer;
    QPrintDialog dialog(&printer);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QTextDocument page;
    // The page is read as ANSI bytes and converted before it is laid out as HTML.
    page.setHtml(AnsiToQt(file.readAll()));
    page.print(&printer);
}

} // namespace

std::function<void(const QString&, bool)> TListGridForm::PageHandler;

// Keys come in pairs, ascending key then descending key, and the column is the key divided by 2.
// For an ascending key of 4: key 4 becomes 5, and key 5 or any other key becomes 4.
unsigned char NextSortKey(unsigned char key, int ascendingKey)
{
    if (ascendingKey < 0)
        return key;
    return static_cast<unsigned char>(key == ascendingKey ? ascendingKey + 1 : ascendingKey);
}

TListGridForm::TListGridForm(unsigned char kind, int lastCol, int statusPanels, TLanManager* lang,
                             TTradingHost* host, QWidget* parent)
    : TGridForm(kind, lastCol, statusPanels, parent), FLang(lang), FHost(host)
{
    // A single status row, and only when the window has status panels.
    StatusRows = statusPanels > 0 ? 1 : 0;
    if (statusPanels == 0)
        StatusBar()->hide();
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Refresh1 = PopupMenu1->addAction(QString(), this, [this] { Refresh1Click(); });
    Refresh1->setObjectName(QStringLiteral("Refresh1"));
    PopupMenu1->addSeparator();
    Preview1 = PopupMenu1->addAction(QString(), this, [this] { Preview1Click(1); });
    Preview1->setObjectName(QStringLiteral("Preview1"));
    Print1 = PopupMenu1->addAction(QString(), this, [this] { Preview1Click(2); });
    Print1->setObjectName(QStringLiteral("Print1"));
    PopupMenu1->addSeparator();
    Properties1 = PopupMenu1->addAction(QString(), this, [this] { Properties1Click(); });
    Properties1->setObjectName(QStringLiteral("Properties1"));

    Grid()->OnMouseDown = [this](Qt::MouseButton button, int index, QPoint global) {
        // The index is recorded for every button; the menu opens only on a right click over a row
        // index above -1.
        ClickedIndex = index;
        if (button == Qt::RightButton && index > -1)
            PopupMenu1->popup(global);
    };
    // The header's own resize zone takes the presses at a column's edges, so they never sort.
    connect(Grid()->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) { HeaderClicked(column); });
}

QString TListGridForm::Txt(int slot) const
{
    return FLang ? AnsiToQt(FLang->Text(slot)) : QString();
}

void TListGridForm::ShowCommonTexts()
{
    Refresh1->setText(Txt(86));
    Preview1->setText(Txt(87));
    Print1->setText(Txt(88));
    Properties1->setText(Txt(83));
    QHeaderView* header = Grid()->horizontalHeader();
    // SortKey / 2 is the sorted column: a key of 5 marks column 2, and being odd, descending.
    const bool sorts = SortKeyOf(SortKey / 2) >= 0;
    header->setSortIndicatorShown(sorts);
    // An ascending key shows the arrow pointing down, as the terminal always drew it.
    if (sorts)
        header->setSortIndicator(SortKey / 2, SortKey % 2 == 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TListGridForm::WidenToHeaders(const QFont& font, int* widths) const
{
    const QFontMetrics metrics(font);
    const TStringGrid* grid = Grid();
    for (int c = 0; c <= LastCol; ++c) {
        // Sortable columns get 18 extra pixels for the arrow; header text takes 16 pixels of
        // padding and cell text 8.
        const int arrow = SortKeyOf(c) >= 0 ? 18 : 0;
        int widest = metrics.horizontalAdvance(grid->Cell(c, 0)) + 16 + arrow;
        // The samples' widths fall short of some texts in some fonts ("Продажа").
        for (int r = 1; r < grid->RowCount(); ++r)
            widest = std::max(widest, metrics.horizontalAdvance(grid->Cell(c, r)) + 8);
        // Widths only grow here and are never cut below the measured ones.
        widths[c] = std::max(widths[c], widest);
    }
}

void TListGridForm::HeaderClicked(int column)
{
    SortKey = NextSortKey(SortKey, SortKeyOf(column));
    FillGrid(0);
}

void TListGridForm::Refresh1Click()
{
    // Without a host nothing is sent.
    if (!FHost)
        return;
    TIPString request;
    request.AddByte(RefreshCode());
    request.AddString(FHost->UserName());
    FHost->QueueRequest(request);
}

QString TListGridForm::PagePath() const
{
    return DefaultTradingEnv().HomeFolder() + QLatin1Char('/') + PageFileName();
}

void TListGridForm::Preview1Click(int tag)
{
    const QString path = PagePath();
    // A non-zero result means the page was not written; nothing is opened or printed then.
    if (SaveTextToFile(path, ListReportPage(ListPage())) != 0) {
        DefaultTradingEnv().Log(QtToAnsi(SlotText(1022, "Cannot write %1").arg(path)));
        return;
    }
    // Tag 1 opens the page; any other tag prints it.
    if (PageHandler)
        PageHandler(path, tag != 1);
    else if (tag != 1)
        PrintPage(path);
    else
        OpenFileOrTell(this, path);
}

void TListGridForm::Properties1Click()
{
    TPropForm dialog(this);
    // The dialog gets the window's kind and the callback that applies changed properties.
    dialog.Setup(Kind, PropertiesChanged());
    dialog.exec();
}
