/*
 * Renders one trade report reply as a single HTML page. BuildTradeReportPage builds a
 * TReportWriter, whose Build reads the reply strictly in wire order: three times, a base figure,
 * the summary (only when that base is not zero), account operations, settled trades, orders, and
 * then the footer from the context. Every section reads from the same Body cursor, so the order of
 * these calls must follow the reply's layout. The markup builds up in Page. Counts pass through
 * CountOf, and an EIPStringError raised by any read ends the tables early while the footer is
 * still written.
 */
#include "trading/TradeReport.h"

#include "platform/Codepage.h"
#include "platform/CurrencyText.h"
#include "platform/Helpers.h"
#include "platform/HtmlPage.h"
#include "platform/TradeFormat.h"
#include "trading/AccountOpManager.h"
#include "trading/OrdManager.h"
#include "trading/TradeManager.h"


#include <algorithm>

namespace {

// Openers for every data cell: the nowrap form is used in the summary and account tables, the
// plain form in the trade and order tables, and each is closed by CellEnd.
const AnsiString NowrapCell = "<td nowrap align=\"center\"><font size=\"1\" face=\"Arial\">";
const AnsiString PlainCell = "<td align=\"center\"><font size=\"1\" face=\"Arial\">";
const AnsiString CellEnd = "</font></td>";
const AnsiString TableStart = "<table border cellpadding=\"1\" cellspacing=\"1\">";

// The report's own order record, shorter than that of message 40.
struct TReportOrder
{
    int Id = 0;
    bool Standard = false;
    unsigned char Type = 0;
    AnsiString Symbol;
    int Digits = 0;
    int Lots = 0;
    unsigned char Side = 0;
    Currency Price = 0;
    unsigned char Status = 0;
    TDateTime ActiveTime = 0;
    TDateTime FinalTime = 0;
    Currency ExecPrice = 0;
    int ParentId = 0;
    int PositionId = 0;
};

// Reads the fields in the order they arrive. Which times and prices follow the status byte depends
// on the status: executed gives an activation time (not for market orders), a final time and an
// execution price. Deleted or splitted gives activation and final times, refused gives only a
// final time, and any other status gives none. A mismatch here would shift every later read of the
// reply.
TReportOrder ReadReportOrder(TIPString& body)
{
    TReportOrder o;
    o.Id = LowInt(body.ReadInt());
    o.Standard = body.ReadByte() != 0;
    o.Type = body.ReadByte();
    // The market byte must still be consumed to keep the cursor aligned.
    body.ReadByte(); // market: not shown
    o.Symbol = body.ReadString();
    o.Digits = LowInt(body.ReadInt());
    o.Lots = LowInt(body.ReadInt());
    o.Side = body.ReadByte();
    o.Price = body.ReadCurr();
    o.Status = body.ReadByte();
    switch (o.Status) {
    case osExecuted:
        // A market order carries no activation time: its execution time stands for both.
        if (o.Type != otMarket)
            o.ActiveTime = body.ReadDateTime();
        o.FinalTime = body.ReadDateTime();
        if (o.Type == otMarket)
            o.ActiveTime = o.FinalTime;
        o.ExecPrice = body.ReadCurr();
        break;
    case osDeleted:
    case osSplitted:
        o.ActiveTime = body.ReadDateTime();
        o.FinalTime = body.ReadDateTime();
        break;
    case osRefused:
        o.FinalTime = body.ReadDateTime();
        break;
    default:
        break;
    }
    // The parent and position ids follow in every status, after the status-dependent fields.
    o.ParentId = LowInt(body.ReadInt());
    o.PositionId = LowInt(body.ReadInt());
    return o;
}

// A count of records that follow: never more than the body can hold (one byte a record at the least).
int CountOf(TIPString& body)
{
    // Example: a count of -3 becomes 0, and a count larger than Length() becomes Length(), so a
    // corrupt count cannot drive a loop far past the data.
    const qint64 n = body.ReadInt();
    return static_cast<int>(std::clamp<qint64>(n, 0, body.Length()));
}

// Holds references to the body and context, so it must not outlive them. Page only accumulates, so
// each writer builds one page.
class TReportWriter
{
public:
    TReportWriter(TIPString& body, const TTradeReportContext& c) : Body(body), C(c) {}

