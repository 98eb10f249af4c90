// Quote tables: the watch list's cell texts, sort and configuration image, and its window over the grid:
// marks and blinking, the header sort cycle, colours, the popup on the clicked row and the layout record.
#include "connection/ServiceFlags.h"
#include "forms/PropForm.h"
#include "forms/SlimForm.h"
#include "forms/WindowProps.h"
#include "market/FUTManager.h"
#include "market/QuoteForm.h"
#include "market/QuoteManager.h"
#include "market/QuoteTableHost.h"
#include "market/SymbTable.h"
#include "platform/Clock.h"
#include "platform/Codepage.h"
#include "platform/PaintPacer.h"
#include "platform/Helpers.h"
#include "support/MarketHostDouble.h"
#include "support/PaceClock.h"
#include "support/TempHome.h"
#include "support/TestEnv.h"
#include "testbroker/BrokerMarket.h"
#include "texts/LanManager.h"

#include <QApplication>
#include <QBackingStore>
#include <limits>
#include <QHeaderView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPaintEvent>
#include <QRegularExpression>
#include <QStyle>
#include <QPainter>
#include <QPicture>
#include <QStyleOptionViewItem>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>

namespace {

class TQuoteTableHostDouble : public TQuoteTableHost
{
public:
    QList<int> Granted = {sfCFDExt, sfFUTExt, sfINFExt, sfOPTExt, sfFXTrading, sfCFDTrading, sfFUTTrading};
    QStringList Calls;
    bool HasService(int flag) const override { return Granted.contains(flag); }
    QString Text(int, const char* english) const override { return english; }
    void GraphRequest(int tag) override { Calls << QString("chart %1").arg(tag); }
    void SetupOrder(int mode, unsigned char market, const AnsiString& name, unsigned char side) override
    {
        Calls << QString("order %1 %2 %3 %4").arg(mode).arg(market).arg(AnsiToQt(name)).arg(side);
    }
    void SetupAlarm(unsigned char market, const AnsiString& name) override
    {
        Calls << QString("alarm %1 %2").arg(market).arg(AnsiToQt(name));
    }
    void OpenOptionTable(const AnsiString& name) override { Calls << "options " + AnsiToQt(name); }
    void EditTable(int kind) override { Calls << QString("edit %1").arg(kind); }
    void RefreshForms(int kind) override { Calls << QString("refresh %1").arg(kind); }
    void UpdateSubscriptions() override { Calls << "subscribe"; }
    // The real dialog, kept for the test to drive instead of shown modally.
    std::unique_ptr<TPropForm> Dialog;
    void ShowProperties(int kind, std::function<void()> onChange) override
    {
        Dialog = std::make_unique<TPropForm>();
        Dialog->Setup(kind, std::move(onChange));
    }
};

// The area of a widget drawn since it was made.
class TPaintRecorder : public QObject
{
public:
    explicit TPaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
    QRegion Region;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            Region += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

TIPString Body(TIPString m)
{
    m.ReadByte();
    return m;
}

class QuoteFormTest : public ::testing::Test
{
protected:
    TTempHome Home;
    TMarketHostDouble Host;
    TQuoteManager Qm{nullptr, Home.Path(), &Host};
    TQuoteTableHostDouble TableHost;
    TQuoteTableProps Props;

