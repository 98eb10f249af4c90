// The quote tables under a quote batch: one 200-item message-16 batch read by the market stores into 15
// open quote table windows of 1,500 rows and 10 columns each, the model update and the repaint of every
// window's visible rows. `ratio_table` is that time over the time of 15 plain QTableViews with a trivial
// model of ready texts taking the same rows and repainting the same visible cells (goal: at most 1.5).
// Argument 1 runs the tables with dynamic sort by %Change: `sort_compares` is the comparisons one batch's
// re-sort costs per table, beside `exchange_compares` of a full exchange sort of 1,500 rows.
#include "BenchSupport.h"
#include "market/QuoteForm.h"
#include "market/QuoteManager.h"
#include "market/SymbTable.h"
#include "platform/Codepage.h"
#include "platform/DateTime.h"
#include "testbroker/BrokerMarket.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Fifteen windows of 1,500 rows each; the 16 batches repeat in turn, so 64 iterations take each
// batch four times.
constexpr int Tables = 15;
constexpr int RowsPerTable = 1500;
constexpr int Items = 200;
constexpr int Batches = 16;
// Five markets of 250 make 1,250 symbols, fewer than the 1,500 rows, so rows r and r + 1,250 show
// the same symbol.
constexpr int PerMarket = 250;
const char* const ColumnTitles[] = {"Type",  "Symbol",  "Bid",  "Ask",  "Last",
                                    "High",  "Low",     "Change", "%Change", "Time"};

// Markets 3 and 4 get two digits, a Last price and an exchange; the others get four digits and a
// Last of 0. Bid minus PrevClose is (i % 11 - 5) * 20, from -100 to 100, which spreads %Change for
// the dynamic sort.
QList<TBrokerSymbol> ManySymbols()
{
    QList<TBrokerSymbol> out;
    for (unsigned char market = 0; market <= 4; ++market)
        for (int i = 0; i < PerMarket; ++i) {
            TBrokerSymbol s;
            s.Market = market;
            s.Name = "S" + AnsiString::number(market) + "_" + AnsiString::number(i) + (market == 0 ? "CMP" : "");
            s.Id = static_cast<unsigned char>(i);
            s.Digits = market >= 3 ? 2 : 4;
            s.FileName = s.Name;
            s.Description = "Symbol " + s.Name;
            s.OpenTime = EncodeTime(0, 15, 0);
            s.CloseTime = EncodeTime(22, 0, 0);
            s.Bid = 10000 + i * 37;
            s.Ask = s.Bid + 3;
            s.High = s.Bid + 200;
            s.Low = s.Bid - 200;
            s.PrevClose = s.Bid - (i % 11 - 5) * 20;
            s.Last = market >= 3 ? 40000 + i * 100 : 0;
            s.Exchange = market >= 3 ? "CME" : "";
            s.Sector = static_cast<unsigned char>(i % 9);
            s.DBCSymbol = s.Name + ".DBC";
            s.LastTime = EncodeDateTime(2026, 12, 11, 21, 59, 0);
            out.append(s);
        }
    return out;
}

// Takes the message by value and reads its first byte, so the copy handed on starts past it and
// the caller's message is left as it was.
TIPString Body(TIPString m)
{
    m.ReadByte();
    return m;
}

// The trivial model: ready cell texts, replaced by other ready texts when a row updates.
class TPlainModel : public QAbstractTableModel
{
public:
    // Two ready variants of every cell, row-major with ten cells a row; Variant picks, per row,
    // which of the two a row shows.
    std::vector<QString> Texts[2];
    std::vector<unsigned char> Variant;
    int rowCount(const QModelIndex& = {}) const override { return RowsPerTable; }
    int columnCount(const QModelIndex& = {}) const override { return 10; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        // Row 1,499, column 9 gives 14,999, the last of the 15,000 texts in a variant.
        const size_t at = static_cast<size_t>(index.row() * 10 + index.column());
        return Texts[Variant[static_cast<size_t>(index.row())]][at];
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return QString(ColumnTitles[section]);
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    // Each changed row flips its variant and sends one dataChanged over all ten of its columns, so
    // the view sees a full-row update per row as the quote tables do.
    void Update(const std::vector<int>& rows)
    {
        for (int row : rows) {
            Variant[static_cast<size_t>(row)] ^= 1;
            emit dataChanged(index(row, 0), index(row, 9));
        }
    }
};

struct TBenchSetup
{
    QTemporaryDir Home;
    // Declared after Home, so Home.path() is already valid when the quote manager is built; List
    // likewise comes after Quotes, which it points to.
    TQuoteManager Quotes{nullptr, Home.path()};
    QList<TBrokerSymbol> Symbols = ManySymbols();
    TSymbTableList List{&Quotes};
    std::vector<TSymbTable*> TableRows;
    std::vector<std::unique_ptr<TQuoteForm>> Forms;
    std::vector<TIPString> Messages;
    TQuoteBatch Batch; // the batch under way
    std::vector<std::vector<int>> ChangedRows; // per batch, the table rows its names hit
    std::vector<std::unique_ptr<TPlainModel>> PlainModels;
    std::vector<std::unique_ptr<QTableView>> PlainViews;

