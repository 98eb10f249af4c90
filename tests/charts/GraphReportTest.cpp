// The chart-data page: golden pages of one and two symbols (tests/fixtures/charts; TL_UPDATE_FIXTURES=1
// rewrites them), the empty chart's twelve lines, prices, times and names that need escaping.
#include "ChartWindowFixture.h"

#include "charts/ExtGraph.h"
#include "charts/GraphReport.h"
#include "platform/DateTime.h"
#include "platform/Codepage.h"
#include "platform/FileUtil.h"
#include "support/TempHome.h"
#include "texts/LanManager.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

void ExpectGolden(const char* name, const AnsiString& built)
{
    const QString path = QStringLiteral(TL_FIXTURES_DIR "/charts/") + name;
    if (qEnvironmentVariableIsSet("TL_UPDATE_FIXTURES")) {
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(WriteFileWhole(path, built));
    }
    AnsiString bytes;
    ASSERT_TRUE(ReadFileWhole(path, bytes)) << path.toStdString();
    EXPECT_EQ(bytes, built) << name;
}

TCandle Bar(Currency open, Currency high, Currency low, Currency close, int volume, TDateTime at)
{
    TCandle c;
    c.Open = open;
    c.High = high;
    c.Low = low;
    c.Close = close;
    c.Volume = volume;
    c.Time = TCandleTime(at);
    return c;
}

struct TReportChart
{
    TChartEnv Env;
    TExtGraph Chart{Env};
    void Add(unsigned char market, const AnsiString& symbol, int digits, const TCandles& bars)
    {
        Chart.AddSymbol(TChartInf(static_cast<char>(market), symbol, symbol, 1, static_cast<char>(digits)));
        Chart.SelectPeriod(itH1);
        *Chart.GetCandles(market, symbol) = bars;
    }
};

QList<QByteArray> Lines(const AnsiString& page)
{
    QList<QByteArray> lines = page.split('\n');
    EXPECT_TRUE(lines.last().isEmpty()); // the last line ends with CR LF too
    lines.removeLast();
    for (const QByteArray& l : lines)
        EXPECT_TRUE(l.endsWith('\r')) << l.toStdString();
    return lines;
}

} // namespace

TEST(GraphReport, OneSymbolMatchesItsGoldenPageAndLeavesEmptyBarsOut)
{
    TReportChart c;
    const TDateTime t = EncodeDateTime(2024, 3, 5, 10, 0, 0);
    // Three bars, the second empty; 4 decimals.
    c.Add(1, "EURUSD", 4, {Bar(12345, 12400, 12300, 12350, 17, t), TCandle(), Bar(12350, 12360, 12340, 12355, 3, t + 1.0 / 24)});
    TGraphReport report(&c.Chart, "Hour", 3);
    const AnsiString page = report.Build();
    ExpectGolden("ChartData-one.html", page);
    EXPECT_EQ(page.count("<tr>\r\n"), 2);
    // 1.2345 with 4 decimals; HourOffset 3 moves 10:00 to 13:00.
    EXPECT_TRUE(page.contains("class=\"viewstr0\">1.2345</td>"));
    EXPECT_TRUE(page.contains("<nobr>05/03/24 13:00:00</nobr>"));
}

// The column titles are the terminal's words: a Russian terminal's report once had them in English.
TEST(GraphReport, ColumnTitlesSpeakTheInterfaceLanguage)
{
    TReportChart c;
    c.Add(1, "EURUSD", 4, {Bar(12345, 12400, 12300, 12350, 17, EncodeDateTime(2024, 3, 5, 10, 0, 0))});
    TTempHome home; // no settings file: Russian
    TLanManager russian(home.Path());
    TLanManager* saved = LanManager;
    LanManager = &russian;
    const AnsiString page = TGraphReport(&c.Chart, "Hour", 0).Build();
    LanManager = saved;
    for (const char* title : {"Открытие", "Максимум", "Минимум", "Закрытие", "Объём", "Время"})
        EXPECT_TRUE(page.contains("class=\"header\">" + QtToAnsi(QString::fromUtf8(title)) + "</td>")) << title;
    EXPECT_FALSE(page.contains(">Open<"));
}

TEST(GraphReport, TwoSymbolsGiveTwoTablesTheMainSymbolFirst)
{
    TReportChart c;
    const TDateTime t = EncodeDateTime(2024, 3, 5, 10, 0, 0);
    c.Add(1, "EURUSD", 4, {Bar(12345, 12400, 12300, 12350, 17, t)});
    // 2 decimals: 123.4 shows as 123.40.
    c.Add(3, "ES", 2, {Bar(1234000, 1235000, 1233000, 1234000, 5, t)});
    TGraphReport report(&c.Chart, "Hour", 0);
    const AnsiString page = report.Build();
    ExpectGolden("ChartData-two.html", page);
    const int first = page.indexOf("colspan=6>EURUSD, Hour</td>");
    const int second = page.indexOf("colspan=6>ES, Hour</td>");
    ASSERT_GE(first, 0);
    EXPECT_GT(second, first);
    EXPECT_TRUE(page.contains(">123.40</td>"));
    EXPECT_EQ(page.count("</table><br>"), 2);
}

TEST(GraphReport, AChartWithoutBarsGivesTwelveLines)
{
    TReportChart c;
    c.Add(1, "EURUSD", 4, {});
    TGraphReport report(&c.Chart, "Hour", 0);
    const QList<QByteArray> lines = Lines(report.Build());
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines[0], "<html><title>KLV Chart's data</title>\r");
    EXPECT_EQ(lines[4], "<META http-equiv=Content-Type content=\"text/html; charset=windows-1251\">\r");
    EXPECT_EQ(lines[7], "<table style='border-collapse: collapse;'>\r");
    EXPECT_EQ(lines[10], "</table><br>\r");
    EXPECT_EQ(lines[11], "</center></body></html>\r");
}

// A symbol name comes from the server and a period name from the text table: neither may write markup.
TEST(GraphReport, SymbolAndPeriodNamesAreEscaped)
{
    TReportChart c;
    c.Add(1, "<b>X&Y", 4, {});
    TGraphReport report(&c.Chart, "H<1>", 0);
    const AnsiString page = report.Build();
    EXPECT_TRUE(page.contains("colspan=6>&lt;b&gt;X&amp;Y, H&lt;1&gt;</td></tr>"));
    EXPECT_FALSE(page.contains("<b>"));
}

// The window's HTML command writes ChartData.html into the program folder and opens it.
TEST(GraphReport, TheChartWindowWritesThePageAndOpensIt)
{
    TChartFixture fx;
    TRecordingChart* c = nullptr;
    auto form = fx.Open("EURUSD", itH1, &c);
    TChartFixture::Answer(*form, fx.Host.Requests.back(), 10);
    ASSERT_TRUE(form->ExportHtml());
    const QString file = fx.Home.Path() + "/ChartData.html";
    ASSERT_EQ(fx.Host.Documents, QStringList{file});
    AnsiString page;
    ASSERT_TRUE(ReadFileWhole(file, page));
    EXPECT_TRUE(page.startsWith("<html><title>KLV Chart's data</title>\r\n"));
    EXPECT_EQ(page.count("<tr>\r\n"), 10);
    EXPECT_TRUE(page.contains("colspan=6>EURUSD, 533</td>")); // the host's text of the H1 name slot
}