    void SetUp() override
    {
        Qm.ReadSymbols(Body(SymbolTablesMessage(AllBrokerSymbols())));
        Qm.ReadOptionSymbols(Body(OptionSymbolsMessage()));
    }
    // A table of the given symbols and column titles, built as the editor builds it.
    void Fill(TSymbTable& t, const QList<QPair<int, const char*>>& symbols, const QList<const char*>& columns,
              bool dynamicSort = false, Currency saturation = 0)
    {
        TIPString s, c, settings;
        s.AddInt(symbols.size() - 1);
        for (const auto& [market, name] : symbols) {
            s.AddByte(static_cast<unsigned char>(market));
            s.AddString(name);
        }
        c.AddInt(columns.size() - 1);
        for (const char* title : columns)
            c.AddString(title);
        settings.AddString("Majors");
        settings.AddByte(saturation > 0 ? 1 : 0);
        settings.AddCurr(saturation);
        settings.AddByte(dynamicSort ? 1 : 0);
        t.Apply(s, c, settings);
    }
    QString Cell(TQuoteForm& form, int row, int column)
    {
        return form.Model()->data(form.Model()->index(row, column), Qt::DisplayRole).toString();
    }
    TColor TextColor(TQuoteForm& form, int row, int column)
    {
        TColor back = 0, text = 0;
        form.Model()->CellColors(row, column, back, text);
        return text;
    }
    void Batch(TQuoteForm& form, const QList<TBrokerQuote>& quotes)
    {
        TQuoteBatch batch;
        Qm.ReadQuoteBatch(Body(QuoteBatchMessage(46000.5, quotes)), batch);
        form.UpdateSymbols(batch);
    }
};

TEST_F(QuoteFormTest, CellTextsFollowEachMarketsFigures)
{
    TSymbTable t(&Qm);
    Fill(t, {{1, "EURUSD"}, {3, "ES0305"}, {4, "DJI"}, {0, "NOSUCH"}},
         {"Type", "Symbol", "Bid", "Ask", "Last", "Change", "%Change", "Exchange", "Category"});
    for (int i = 0; i <= t.LastRow; ++i)
        t.RefreshRow(i);
    auto texts = [&t](int row) {
        QStringList out;
        for (int c = 0; c <= t.LastColumn; ++c)
            out << AnsiToQt(t.CellText(row, t.Columns[c]));
        return out;
    };
    // FX: bid and ask, never a last; the change against the previous close with its sign.
    EXPECT_EQ(texts(0), (QStringList{"FOREX", "EURUSD", "1.0852", "1.0855", "", "+0.0005", "+0.04%", "", ""}));
    // Futures: never a bid or ask; exchange and category from the table.
    EXPECT_EQ(texts(1), (QStringList{"FUTURES", "ES0305", "", "", "6012.50", "+1.25", "+0.02%", "CME", "Indexes"}));
    EXPECT_EQ(texts(2)[4], "43850.50");
    EXPECT_EQ(texts(2)[7], "NYSE");
    // A symbol no table knows keeps its row: type and name only.
    EXPECT_EQ(texts(3), (QStringList{"FOREX", "NOSUCH", "", "", "", "", "", "", ""}));
    // No change with prices: "0" and "0%"; a fall: its own minus sign.
    t.Rows[0].Change = 0;
    EXPECT_EQ(AnsiToQt(t.CellText(0, scChange)), "0");
    EXPECT_EQ(AnsiToQt(t.CellText(0, scPercentChange)), "0%");
    t.Rows[0].Change = -12;
    t.Rows[0].PercentChange = -1100;
    EXPECT_EQ(AnsiToQt(t.CellText(0, scChange)), "-0.0012");
    EXPECT_EQ(AnsiToQt(t.CellText(0, scPercentChange)), "-0.11%");
    t.Rows[0].Change = 1;
    t.Rows[0].PercentChange = 0;
    EXPECT_EQ(AnsiToQt(t.CellText(0, scPercentChange)), "+0.00%");
    // Prices of the server's so far apart that their difference does not fit show "-".
    for (const Currency previous : {Currency(-1), std::numeric_limits<Currency>::min()}) {
        SCOPED_TRACE(previous);
        auto& future = Qm.FUTManager->Items[Qm.FUTManager->FindByName("ES0305")];
        future.Last = std::numeric_limits<Currency>::max();
        future.PrevClose = previous;
        t.RefreshRow(1);
        EXPECT_EQ(texts(1)[5], "-");
        EXPECT_EQ(texts(1)[6], "-");
    }
    // The place of the future, taken by a currency pair, shows no category.
    Fill(t, {{1, "EURUSD"}, {1, "USDJPY"}}, {"Category"});
    t.RefreshRow(1);
    EXPECT_EQ(AnsiToQt(t.CellText(1, scCategory)), "");
}

TEST_F(QuoteFormTest, ConfigurationImageRoundTripsAndRefusesOversizedOnes)
{
    TSymbTable t(&Qm);
    Fill(t, {{3, "CL0405"}, {1, "USDJPY"}}, {"Symbol", "Last"});
    TIPString image;
    t.SaveTo(&image);
    TIPString expected;
    expected.AddInt(1);
    for (auto [id, market, name, file] : {std::tuple{12, 3, "CL0405", "CL"}, {5, 1, "USDJPY", "USDJPY"}}) {
        expected.AddByte(static_cast<unsigned char>(id));
        expected.AddByte(static_cast<unsigned char>(market));
        expected.AddString(name);
        expected.AddByte(1);
        expected.AddByte(0);
        expected.AddString(file);
    }
    expected.AddInt(1);
    expected.AddByte(scSymbol);
    expected.AddByte(scLast);
    expected.AddString("Majors");
    expected.AddByte(0);
    expected.AddCurr(0);
    EXPECT_EQ(image.Body(), expected.Body());

    // Read back: the facade's id wins over the stored one, the stored file name stays.
    TIPString edited = image;
    QByteArray bytes = edited.Body();
    TSymbTable back(&Qm);
    TIPString in(bytes);
    ASSERT_TRUE(back.LoadFrom(&in));
    TIPString again;
    back.SaveTo(&again);
    EXPECT_EQ(again.Body(), image.Body());

    // More rows or columns than the arrays hold: refused with a log line, nothing written past them.
    for (auto [rows, columns] : {std::pair{1500, 0}, {0, 32}, {5000, 0}}) {
        SCOPED_TRACE(rows + columns);
        TIPString big;
        big.AddInt(rows);
        for (int i = 0; i <= rows; ++i) {
            big.AddByte(1);
            big.AddByte(1);
            big.AddString("EURUSD");
            big.AddByte(1);
            big.AddByte(0);
            big.AddString("EURUSD");
        }
        big.AddInt(columns);
        for (int c = 0; c <= columns; ++c)
            big.AddByte(1);
        big.AddString("Big");
        big.AddByte(0);
        big.AddCurr(0);
        TSymbTable refused(&Qm);
        Host.LogLines.clear();
        EXPECT_FALSE(refused.LoadFrom(&big));
        EXPECT_FALSE(Host.LogLines.isEmpty());
        EXPECT_LE(refused.LastRow, TSymbTable::MaxRows - 1);
        EXPECT_LE(refused.LastColumn, TSymbTable::MaxColumns - 1);
    }
}

// The grid's paced repaint comes due under the test's clock and is painted.
void PaintDue(TManualClock& clock, TQuoteForm& form)
{
    clock.AdvanceMs(TPaintPacer::PaceMs);
    for (int i = 0; i < 3; ++i) {
        if (form.RepaintPacer()->Waiting())
            form.RepaintPacer()->Fire(); // its timer, which fires on the real clock
        QApplication::processEvents();
    }
}

TEST_F(QuoteFormTest, BatchMarksRowsUntilTheBlinkPeriodEnds)
{
    TPaceClock time;
    TSymbTable t(&Qm);
    Fill(t, {{1, "EURUSD"}, {3, "ES0305"}, {2, "IBM"}}, {"Symbol", "Bid", "Last"});
    TQuoteForm form(wkQuoteTable, &Qm, &t, &Props, &TableHost);
    form.resize(400, 200);
    form.show();
    QApplication::processEvents();
    const auto cell = [&form](int row, int column) { return form.Grid()->visualRect(form.Model()->index(row, column)); };
    auto painted = std::make_unique<TPaintRecorder>(form.Grid()->viewport());
    Batch(form, {{3, 11, 60300000, 60350000, 60250000}});
    PaintDue(time.Clock, form);
    EXPECT_EQ(Cell(form, 1, 2), "6030.00");
    EXPECT_TRUE(t.IsRowChanged(1));
    EXPECT_FALSE(t.IsRowChanged(0));
    // Only the updated row is drawn again.
    EXPECT_TRUE(painted->Region.contains(cell(1, 0)) && painted->Region.contains(cell(1, 2)));
    EXPECT_FALSE(painted->Region.intersects(cell(0, 1)));
    EXPECT_FALSE(painted->Region.intersects(cell(2, 1)));
    // The marked row is drawn in the blink colour, except in the change columns.
    EXPECT_EQ(TextColor(form, 1, 0), 0x0000FFu);
    EXPECT_TRUE(form.BlinkTimer()->isActive());

    // A second batch inside the period marks two more rows without restarting the period; both are drawn
    // again with their new prices. The period's end clears every mark.
    painted = std::make_unique<TPaintRecorder>(form.Grid()->viewport());
    Batch(form, {{1, 1, 10860, 10862, 10858, 3}, {2, 3, 2251500, 2252000, 2251000, 3}});
    EXPECT_TRUE(t.IsRowChanged(0));
    EXPECT_TRUE(t.IsRowChanged(2));
    PaintDue(time.Clock, form);
    for (int row : {0, 2})
        EXPECT_TRUE(painted->Region.contains(cell(row, 1))) << row;
    EXPECT_EQ(Cell(form, 0, 1), "1.0860");
    EXPECT_EQ(Cell(form, 2, 1), "225.15");
    painted = std::make_unique<TPaintRecorder>(form.Grid()->viewport());
    form.StopBlinkTimer();
    EXPECT_FALSE(t.IsRowChanged(0));
    EXPECT_FALSE(t.IsRowChanged(1));
    EXPECT_FALSE(form.BlinkTimer()->isActive());
    EXPECT_EQ(TextColor(form, 1, 0), 0u);
    QApplication::processEvents();
    for (int row : {0, 1, 2})
        EXPECT_TRUE(painted->Region.contains(cell(row, 0))) << row;

    // Message 17 refreshes and marks the first row of that name.
    TIPString prices;
    prices.AddByte(2);
    prices.AddByte(3);
    Qm.SetPrices(2, 3, &prices, 0); // nothing to read: the row keeps its figures
    form.UpdateSymbol(2, "IBM");
    EXPECT_TRUE(t.IsRowChanged(2));
}

// Within a row's blink period a quote repaints only the cells whose text changed, and lays out only
// their texts; quotes faster than the screen's pace are shown together at its next beat.
TEST_F(QuoteFormTest, QuotesRepaintOnlyTheCellsTheyChangeAtTheScreensPace)
{
    TPaceClock time;
    TSymbTable t(&Qm);
    Fill(t, {{1, "EURUSD"}, {1, "GBPUSD"}}, {"Symbol", "Bid", "Ask", "Last"});
    TQuoteForm form(wkQuoteTable, &Qm, &t, &Props, &TableHost);
    form.resize(400, 200);
    form.show();
    QApplication::processEvents();
    const auto cell = [&form](int row, int column) { return form.Grid()->visualRect(form.Model()->index(row, column)); };
    Batch(form, {{1, 1, 10860, 10862, 10858, 3}});
    PaintDue(time.Clock, form);
    // The prices move, the symbol and the other row do not.
    auto painted = std::make_unique<TPaintRecorder>(form.Grid()->viewport());
    form.Model()->TextsShaped = 0;
    Batch(form, {{1, 1, 10861, 10862, 10858, 3}});
    PaintDue(time.Clock, form);
    EXPECT_EQ(Cell(form, 0, 1), "1.0861");
    EXPECT_TRUE(painted->Region.contains(cell(0, 1)));
    EXPECT_FALSE(painted->Region.intersects(cell(0, 0)));
    EXPECT_FALSE(painted->Region.intersects(cell(1, 1)));
    EXPECT_GE(form.Model()->TextsShaped, 1);
    EXPECT_LE(form.Model()->TextsShaped, 3);
    // Three quotes inside one pace: the grid shows the last at the next beat, none before it.
    painted = std::make_unique<TPaintRecorder>(form.Grid()->viewport());
    for (Currency bid : {10863, 10864, 10865}) {
        Batch(form, {{1, 1, bid, 10866, 10858, 3}});
        time.Clock.AdvanceMs(5);
        QApplication::processEvents();
    }
    EXPECT_EQ(Cell(form, 0, 1), "1.0865") << "the table's figures are up to date at once";
    EXPECT_TRUE(form.RepaintPacer()->Waiting());
    EXPECT_FALSE(painted->Region.intersects(cell(0, 1)));
    PaintDue(time.Clock, form);
    EXPECT_TRUE(painted->Region.contains(cell(0, 1)));
    // What the screen shows is what a whole repaint of the grid shows.
    QWidget* viewport = form.Grid()->viewport();
    const auto* store = dynamic_cast<const QImage*>(viewport->window()->backingStore()->paintDevice());
    ASSERT_NE(store, nullptr);
    const QRect place(viewport->mapTo(viewport->window(), QPoint(0, 0)), viewport->size());
    const QImage screen = store->copy(place).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(screen, viewport->grab().toImage().convertToFormat(QImage::Format_RGB32));
}

TEST_F(QuoteFormTest, CellsDrawOnADeviceThatKeepsNoLaidOutTexts)
{
    TSymbTable t(&Qm);
    Fill(t, {{1, "EURUSD"}}, {"Symbol", "Bid"});
    TQuoteForm form(wkQuoteTable, &Qm, &t, &Props, &TableHost);
    form.resize(400, 200);
    form.show();
    QApplication::processEvents();
    Batch(form, {{1, 1, 10860, 10862, 10858, 3}});
    const QModelIndex index = form.Model()->index(0, 1);
    ASSERT_EQ(Cell(form, 0, 1), "1.0860");
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 120, 20);
    option.font = form.Grid()->font();
    // A picture, as a printed table is drawn: the delegate lays the text out for it alone.
    QPicture picture;
    {
        QPainter p(&picture);
        form.Grid()->itemDelegateForIndex(index)->paint(&p, option, index);
    }
    QImage played(option.rect.size(), QImage::Format_RGB32), screen = played;
    played.fill(Qt::white);
    {
        QPainter p(&played);
        picture.play(&p);
    }
    {
        QPainter p(&screen);
        form.Grid()->itemDelegateForIndex(index)->paint(&p, option, index);
    }
    EXPECT_EQ(played, screen);
    // The figure is there: pixels of another colour than the cell's far right end.
    int inked = 0;
    for (int y = 0; y < played.height(); ++y)
        for (int x = 0; x < played.width(); ++x)
            inked += played.pixel(x, y) != played.pixel(played.width() - 1, played.height() - 1);
    EXPECT_GT(inked, 20);
}

TEST_F(QuoteFormTest, QuotedRowsShowTheTablesAndSettingsOfTheirLatestBatch)
{
    // A quote refreshes only the prices of a row; whatever else changed since shows too.
    TSymbTable t(&Qm);
    Fill(t, {{1, "EURUSD"}, {2, "IBM"}}, {"Symbol", "Price", "High", "Description", "Session"});
    TQuoteForm form(wkQuoteTable, &Qm, &t, &Props, &TableHost);
    Batch(form, {{1, 1, 10860, 0, 0, 3}, {2, 3, 2251500, 0, 0, 3}});
    EXPECT_EQ(Cell(form, 0, 1), "1.0860 / 63");
    EXPECT_EQ(Cell(form, 1, 1), "225.15 / 18");
    EXPECT_EQ(Cell(form, 1, 4), "09:30-16:00");
    Batch(form, {{1, 1, 12000, 0, 0, 3}});
    EXPECT_EQ(Cell(form, 0, 1), "1.2000 / 03");
    EXPECT_EQ(Cell(form, 0, 2), "1.2000");

    // The tables read again with a new description, a price item and a new hour offset before the next
    // quote of each symbol.
    QList<TBrokerSymbol> symbols = AllBrokerSymbols();
    for (TBrokerSymbol& s : symbols)
        if (s.Name == "EURUSD")
            s.Description = "Euro";
    Qm.ReadSymbols(Body(SymbolTablesMessage(symbols)));
    TIPString prices;
    prices.AddCurr(12100);
    prices.AddByte(3);
    prices.AddCurr(13000);
    prices.AddCurr(11000);
    Qm.SetPrices(1, 1, &prices, 0);
    Host.Hours = 2;
    Batch(form, {{1, 1, 12001, 0, 0, 3}, {2, 3, 2251600, 0, 0, 3}});
    EXPECT_EQ(Cell(form, 0, 1), "1.2001 / 04");
    EXPECT_EQ(Cell(form, 0, 2), "1.3000");
    EXPECT_EQ(Cell(form, 0, 3), "Euro");
    EXPECT_EQ(Cell(form, 1, 1), "225.16 / 19");
    EXPECT_EQ(Cell(form, 1, 4), "11:30-18:00");
}

TEST_F(QuoteFormTest, BatchesFindRowsByTheirSymbolsRecordsThroughNewIdsAndSorts)
{
    TSymbTable t(&Qm);
    Fill(t, {{2, "IBM"}, {1, "USDJPY"}, {1, "EURUSD"}}, {"Symbol", "Bid"});
    TQuoteForm form(wkQuoteTable, &Qm, &t, &Props, &TableHost);
    const auto marked = [&t] {
        QStringList rows;
        for (int i = 0; i <= t.LastRow; ++i)
            if (t.IsRowChanged(i))
                rows << AnsiToQt(t.RowSymbol(i));
        return rows;
    };
    // FX id 1 is EURUSD; CMP id 1 is EURUSDCMP, which has no row.
    Batch(form, {{0, 1, 10851, 0, 0, 1}, {1, 1, 10860, 0, 0, 3}});
    EXPECT_EQ(marked(), QStringList({"EURUSD"}));
    form.StopBlinkTimer();

    // The tables come again with the two FX ids swapped: id 1 is USDJPY's now.
    QList<TBrokerSymbol> symbols = AllBrokerSymbols();
    for (TBrokerSymbol& s : symbols)
        if (s.Market == 1 && (s.Name == "EURUSD" || s.Name == "USDJPY"))
            s.Id = s.Name == "EURUSD" ? 5 : 1;
    Qm.ReadSymbols(Body(SymbolTablesMessage(symbols)));
    Batch(form, {{1, 1, 1512400, 0, 0, 3}});
    EXPECT_EQ(marked(), QStringList({"USDJPY"}));
    EXPECT_EQ(Cell(form, 1, 1), "151.24");
    form.StopBlinkTimer();

    // Sorted by symbol, the rows carry their records along.
    form.HeaderClicked(0);
    ASSERT_EQ(AnsiToQt(t.RowSymbol(0)), "EURUSD");
    Batch(form, {{1, 5, 10870, 0, 0, 3}});
    EXPECT_EQ(marked(), QStringList({"EURUSD"}));
    EXPECT_EQ(Cell(form, 0, 1), "1.0870");

    // Rows given other symbols follow them from the first batch on, the second one too.
    Fill(t, {{1, "USDJPY"}, {2, "IBM"}, {1, "EURUSD"}}, {"Symbol", "Bid"});
    for (Currency yen : {1512500, 1512600}) {
        Batch(form, {{1, 1, yen, 0, 0, 3}, {1, 5, 10880, 0, 0, 3}});
        EXPECT_EQ(Cell(form, 0, 1), AnsiToQt(CurrToFixed(yen, 2)));
        EXPECT_EQ(Cell(form, 2, 1), "1.0880");
    }
}

TEST_F(QuoteFormTest, HeaderClicksCycleTheSortAndDynamicSortMovesMarkedRows)
{
    TSymbTable t(&Qm);
    Fill(t, {{1, "USDJPY"}, {1, "EURUSD"}, {1, "GDUSD"}}, {"Symbol", "Bid", "Price"}, true);
    TQuoteForm form(wkQuoteTable, &Qm, &t, &Props, &TableHost);
    auto order = [&] { return QStringList{Cell(form, 0, 0), Cell(form, 1, 0), Cell(form, 2, 0)}; };
    const QStringList original = order();
    form.HeaderClicked(0);
    EXPECT_EQ(order(), (QStringList{"EURUSD", "GDUSD", "USDJPY"}));
    form.HeaderClicked(0);
    EXPECT_EQ(order(), (QStringList{"USDJPY", "GDUSD", "EURUSD"}));
    form.HeaderClicked(0); // unsorted: the order stays as it was
    EXPECT_EQ(order(), (QStringList{"USDJPY", "GDUSD", "EURUSD"}));
    EXPECT_EQ(t.SortDirection, soUnsorted);
    // Price texts sort byte by byte: "10..." before "151..." before "2045...".
    form.HeaderClicked(2);
    EXPECT_EQ(order(), (QStringList{"EURUSD", "USDJPY", "GDUSD"}));

    // Sorted by bid with dynamic sort: a jump of EURUSD's bid moves it, with its mark, to the end.
    form.HeaderClicked(1);
    EXPECT_EQ(order(), (QStringList{"EURUSD", "USDJPY", "GDUSD"}));
    Batch(form, {{1, 1, 99990000, 0, 0, 3}});
    EXPECT_EQ(order(), (QStringList{"USDJPY", "GDUSD", "EURUSD"}));
    EXPECT_TRUE(t.IsRowChanged(2));
    EXPECT_FALSE(t.IsRowChanged(0));
}

TEST_F(QuoteFormTest, DynamicSortPlacesOnlyTheUpdatedRowsAsAWholeSortWould)
{
    // A full table over the broker's symbols: every symbol fills many rows, so keys tie. Each row is
    // tagged in its file name, which no refresh touches.
    std::vector<const TBrokerSymbol*> symbols;
    for (const TBrokerSymbol& s : AllBrokerSymbols())
        if (s.Market <= 4)
            symbols.push_back(&s);
    QList<QPair<int, const char*>> rows;
    for (int i = 0; i < TSymbTable::MaxRows; ++i)
        rows.append({symbols[static_cast<size_t>(i) % symbols.size()]->Market,
                     symbols[static_cast<size_t>(i) % symbols.size()]->Name.constData()});
    TSymbTable t(&Qm);
    Fill(t, rows, {"Symbol", "%Change"}, true);
    for (int i = 0; i <= t.LastRow; ++i)
        t.Rows[i].FileName = AnsiString::number(i);
    TQuoteForm form(wkQuoteTable, &Qm, &t, &Props, &TableHost);
    form.HeaderClicked(1);
    form.HeaderClicked(1); // descending
    Batch(form, {ScriptedQuote(*symbols[0], 1)});

    std::mt19937 random(11);
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(round);
        std::map<AnsiString, int> before;
        for (int i = 0; i <= t.LastRow; ++i)
            before[t.Rows[i].FileName] = i;
        const TBrokerSymbol& moved = *symbols[random() % symbols.size()];
        int marked = 0;
        for (int i = 0; i <= t.LastRow; ++i)
            marked += t.RowSymbol(i) == moved.Name ? 1 : 0;
        const long compares = t.SortComparisons;
        Batch(form, {ScriptedQuote(moved, static_cast<int>(random() % 50))});
        // What a whole stable sort gives: keys in order, equal keys in their order before the batch.
        for (int i = 1; i <= t.LastRow; ++i) {
            const auto& a = t.Rows[i - 1];
            const auto& b = t.Rows[i];
            ASSERT_GE(a.PercentChange, b.PercentChange) << i;
            if (a.PercentChange == b.PercentChange) {
                ASSERT_LT(before[a.FileName], before[b.FileName]) << i;
            }
        }
        // Only the marked rows were placed: m·(log m + log n) comparisons, not the n·log n of a whole sort.
        const double bound = marked * (std::log2(marked) + std::log2(t.LastRow + 1) + 2);
        EXPECT_LE(t.SortComparisons - compares, bound);
    }
}