    // Thread-clock time inside Project, split into the forms' model update and the synchronous
    // repaint; it adds up over all iterations.
    bench::TThreadClock::duration UpdateTime{}, PaintTime{};
    explicit TBenchSetup(bool dynamicSort)
    {
        Quotes.ReadSymbols(Body(SymbolTablesMessage(Symbols)));
        TIPString symbols, columns, settings;
        // The count goes as the last index: 1,499 for the 1,500 rows, as 9 does for the ten titles
        // below.
        symbols.AddInt(RowsPerTable - 1);
        for (int r = 0; r < RowsPerTable; ++r) {
            const TBrokerSymbol& s = Symbols[r % Symbols.size()];
            symbols.AddByte(s.Market);
            symbols.AddString(s.Name);
        }
        columns.AddInt(9);
        for (const char* title : ColumnTitles)
            columns.AddString(title);
        settings.AddString("Bench");
        settings.AddByte(1);
        settings.AddCurr(20000);
        // The last settings byte switches dynamic sort on for every table.
        settings.AddByte(dynamicSort ? 1 : 0);
        for (int t = 0; t < Tables; ++t) {
            TableRows.push_back(List.Add());
            TableRows.back()->Apply(symbols, columns, settings);
            TableRows.back()->Name = "Bench " + AnsiString::number(t);
            Forms.push_back(std::make_unique<TQuoteForm>(static_cast<unsigned char>(wkQuoteTable + t), &Quotes,
                                                         TableRows.back(), &List.Props(t), nullptr));
            // Column 8 is %Change in ColumnTitles.
            if (dynamicSort)
                for (int click = 0; click < 2; ++click) // descending: the biggest risers on top
                    Forms.back()->HeaderClicked(8);
            Forms.back()->show();
        }
        // Because 13 and 1,250 share no factor, the 200 items of a batch hit 200 different
        // symbols. For batch 0, item 1 is symbol 13, which sits at rows 13 and 1,263, so both go
        // into that batch's changed rows.
        for (int b = 0; b < Batches; ++b) {
            QList<TBrokerQuote> items;
            std::vector<int> rows;
            QSet<AnsiString> names;
            for (int k = 0; k < Items; ++k) {
                const TBrokerSymbol& s = Symbols[(k * 13 + b * 7) % Symbols.size()];
                items.append(ScriptedQuote(s, b * 3 + k));
                names.insert(s.Name);
            }
            // Each batch's time is one second later than the one before.
            Messages.push_back(Body(QuoteBatchMessage(46000.5 + b / 86400.0, items)));
            for (int r = 0; r < RowsPerTable; ++r)
                if (names.contains(Symbols[r % Symbols.size()].Name))
                    rows.push_back(r);
            ChangedRows.push_back(rows);
        }
        // The reference: the same window size, font, column widths and texts of the same length.
        for (int t = 0; t < Tables; ++t) {
            auto model = std::make_unique<TPlainModel>();
            model->Variant.assign(RowsPerTable, 0);
            for (int v = 0; v < 2; ++v)
                for (int r = 0; r < RowsPerTable; ++r)
                    for (int c = 0; c < 10; ++c)
                        model->Texts[v].push_back(AnsiToQt(TableRows[static_cast<size_t>(t)]->CellText(
                            (r + v) % RowsPerTable, TableRows[0]->Columns[c])));
            auto view = std::make_unique<QTableView>();
            view->setModel(model.get());
            view->verticalHeader()->hide();
            view->setFont(Forms[0]->Grid()->font());
            view->verticalHeader()->setDefaultSectionSize(Forms[0]->Grid()->verticalHeader()->defaultSectionSize());
            for (int c = 0; c < 10; ++c)
                view->setColumnWidth(c, Forms[0]->Grid()->columnWidth(c));
            view->resize(Forms[0]->size());
            view->show();
            PlainModels.push_back(std::move(model));
            PlainViews.push_back(std::move(view));
        }
        // Lets the shown windows take their pending events before anything is timed.
        QApplication::processEvents();
    }