    AnsiString Build();

private:
    // With no Text function, every slot text is empty rather than a failed call.
    AnsiString Slot(int slot) const { return C.Text ? C.Text(slot) : AnsiString(); }
    // Every time on the page is shifted by the context's hour offset; the style number picks the
    // format.
    AnsiString Time(unsigned char style, TDateTime t) const { return TimeToText(style, t, C.HourOffset); }
    void Cell(const AnsiString& form, const AnsiString& text) { Page.Wrap(form, text, CellEnd).EndLine(); }
    // A dash cell in the plain form, standing for a value the record does not carry, so every row
    // keeps its column count.
    void Placeholder() { Page.Line(PlainCell + "-" + CellEnd); }
    void Section(int titleSlot, std::initializer_list<int> headers, const AnsiString& headerForm);
    void Caption(int slot);
    void Summary(Currency base);
    void Accounts();
    void Trades();
    void Orders();
    void OrderRow(const TReportOrder& o);
    void Footer();

    TIPString& Body;
    const TTradeReportContext& C;
    THtmlPage Page;
};

AnsiString TReportWriter::Build()
{
    // The three times come before any markup: the creation time is shown top right, and the period
    // bounds under the user name.
    const TDateTime created = Body.ReadDateTime();
    const TDateTime first = Body.ReadDateTime();
    const TDateTime last = Body.ReadDateTime();
    Page.Line("<html>").Line("<head>");
    Page.Line("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">");
    Page.Wrap("<title>", Slot(497), "</title>").EndLine();
    Page.Line("</head>");
    Page.Line("<body bgcolor=\"#104070\" text=\"#FFFFFF\" link=\"#FFFF00\" vlink=\"#FFFF00\" onload=\"window.focus()\"> ");
    Page.Line("<center>");
    Page.Raw("<p align=right><font size=\"2\" face=\"Arial\">").Text(Slot(498) + " " + Time(4, created)).Line("</font></p>");
    Page.Raw("<font size=\"3\" face=\"Arial\">").Text(Slot(499)).Raw(" <b>").Text(C.UserName).Line("</b></font><br>");
    Page.Raw("<font size=\"2\" face=\"Arial\">").Text(Slot(500)).Raw(" <b>").Text(Time(7, first)).Raw("</b> ");
    Page.Text(Slot(501)).Raw(" <b>").Text(Time(7, last)).Line("</b></font><br>");
    Page.Line("</font>");
    // A reply cut inside a text ends the tables where it ends; the page is still closed.
    try {
        // A zero base skips Summary and every summary field it would read; the next read is then
        // the account count. Inside Summary, this check also keeps the per-symbol P/L percentage
        // from dividing by zero.
        const Currency base = Body.ReadCurr();
        if (base != 0)
            Summary(base);
        Accounts();
        Trades();
        Orders();
    } catch (const EIPStringError&) {
        // Closes the partly written line, so the footer starts on a line of its own.
        Page.EndLine();
    }
    // Reached whether or not a read failed, so the page is always closed.
    Footer();
    return Page.Bytes();
}

void TReportWriter::Summary(Currency base)
{
    // The eight figures in wire order, matching the eight headers below.
    const qint64 trades = Body.ReadInt();
    const Currency volume = Body.ReadCurr();
    const qint64 minutes = Body.ReadInt();
    const Currency profit = Body.ReadCurr();
    const qint64 risk = Body.ReadInt();
    const qint64 marginCalls = Body.ReadInt();
    const Currency maxProfit = Body.ReadCurr();
    const Currency maxLoss = Body.ReadCurr();
    Page.Line("<br>" + TableStart).Line("<tr>");
    // These headers are fixed English text, not language slots.
    for (const char* header : {"Trades", "PosVol", "AvgTime", "% Profit", "Risk", "MCall", "Max P, %", "Max L, %"})
        Cell(NowrapCell, header);
    Page.Line("</tr>").Line("<tr>");
    Cell(NowrapCell, AnsiString::number(trades));
    Cell(NowrapCell, CurrToGrouped(volume, 2));
    // The units in the interface language, like every other word of the page.
    Cell(NowrapCell, AnsiString::number(minutes / 60) + " " + Slot(1065) + " " + AnsiString::number(minutes % 60) + " " +
                         Slot(1066));
    Cell(NowrapCell, CurrToGrouped(profit, 1));
    Cell(NowrapCell, AnsiString::number(risk));
    Cell(NowrapCell, AnsiString::number(marginCalls));
    Cell(NowrapCell, CurrToGrouped(maxProfit, 2));
    Cell(NowrapCell, CurrToGrouped(maxLoss, 2));
    Page.Line("</tr>").Raw("</table><br>");

    Page.Line(TableStart).Line("<tr>");
    for (const char* header : {"Symbol", "Trades", "%", "P/L", "P/L,&nbsp;%"})
        Page.Line(NowrapCell + header + CellEnd);
    Page.Raw("</tr>");
    // The loop stops at the clamped count or as soon as the body runs out.
    const int symbols = CountOf(Body);
    for (int i = 0; i < symbols && !Body.IsEmpty(); ++i) {
        const AnsiString symbol = Body.ReadString();
        const qint64 count = Body.ReadInt();
        const Currency result = Body.ReadCurr();
        Page.Line("<tr>");
        Cell(NowrapCell, symbol);
        Cell(NowrapCell, AnsiString::number(count));
        // The symbol's share of all trades of the period.
        Cell(NowrapCell, CurrToGrouped(trades > 0 ? CurrQuotient(CurrTimes(count, 100), trades) : 0, 0));
        Cell(NowrapCell, CurrToGrouped(result, 2));
        // The symbol's P/L as a percentage of the base: a result of 50 on a base of 1000 shows
        // 5.00.
        Cell(NowrapCell, CurrToGrouped(CurrQuotient(CurrTimes(result, 100), base), 2));
        Page.Raw("</tr>");
    }
    Page.Raw("</table>");
}

// Writes the rule, the title and the opened table with its header row. The caller adds the rows
// and then closes the table and paragraph.
void TReportWriter::Section(int titleSlot, std::initializer_list<int> headers, const AnsiString& headerForm)
{
    Page.Raw("<hr><font size=\"3\" face=\"Arial\"><b>").Text(Slot(titleSlot)).Line("</b></font>");
    Page.Line("<p>").Line(TableStart).Line("<tr>");
    for (int slot : headers)
        Cell(headerForm, Slot(slot));
    Page.Line("</tr>");
}

void TReportWriter::Caption(int slot)
{
    // Placed below an empty table so that the section still explains itself.
    Page.Wrap("<caption align=\"bottom\"><font size=\"2\" face=\"Arial\">", Slot(slot), "</font></caption>").EndLine();
}

void TReportWriter::Accounts()
{
    // Five headers for the five cells of each operation row.
    Section(396, {398, 399, 400, 401, 402}, NowrapCell);
    const int n = CountOf(Body);
    // An empty section still gets its header row, with caption slot 502 beneath it.
    if (n == 0)
        Caption(502);
    for (int i = 0; i < n && !Body.IsEmpty(); ++i) {
        const Currency before = Body.ReadCurr();
        const Currency sum = Body.ReadCurr();
        const Currency after = Body.ReadCurr();
        const TDateTime time = Body.ReadDateTime();
        const unsigned char type = Body.ReadByte();
        Page.Line("<tr>");
        Cell(NowrapCell, CurrToGrouped(before, 2));
        Cell(NowrapCell, CurrToGrouped(sum, 2));
        Cell(NowrapCell, CurrToGrouped(after, 2));
        Cell(NowrapCell, Time(2, time));
        Cell(NowrapCell, TAccountOpManager::TypeText(type));
        Page.Line("</tr>");
    }
    Page.Line("</table>").Line("</p>");
}

void TReportWriter::Trades()
{
    // Fourteen headers, one for each cell written per trade below.
    Section(344, {318, 302, 304, 303, 322, 323, 324, 325, 328, 330, 331, 332, 333, 334}, PlainCell);
    const int n = CountOf(Body);
    if (n == 0)
        Caption(503);
    // Ends on ReadTrade's false return rather than on IsEmpty, so a record cut short is dropped
    // whole instead of leaving a partial row.
    for (int i = 0; i < n; ++i) {
        TTradeManager::TTradeBuf t;
        if (!TTradeManager::ReadTrade(Body, t))
            break;
        Page.Line("<tr>");
        // Shows the trade's pair of numbers, for example "1042-3".
        Cell(PlainCell, AnsiString::number(t.Id) + "-" + AnsiString::number(t.SubId));
        Cell(PlainCell, t.Symbol);
        // Without a trade manager, the side, size class and reason cells stay empty.
        Cell(PlainCell, C.Trades ? C.Trades->SideText(t.Side) : AnsiString());
        Cell(PlainCell, AnsiString::number(t.Lots) + " " + (C.Trades ? C.Trades->LotKindText(t.Standard) : AnsiString()));
        Cell(PlainCell, CurrToFixed(t.Commission, 2));
        Cell(PlainCell, CurrToFixed(t.Swap, 2));
        Cell(PlainCell, CurrToFixed(t.OpenPrice, t.Digits));
        Cell(PlainCell, CurrToFixed(t.ClosePrice, t.Digits));
        Cell(PlainCell, CurrToFixed(t.ProfitLoss, 2));
        Cell(PlainCell, AnsiString::number(t.OpenOrder));
        Cell(PlainCell, Time(2, t.OpenTime));
        Cell(PlainCell, AnsiString::number(t.CloseOrder));
        Cell(PlainCell, Time(2, t.CloseTime));
        Cell(PlainCell, C.Trades ? C.Trades->ReasonText(t.Reason) : AnsiString());
        Page.Line("</tr>");
    }
    Page.Line("</table>").Line("</p>");
}

void TReportWriter::Orders()
{
    // Thirteen headers, matching the thirteen cells that OrderRow writes.
    Section(316, {317, 300, 301, 302, 303, 304, 305, 306, 307, 514, 515, 320, 319}, PlainCell);
    const int n = CountOf(Body);
    if (n == 0)
        Caption(504);
    for (int i = 0; i < n && !Body.IsEmpty(); ++i) {
        Page.Line("<tr>");
        // The row markup is written before the read, so an exception inside ReadReportOrder leaves
        // the row open, and Build's catch then ends the line.
        OrderRow(ReadReportOrder(Body));
        Page.Line("</tr>");
    }
    Page.Line("</table>").Line("</p>");
}

void TReportWriter::OrderRow(const TReportOrder& o)
{
    // One buffer serves every text cell; without Orders it stays empty for all of them.
    AnsiString text;
    Cell(PlainCell, AnsiString::number(o.Id));
    if (C.Orders)
        C.Orders->LotKindText(o.Standard, &text);
    Cell(PlainCell, text);
    if (C.Orders)
        C.Orders->TypeText(o.Type, &text);
    Cell(PlainCell, text);
    Cell(PlainCell, o.Symbol);
    Cell(PlainCell, AnsiString::number(o.Lots));
    if (C.Orders)
        C.Orders->SideText(o.Side, &text);
    Cell(PlainCell, text);
    // A market order has no price of its own, so its price cell is a dash.
    if (o.Type == otMarket)
        Placeholder();
    else
        Cell(PlainCell, CurrToFixed(o.Price, o.Digits));
    if (C.Orders)
        C.Orders->StatusText(o.Status, &text);
    Cell(PlainCell, text);
    // Always three cells (execution price, activation, final time), with dashes for what the
    // status lacks, so the row keeps thirteen columns.
    switch (o.Status) {
    case osExecuted:
        Cell(PlainCell, CurrToFixed(o.ExecPrice, o.Digits));
        Cell(PlainCell, Time(2, o.ActiveTime));
        Cell(PlainCell, Time(2, o.FinalTime));
        break;
    case osDeleted:
    case osSplitted:
        Placeholder();
        Cell(PlainCell, Time(2, o.ActiveTime));
        Cell(PlainCell, Time(2, o.FinalTime));
        break;
    case osRefused:
        Placeholder();
        Placeholder();
        Cell(PlainCell, Time(2, o.FinalTime));
        break;
    default:
        Placeholder();
        Placeholder();
        Placeholder();
        break;
    }
    // An id of zero means no parent or position and is shown as a dash.
    if (o.ParentId == 0)
        Placeholder();
    else
        Cell(PlainCell, AnsiString::number(o.ParentId));
    if (o.PositionId == 0)
        Placeholder();
    else
        Cell(PlainCell, AnsiString::number(o.PositionId));
}

void TReportWriter::Footer()
{
    // Every contact line is written, its value empty when the broker sent none (no message 14).
    const auto& t = C.ReportTexts;
    Page.Line("<hr>");
    Page.Raw("<p><font size=\"1\">").Text(Slot(505)).Line(":");
    Page.Raw("<br><font size=\"1\"> <b> ICQ: </b> ").Text(t[2]).EndLine();
    Page.Raw("<br><font size=\"1\"> <b>Tel/Fax</b>: ").Text(t[1]).EndLine();
    Page.Raw("<br><font size=\"1\"> <b>Tel</b>:</b> ").Text(t[0]).EndLine();
    Page.Raw("<br><font size=\"1\"> <b> E-mail: </b> ")
        .Link("<a style=\"color:#ffffff\" href=\"", "mailto:" + t[3], t[3])
        .EndLine();
    Page.Raw("<br><font size=\"1\"> <b> WEB: </b> ")
        .Link("<a target=\"_blank\" style=\"color:#ffffff\" href=\"", "http://" + t[4], t[4])
        .EndLine();
    Page.Line("</font></p>");
    Page.Line("</center>").Line("</body>").Raw("</html>");
}

} // namespace

AnsiString BuildTradeReportPage(TIPString body, const TTradeReportContext& context)
{
    // The writer is built and used within one expression, so it never outlives the body or the
    // context.
    return TReportWriter(body, context).Build();
}