TEST_F(QuoteFormTest, HeaderClickFindsItsColumnWhenScrolledAndNotAtABorder)
{
    TSymbTable t(&Qm);
    Fill(t, {{1, "USDJPY"}, {1, "EURUSD"}}, {"Symbol", "Bid", "Ask", "High", "Low"});
    TQuoteForm form(wkQuoteTable, &Qm, &t, &Props, &TableHost);
    form.resize(300, 150);
    form.show();
    QTableView* grid = form.Grid();
    QHeaderView* header = grid->horizontalHeader();
    // The user widened the columns past the window and scrolled to the right.
    for (int c = 0; c < 5; ++c)
        grid->setColumnWidth(c, 150);
    QApplication::processEvents();
    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    ASSERT_GT(grid->horizontalScrollBar()->value(), 0);
    const int low = 4; // its left edge is scrolled off: x counted from the grid's edge would hit another column
    const int left = header->sectionViewportPosition(low);
    const int y = header->height() / 2;
    // Near a border the press resizes: nothing sorts.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(left + 1, y));
    EXPECT_EQ(t.SortDirection, soUnsorted);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(left + 40, y));
    EXPECT_EQ(t.SortColumn, scLow);
    EXPECT_EQ(t.SortDirection, soAscending);
}

TEST_F(QuoteFormTest, PopupActsOnTheRowThatWasRightClicked)
{
    TSymbTable t(&Qm);
    Fill(t, {{1, "EURUSD"}, {3, "ES0305"}, {0, "EURUSDCMP"}, {4, "DJI"}}, {"Symbol", "Bid", "Ask"});
    Qm.FUTManager->Items[0].HasOptions = true;
    TQuoteForm form(wkQuoteTable + 2, &Qm, &t, &Props, &TableHost);
    form.resize(500, 300);
    form.show();
    QTableView* grid = form.Grid();
    grid->setCurrentIndex(form.Model()->index(0, 0)); // the current row is EURUSD
    const QRect es = grid->visualRect(form.Model()->index(1, 2));
    ASSERT_TRUE(form.PopupAt(es.center(), false));
    EXPECT_EQ(form.PopupRow(), 1);
    EXPECT_TRUE(form.OptionTable1->isVisible());
    EXPECT_TRUE(form.RefreshFutures1->isVisible());
    form.SetOrder1Click();
    form.GraphRequestClick(4);
    form.Alarm1Click();
    form.OptionTable1Click();
    EXPECT_EQ(TableHost.Calls, (QStringList{"order 2 3 ES0305 0", "chart 30114", "alarm 3 ES0305", "options ES0305"}));

    // A composite row cannot be ordered; an index without its service shows no chart.
    ASSERT_TRUE(form.PopupAt(grid->visualRect(form.Model()->index(2, 0)).center(), false));
    EXPECT_FALSE(form.SetOrder1->isEnabled());
    TableHost.Granted.removeAll(sfINFExt);
    ASSERT_TRUE(form.PopupAt(grid->visualRect(form.Model()->index(3, 0)).center(), false));
    EXPECT_FALSE(form.Graph1->isEnabled());
    EXPECT_FALSE(form.OptionTable1->isVisible());
    // A double-click on the bid of the FX row sells.
    TableHost.Calls.clear();
    form.CellDoubleClicked(0, 1);
    EXPECT_EQ(TableHost.Calls, (QStringList{"order 2 1 EURUSD 1"}));
}