    void Project(int batch)
    {
        // A copy, since reading the batch consumes it and the stored message must stay whole for
        // its next turn.
        TIPString msg = Messages[static_cast<size_t>(batch)];
        // The store's read is outside UpdateTime and PaintTime but inside the iteration's project
        // time.
        Quotes.ReadQuoteBatch(msg, Batch);
        const auto a = bench::TThreadClock::now();
        for (auto& form : Forms)
            form->UpdateSymbols(Batch);
        const auto b = bench::TThreadClock::now();
        for (auto& form : Forms)
            form->Grid()->viewport()->repaint();
        UpdateTime += b - a;
        PaintTime += bench::TThreadClock::now() - b;
    }

    // The reference has no store to read: it only flips the rows the batch hits and repaints the
    // same visible cells.
    void Reference(int batch)
    {
        for (auto& model : PlainModels)
            model->Update(ChangedRows[static_cast<size_t>(batch)]);
        for (auto& view : PlainViews)
            view->viewport()->repaint();
    }
};

double Seconds(bench::TThreadClock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

void BM_QuoteTableRatio(benchmark::State& state)
{
    const bool dynamicSort = state.range(0) != 0;
    TBenchSetup setup(dynamicSort);
    using Clock = bench::TThreadClock;
    Clock::duration project {}, reference {};
    long compares = 0, sorts = 0;
    int batch = 0;
    for (auto _ : state) {
        const int b = batch % Batches;
        // Only table 0's counter is read, so sort_compares is per table.
        const long before = setup.TableRows[0]->SortComparisons;
        // Which side goes first alternates, so neither pays for the other's cache misses.
        if (batch++ % 2 == 0) {
            const auto t0 = Clock::now();
            setup.Project(b);
            const auto t1 = Clock::now();
            setup.Reference(b);
            project += t1 - t0;
            reference += Clock::now() - t1;
        } else {
            const auto t0 = Clock::now();
            setup.Reference(b);
            const auto t1 = Clock::now();
            setup.Project(b);
            reference += t1 - t0;
            project += Clock::now() - t1;
        }
        compares += setup.TableRows[0]->SortComparisons - before;
        ++sorts;
    }
    // For example, 30 ms of project time against 20 ms of reference time gives a ratio_table of
    // 1.5, the goal's limit.
    const double p = Seconds(project), r = Seconds(reference);
    const double n = static_cast<double>(state.iterations());
    state.counters["ratio_table"] = r > 0 ? p / r : 0;
    state.counters["project_ms"] = n > 0 ? p * 1000 / n : 0;
    state.counters["reference_ms"] = n > 0 ? r * 1000 / n : 0;
    state.counters["update_ms"] = Seconds(setup.UpdateTime) * 1000 / n;
    state.counters["paint_ms"] = Seconds(setup.PaintTime) * 1000 / n;
    // Counted from batch 0 only; the other batches mark a similar number of rows.
    state.counters["marked_rows"] = static_cast<double>(setup.ChangedRows[0].size());
    if (dynamicSort) {
        state.counters["sort_compares"] = sorts > 0 ? static_cast<double>(compares) / static_cast<double>(sorts) : 0;
        // The cost of placing m changed rows by binary search among 1,500, about m times 10.55;
        // the full exchange sort is 1,500 * 1,499 / 2 = 1,124,250 comparisons.
        state.counters["m_log2_n"] = static_cast<double>(setup.ChangedRows[0].size()) * std::log2(RowsPerTable);
        state.counters["exchange_compares"] = RowsPerTable * (RowsPerTable - 1) / 2.0;
    }
}
// Argument 0 runs the tables unsorted, argument 1 with the %Change sort; a fixed count, since each
// run builds all 30 windows once.
BENCHMARK(BM_QuoteTableRatio)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(bench::Iters(64));

} // namespace

int main(int argc, char** argv)
{
    // Set before QApplication is made, so the windows open and paint without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::RunBenchmarks(argc, argv);
}
