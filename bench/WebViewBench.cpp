// What a server's page costs to open in the web view of the news and chat windows: read from its file,
// parsed and laid out whole, as the news body and the traders' room show it.
// ratio (BM_WebViewLayout_NestedTables): a news body of tables nested 20 deep against a plain page of the
//   same size (goal: at most 3; each level of nesting used to double the cost).
// ratio (BM_WebViewLayout_LongWord): a room page whose row holds one word of 60,000 characters against
//   the same row of ordinary words, of the same size (goal: at most 3).
// open_ms: one opening of the hostile page (goal: under 100 ms).
#include "BenchSupport.h"
#include "forms/WebView.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>

namespace {

QByteArray NestedTablesPage()
{
    QByteArray html = "<html><body>";
    for (int level = 0; level < 20; ++level)
        html += "<table><tr><td>";
    html += "news";
    for (int level = 0; level < 20; ++level)
        html += "</td></tr></table>";
    return html + "</body></html>";
}

// A room page's row, as the traders' chat builds it, whose text is one word.
const QByteArray RoomHead = "<html><body><table width=\"100%\" border=\"0\"><tr><td><span>09:00:00</span> "
                            "<span style=\"color:navy\">bob</span>: <span style=\"color:Navy\">";
const QByteArray RoomTail = "</span><br></td></tr></table></body></html>";

QByteArray LongWordPage()
{
    return RoomHead + QByteArray(60000, 'W') + RoomTail;
}

// Ordinary words in the page's frame, as many bytes as `like`: a paragraph, or the room row.
QByteArray PlainPage(const QByteArray& like)
{
    const bool room = like.startsWith(RoomHead);
    const QByteArray head = room ? RoomHead : QByteArray("<html><body><p>");
    const QByteArray tail = room ? RoomTail : QByteArray("</p></body></html>");
    const qsizetype words = like.size() - head.size() - tail.size();
    return head + QByteArray("plain news words ").repeated(words / 17 + 1).left(words) + tail;
}

// `shown`: a text the hostile page shows once it is read; the plain page shows its words.
void Measure(benchmark::State& state, const QByteArray& hostile, const QString& shown)
{
    QTemporaryDir dir;
    const QString hostileFile = dir.filePath(QStringLiteral("hostile.html"));
    const QString plainFile = dir.filePath(QStringLiteral("plain.html"));
    for (const auto& [path, bytes] : {std::pair {hostileFile, hostile}, std::pair {plainFile, PlainPage(hostile)}}) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            state.SkipWithError("cannot write the pages");
            return;
        }
    }
    TWebView view;
    view.SetServerPages();
    view.resize(640, 480);
    view.show();
    QApplication::processEvents();
    // One opening: the page read, parsed, laid out whole and its first screen painted.
    auto open = [&view](const QString& file) {
        const auto start = bench::TThreadClock::now();
        view.Navigate2(file);
        benchmark::DoNotOptimize(view.document()->size());
        benchmark::DoNotOptimize(view.viewport()->grab());
        return bench::TThreadClock::now() - start;
    };
    bench::TThreadClock::duration hostileTime {}, plainTime {};
    // A page that was not read costs next to nothing on either side: each opening must show its page.
    const QString plainWords = QStringLiteral("plain news words");
    bool shows = true;
    for (auto _ : state) {
        hostileTime += open(hostileFile);
        shows = shows && view.toPlainText().contains(shown) && !view.toPlainText().contains(plainWords);
        plainTime += open(plainFile);
        shows = shows && view.toPlainText().contains(plainWords);
    }
    if (!shows)
        state.SkipWithError("the view does not show the page it opened");
    const double h = std::chrono::duration<double>(hostileTime).count();
    const double p = std::chrono::duration<double>(plainTime).count();
    state.counters["ratio"] = p > 0 ? h / p : 0;
    state.counters["open_ms"] = h * 1000 / static_cast<double>(state.iterations());
}

void BM_WebViewLayout_NestedTables(benchmark::State& state)
{
    Measure(state, NestedTablesPage(), QStringLiteral("news"));
}
BENCHMARK(BM_WebViewLayout_NestedTables)->Unit(benchmark::kMillisecond)->Iterations(bench::Iters(20));

void BM_WebViewLayout_LongWord(benchmark::State& state)
{
    Measure(state, LongWordPage(), QString(60000, QLatin1Char('W')));
}
BENCHMARK(BM_WebViewLayout_LongWord)->Unit(benchmark::kMillisecond)->Iterations(bench::Iters(20));

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::RunBenchmarks(argc, argv);
}