// Rows moved by the dynamic sort while the popup menu is open: its commands act on the row it was opened
// for, and the selection stays with the symbol it was on.
TEST_F(QuoteFormTest, DynamicSortKeepsThePopupAndTheSelectionOnTheirSymbols)
{
    TSymbTable t(&Qm);
    Fill(t, {{1, "USDJPY"}, {1, "EURUSD"}, {1, "GDUSD"}}, {"Symbol", "Bid", "Price"}, true);
    TQuoteForm form(wkQuoteTable, &Qm, &t, &Props, &TableHost);
    form.resize(500, 300);
    form.show();
    form.HeaderClicked(1); // by bid
    ASSERT_EQ(Cell(form, 0, 0), "EURUSD");
    QTableView* grid = form.Grid();
    ASSERT_TRUE(form.PopupAt(grid->visualRect(form.Model()->index(0, 1)).center(), false));
    Batch(form, {{1, 1, 99990000, 0, 0, 3}}); // EURUSD's bid jumps: its row goes to the end
    ASSERT_EQ(Cell(form, 2, 0), "EURUSD");
    EXPECT_EQ(grid->currentIndex().row(), 2);
    EXPECT_EQ(grid->currentIndex().column(), 1);
    form.Alarm1Click();
    form.SetOrder1Click();
    EXPECT_EQ(TableHost.Calls, (QStringList{"alarm 1 EURUSD", "order 2 1 EURUSD 1"}));
}

