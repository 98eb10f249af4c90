/*
 * Builds the chart-data HTML page into a THtmlPage and returns its bytes. Build writes the header,
 * then for each symbol of the graph a caption row, a title row and one row per non-empty bar, then
 * the footer. Symbol, period and column titles go through Text, the escaping call, while fixed
 * markup goes through Raw. With a null Graph the page has only a header and footer.
 */
#include "charts/GraphReport.h"

#include "charts/ExtGraph.h"
#include "platform/CurrencyText.h"
#include "platform/Helpers.h"
#include "platform/Codepage.h"
#include "platform/HtmlPage.h"
#include "texts/LanManager.h"

TGraphReport::TGraphReport(TExtGraph* graph, const AnsiString& periodName, int hourOffset)
    : Graph(graph), PeriodName(periodName), HourOffset(hourOffset)
{
}

AnsiString TGraphReport::Build()
{
    THtmlPage page;
    Header(page);
    if (Graph) {
        // The symbol list is copied: reading bars never changes it, but a copy keeps the loop plain.
        const std::vector<TChartInf> symbols = Graph->GetSymbols();
        for (const TChartInf& s : symbols) {
            TableHead(page, s.Symbol, PeriodName);
            // A symbol with no candle list still gets a table with just its two head rows.
            if (const TCandles* bars = Graph->GetCandles(s.Market, s.Symbol))
                for (const TCandle& bar : *bars)
                    if (!bar.IsEmpty())
                        Row(page, bar, s.Digits);
            TableEnd(page);
        }
    }
    Footer(page);
    return page.Bytes();
}

void TGraphReport::Header(THtmlPage& page) const
{
    // The head element is closed twice: pages saved by earlier versions look the same.
    page.Line("<html><title>KLV Chart's data</title>")
        .Line("<head>")
        .Line("<LINK REL=STYLESHEET TYPE=\"text/css\" HREF=\"News/Style.css\"></head>")
        .Line("<META http-equiv=\"Content-Language\" content=\"ru\">")
        .Line("<META http-equiv=Content-Type content=\"text/html; charset=windows-1251\">")
        .Line("</head>")
        .Line("<body><center>");
}

void TGraphReport::TableHead(THtmlPage& page, const AnsiString& symbol, const AnsiString& period) const
{
    // colspan 6 spans the six columns written below.
    page.Line("<table style='border-collapse: collapse;'>")
        .Raw("<tr><td style=\"text-align:center;color:#A11\" colspan=6>")
        .Text(symbol)
        .Raw(", ")
        .Text(period)
        .Line("</td></tr>")
        .Raw("<tr>");
    // The column titles in the interface language (slots 933..938).
    static const char* const titles[] = {"Open", "High", "Low", "Close", "Volume", "Time"};
    // The five numeric columns are 60 wide and Time takes the rest.
    for (int c = 0; c < 6; ++c)
        page.Raw(c < 5 ? "<td width=60 class=\"header\">" : "<td class=\"header\">")
            .Text(QtToAnsi(SlotText(933 + c, titles[c])))
            .Raw("</td>");
    page.Line("</tr>");
}

void TGraphReport::Row(THtmlPage& page, const TCandle& bar, int digits) const
{
    static const char* const cell = "<td style=\"text-align:left\" class=\"viewstr0\">";
    page.Line("<tr>");
    // Prices are written in Open, High, Low, Close order with the symbol's own number of decimals,
    // so with digits 4 the value 1.2345 is written as 1.2345.
    for (Currency price : {bar.Open, bar.High, bar.Low, bar.Close})
        page.Raw(cell).Raw(CurrToFixed(price, digits)).Line("</td>");
    page.Raw(cell).Raw(AnsiString::number(bar.Volume)).Line("</td>");
    // Bar time is formatted by TimeToText format 2 and shifted by HourOffset hours; nobr keeps
    // date and time on one line.
    page.Raw("<td style=\"text-align:left\" class=\"viewstr0\"><nobr>")
        .Raw(TimeToText(2, bar.Time.GetDateTime(), HourOffset))
        .Line("</nobr></td>");
    page.Line("</tr>");
}

void TGraphReport::TableEnd(THtmlPage& page) const
{
    page.Line("</table><br>");
}

void TGraphReport::Footer(THtmlPage& page) const
{
    page.Line("</center></body></html>");
}