TEST_F(QuoteFormTest, GradientAndUsdPairsAndZeroSaturation)
{
    TSymbTable t(&Qm);
    Fill(t, {{1, "EURUSD"}, {1, "USDJPY"}}, {"Symbol", "Change"}, false, 20000); // 2 %
    TQuoteForm form(wkQuoteTable, &Qm, &t, &Props, &TableHost);
    t.Rows[0].Change = 5;
    t.Rows[0].PercentChange = 10000; // 1 %: half way
    t.Rows[1].Change = 5;
    t.Rows[1].PercentChange = 30000;
    EXPECT_EQ(form.Model()->ChangeSign(0), 1);
    EXPECT_EQ(form.Model()->ChangeSign(1), -1); // a rising dollar pair is drawn as a fall
    EXPECT_EQ(form.Model()->GradientAmount(0), 127);
    EXPECT_EQ(form.Model()->GradientAmount(1), 255);
    // The grid paints each cell's whole rectangle in the row's colour.
    form.resize(300, 120);
    form.show();
    auto pixel = [&form](int row) {
        const QRect cell = form.Grid()->visualRect(form.Model()->index(row, 0));
        return form.Grid()->viewport()->grab().toImage().pixelColor(cell.topLeft() + QPoint(1, 1));
    };
    EXPECT_EQ(pixel(0), ColorToQt(BlendColor(0xFFFFFF, 0x008000, 127)));
    EXPECT_EQ(pixel(1), ColorToQt(0xFF0000));
    // The lowest change has no 64-bit negation: full tint all the same.
    t.Rows[0].PercentChange = std::numeric_limits<Currency>::min();
    EXPECT_EQ(form.Model()->GradientAmount(0), 255);
    t.Rows[0].PercentChange = 10000;
    t.Saturation = 0; // no scale: no tint instead of a division by zero
    EXPECT_EQ(form.Model()->GradientAmount(0), 0);
    form.Grid()->viewport()->update();
    EXPECT_EQ(pixel(0), QColor(255, 255, 255));
}

TEST_F(QuoteFormTest, ColumnsShareTheClientWidthInWholePixels)
{
    TSymbTable t(&Qm);
    Fill(t, {{1, "EURUSD"}, {1, "USDJPY"}, {1, "GDUSD"}, {0, "EURUSDCMP"}, {2, "IBM"}}, {"Symbol", "Bid", "Ask"});
    auto form = std::make_unique<TQuoteForm>(wkQuoteTable, &Qm, &t, &Props, &TableHost);
    form->show();
    QTableView* grid = form->Grid();
    auto widths = [grid] { return QList<int>{grid->columnWidth(0), grid->columnWidth(1), grid->columnWidth(2)}; };
    struct Case
    {
        int Width, Height;
        QList<int> Shares; // available × width div sum, before the leftover pixels
    } cases[] = {
        {400, 400, {192, 115, 77}}, // 400 − (2 + 13) = 385 pixels for 50, 30, 20
        {400, 100, {184, 110, 73}}, // the five rows do not fit: 16 fewer for the scroll bar
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Height);
        for (int col = 0; col < 3; ++col)
            grid->setColumnWidth(col, QList<int>{50, 30, 20}[col]);
        const int next = TQuoteForm::NextExtraColumn() >= 3 ? 0 : TQuoteForm::NextExtraColumn();
        form->resize(c.Width, c.Height);
        QList<int> expected = c.Shares;
        const int available = c.Width - 15 - (c.Height < 400 ? 16 : 0);
        const int leftover = available - (c.Shares[0] + c.Shares[1] + c.Shares[2]);
        for (int k = 0; k < leftover; ++k)
            ++expected[(next + k) % 3];
        EXPECT_EQ(widths(), expected);
        EXPECT_EQ(TQuoteForm::NextExtraColumn(), (next + leftover) % 3);
        EXPECT_EQ(Props.ColWidths[0] + Props.ColWidths[1] + Props.ColWidths[2], available);
        EXPECT_EQ(Props.ClientWidth, c.Width);
        EXPECT_EQ(Props.ClientHeight, c.Height);
    }

    // Too narrow for the figures: no column is cut below what its figures need, and the grid scrolls to them.
    for (int col = 0; col < 3; ++col)
        grid->setColumnWidth(col, QList<int>{50, 30, 20}[col]);
    form->resize(200, 400);
    QApplication::processEvents();
    EXPECT_GT(widths()[0] + widths()[1] + widths()[2], 200 - 15);
    EXPECT_GT(grid->horizontalScrollBar()->maximum(), 0);
    for (int row = 0; row < 5; ++row)
        for (int col = 1; col < 3; ++col) {
            const QString text = grid->model()->index(row, col).data().toString();
            EXPECT_GE(grid->columnWidth(col), grid->fontMetrics().horizontalAdvance(text) + 2) << text.toStdString();
        }

    // A wider table leaves the shared counter past this table's columns: its pixels still stay here.
    TSymbTable wide(&Qm);
    Fill(wide, {{1, "EURUSD"}}, {"Symbol", "Bid", "Ask", "High", "Low"});
    TQuoteTableProps wideProps;
    TQuoteForm other(wkQuoteTable + 1, &Qm, &wide, &wideProps, &TableHost);
    other.show();
    for (int w = 300; TQuoteForm::NextExtraColumn() < 3 && w < 340; ++w)
        other.resize(w, 200);
    ASSERT_GE(TQuoteForm::NextExtraColumn(), 3);
    form->resize(411, 400);
    EXPECT_EQ(widths()[0] + widths()[1] + widths()[2], 411 - 15);
    EXPECT_LT(TQuoteForm::NextExtraColumn(), 3);

    // The next window of the kind opens as this one was left.
    form.reset();
    TQuoteForm again(wkQuoteTable, &Qm, &t, &Props, &TableHost);
    EXPECT_EQ(again.size(), QSize(411, 400));
}

// The column titles are the terminal's own words: a Russian terminal shows them in Russian, each whole in
// its column as the window opens, while the table keeps the titles it stores.
TEST_F(QuoteFormTest, TitlesSpeakTheInterfaceLanguageWholeInTheirColumns)
{
    TSymbTable t(&Qm);
    QList<AnsiString> stored;
    QList<const char*> titles;
    for (unsigned char code = 0; code < SymbColumnCount; ++code)
        stored << TSymbTable::ColumnTitle(code);
    for (const AnsiString& title : stored)
        titles << title.constData();
    Fill(t, {{1, "EURUSD"}}, titles);
    TLanManager russian(Home.Path());
    russian.SetLanguage(TLanManager::Russian);
    TLanManager* saved = LanManager;
    LanManager = &russian;
    {
        TQuoteForm form(wkQuoteTable, &Qm, &t, &Props, &TableHost);
        form.show();
        QApplication::processEvents();
        const QHeaderView* header = form.Grid()->horizontalHeader();
        const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        ASSERT_EQ(form.Model()->columnCount(), SymbColumnCount);
        for (int c = 0; c < SymbColumnCount; ++c) {
            const QString shown = form.Model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            EXPECT_EQ(shown, AnsiToQt(russian.Text(900 + c))) << c;
            EXPECT_TRUE(shown.contains(QRegularExpression("[А-Яа-я]"))) << shown.toStdString();
            EXPECT_GE(header->sectionSize(c), header->fontMetrics().horizontalAdvance(shown) + margin) << shown.toStdString();
            EXPECT_EQ(t.HeaderText(c), AnsiString(titles[c]));
        }
    }
    LanManager = saved;
}

TEST_F(QuoteFormTest, LayoutRecordKeepsTheSortByVersion)
{
    TSymbTable t(&Qm);
    Fill(t, {{1, "EURUSD"}, {1, "USDJPY"}}, {"Symbol", "Bid"});
    TQuoteForm form(wkQuoteTable, &Qm, &t, &Props, &TableHost);
    form.HeaderClicked(1);
    form.HeaderClicked(1);
    TIPString record;
    form.StreamLayout(0, record, 8430123);
    struct Case
    {
        int Version;
        unsigned char Column;
        unsigned char Direction;
    } cases[] = {{8430123, scBid, soDescending}, {841, scBid, soUnsorted}, {840, scSymbol, soUnsorted}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Version);
        // An older file lacks the fields its version did not write.
        TIPString old;
        TIPString full = record;
        for (int i = 0; i < 4 + 2; ++i)
            old.AddInt(full.ReadInt());
        if (c.Version > 840)
            old.AddInt(full.ReadInt());
        if (c.Version >= 8430123)
            old.AddByte(full.ReadByte());
        TSymbTable other(&Qm);
        Fill(other, {{1, "EURUSD"}, {1, "USDJPY"}}, {"Symbol", "Bid"});
        TQuoteForm reader(wkQuoteTable, &Qm, &other, &Props, &TableHost);
        reader.StreamLayout(1, old, c.Version);
        EXPECT_TRUE(old.IsEmpty());
        EXPECT_EQ(other.SortColumn, c.Column);
        EXPECT_EQ(other.SortDirection, c.Direction);
    }
}

TEST_F(QuoteFormTest, PropertiesRepaintTheGridAndCancelPutsEverythingBack)
{
    ResetWindowProps();
    TSymbTable t(&Qm);
    Fill(t, {{1, "EURUSD"}, {3, "ES0305"}}, {"Symbol", "Bid", "Ask"});
    const int kind = wkQuoteTable + 1;
    TQuoteForm form(kind, &Qm, &t, &Props, &TableHost);
    form.Properties2->trigger();
    ASSERT_TRUE(TableHost.Dialog);
    TPropForm& dialog = *TableHost.Dialog;
    EXPECT_EQ(dialog.Kind(), kind);
    EXPECT_EQ(dialog.Items()->count(), 7); // background, text, blink, -change, +change, change up and down
    // The dialog starts from what the window shows, not from the kind's empty record.
    EXPECT_EQ(WindowProps()[kind].Font.family(), "Arial");
    EXPECT_TRUE(dialog.ShowNet()->isChecked());
    // It wears the skin, captioned with its title.
    TSlimForm* skin = TSlimForm::Of(&dialog);
    ASSERT_TRUE(skin);
    EXPECT_EQ(skin->CaptionLabel->text(), " Properties");

    const int rowHeight = Props.RowHeight;
    dialog.AskColor = [](const QColor&) { return QColor(255, 0, 0); };
    dialog.Items()->setCurrentIndex(0);
    dialog.BtnChangeColorClick();
    EXPECT_EQ(Props.Colors[0], 0x0000FFu);
    EXPECT_EQ(form.Grid()->palette().color(QPalette::Base), QColor(255, 0, 0));
    dialog.AskFont = [](QFont& font) {
        font.setPointSize(16);
        return true;
    };
    dialog.BtnChangeFontClick();
    EXPECT_EQ(Props.FontSize, 16);
    EXPECT_GT(Props.RowHeight, rowHeight);
    EXPECT_EQ(form.Grid()->font().pointSize(), 16);
    dialog.ShowNet()->click();
    EXPECT_EQ(Props.GridLineWidth, 0);
    EXPECT_FALSE(form.Grid()->showGrid());

    dialog.BtnCancelClick();
    EXPECT_EQ(Props.Colors[0], 0xFFFFFFu);
    EXPECT_EQ(Props.FontSize, 8);
    EXPECT_EQ(Props.RowHeight, rowHeight);
    EXPECT_EQ(Props.GridLineWidth, 1);
    EXPECT_EQ(form.Grid()->palette().color(QPalette::Base), QColor(255, 255, 255));
    EXPECT_TRUE(form.Grid()->showGrid());
    ResetWindowProps();
}

// Columns the editor adds past what the area lets the window widen to scroll sideways. The scroll bar that comes
// with them once covered the last row the window showed whole; the window now grows by the bar, moving up at the
// area's foot, and stays inside the area.
TEST_F(QuoteFormTest, ColumnsAddedPastTheAreasWidthLeaveTheRowsShownWhole)
{
    const QList<QPair<int, const char*>> symbols = {{1, "EURUSD"}, {1, "USDJPY"}, {1, "GDUSD"}};
    QList<const char*> every;
    QList<AnsiString> titles;
    for (unsigned char code = 0; code < SymbColumnCount; ++code)
        titles << TSymbTable::ColumnTitle(code);
    for (const AnsiString& title : titles)
        every << title.constData();
    QMdiArea area;
    area.resize(760, 420);
    area.show();
    for (const int points : {8, 20})
        for (const bool atFoot : {false, true}) {
            SCOPED_TRACE(QString("%1 points, %2").arg(points).arg(atFoot ? "at the foot" : "at the top").toStdString());
            TSymbTable t(&Qm);
            Fill(t, symbols, {"Symbol", "Bid", "Ask"});
            TQuoteTableProps props;
            props.FontSize = points;
            auto* form = new TQuoteForm(wkQuoteTable, &Qm, &t, &props, &TableHost);
            QMdiSubWindow* frame = area.addSubWindow(form);
            frame->show();
            QTableView* grid = form->Grid();
            const auto wholeRows = [grid] {
                int whole = 0;
                for (int r = 0; r < grid->model()->rowCount(); ++r)
                    whole += grid->viewport()->rect().contains(grid->visualRect(grid->model()->index(r, 0))) ? 1 : 0;
                return whole;
            };
            // Every row whole, no scroll bar, at the top or at the foot of the area.
            const int rowsHeight = 3 * grid->verticalHeader()->defaultSectionSize() + 2;
            frame->resize(std::min(std::max(frame->width(), grid->horizontalHeader()->length() + 40), area.width()),
                          frame->height() + rowsHeight - grid->viewport()->height());
            QApplication::processEvents();
            frame->resize(frame->width(), frame->height() + rowsHeight - grid->viewport()->height());
            frame->move(0, atFoot ? area.viewport()->height() - frame->height() : 0);
            ASSERT_TRUE(WaitFor([&] { return wholeRows() == 3 && !grid->horizontalScrollBar()->isVisible(); }));

            Fill(t, symbols, every);
            form->RefreshContents();
            ASSERT_TRUE(WaitFor([&] { return grid->horizontalScrollBar()->isVisible(); }))
                << "the columns fit the area: no scroll bar to try";
            EXPECT_EQ(wholeRows(), 3);
            EXPECT_TRUE(area.viewport()->rect().contains(frame->geometry()))
                << frame->y() << " + " << frame->height() << " in " << area.viewport()->height();
            delete frame;
        }
}

} // namespace
