// The trade report: the page of a small reply byte for byte (tests/fixtures/trading/TradeReport.html,
// TL_UPDATE_FIXTURES=1 rewrites it), a reply without figures, and the window's request, page and Save.
#include "OrderWire.h"
#include "TradingHostDouble.h"
#include "TradingTestEnv.h"

#include "connection/MsgCodes.h"
#include "forms/WebView.h"
#include "platform/Codepage.h"
#include "platform/FileUtil.h"
#include "support/TempHome.h"
#include "texts/LanManager.h"
#include "trading/TradeManager.h"
#include "trading/TradeReport.h"
#include "trading/TradeReportForm.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A fixed moment for the reply's dates. TDateTime counts in days, so T0 - 7 is 3 Dec 2026, the
// second date the language test looks for.
const TDateTime T0 = EncodeDateTime(2026, 12, 10, 9, 0, 0);

class TLangEnv : public TTradingTestEnv
{
public:
    TLanManager* Lang = nullptr;
    // Answers with texts from the real language manager, so changing Lang's language changes what
    // the page reads.
    AnsiString Text(int slot) override { return Lang->Text(slot); }
};

class TReportHost : public TTradingHostDouble
{
public:
    std::array<AnsiString, 5> Texts;
    // Hands the test's five contact texts to the report window. In the footer, index 0 shows on
    // the Tel line and index 3 as the mailto link.
    std::array<AnsiString, 5> ReportTexts() const override { return Texts; }
};

// A summary cell's bytes as the page writes them.
AnsiString NowrapCellText(const QString& text)
{
    // QtToAnsi turns the test's UTF-8 units into AnsiString bytes, so the Russian units compare
    // against the page's own bytes.
    return "<font size=\"1\" face=\"Arial\">" + QtToAnsi(text) + "</font></td>";
}

// A reply with every part: two symbols, one operation, one trade, three orders.
TIPString SmallReply()
{
    // Before the operations, the trades and the orders, an int gives how many records of that kind
    // follow, and the reader relies on these counts.
    TIPString m;
    m.AddDateTime(T0);
    m.AddDateTime(T0 - 7);
    m.AddDateTime(T0);
    // The base for percentages: a -25 result against this 10,000 is the -0.25 the golden test
    // looks for.
    m.AddCurr(C(10000));
    m.AddInt(4);            // trades
    m.AddCurr(C(400000));   // volume
    // 135 minutes is written as 2 h 15 min, the text the language test expects.
    m.AddInt(135);          // 2 h 15 min
    m.AddCurr(C(1.25));
    m.AddInt(3);
    m.AddInt(0);
    m.AddCurr(C(2.5));
    m.AddCurr(C(-1.75));
    // Two symbol rows follow, each a name, an int and an amount.
    m.AddInt(2);
    m.AddString("EURUSD");
    // 3 of the 4 trades from the count above gives the 75 the golden test looks for.
    m.AddInt(3);
    m.AddCurr(C(150));
    // A name holding markup, which the page must write as &lt;script&gt;.
    m.AddString("<script>");
    m.AddInt(1);
    m.AddCurr(C(-25));
    m.AddInt(1);
    // The balance after, 10,125, must appear as 10 125.00, with a space grouping the thousands.
    AddAccountOpRecord(m, {5, C(10000), C(125), C(10125), T0, aoTradeClosed}, false);
    m.AddInt(1);
    TTradeManager::TTradeBuf t;
    t.Id = 41;
    t.SubId = 2;
    t.Market = 1;
    t.Symbol = "EURUSD";
    t.Digits = 4;
    t.Side = 0;
    t.Standard = false;
    t.Lots = 3;
    t.OpenPrice = C(1.1);
    t.ClosePrice = C(1.105);
    t.OpenTime = T0 - 1;
    t.CloseTime = T0;
    t.Reason = 0;
    t.ProfitLoss = C(150);
    t.OpenOrder = 7;
    t.CloseOrder = 8;
    AddTradeRecord(m, t);
    // Three orders in different states: an executed market order, a refused limit order, and a
    // deleted stop whose ParentId is the refused order's id.
    m.AddInt(3);
    TOrder market = MakeOrder(7, otMarket, osExecuted, 0);
    market.ExecPrice = C(1.1);
    market.FinalTime = T0 - 1;
    market.PositionId = 41;
    AddReportOrderRecord(m, market);
    TOrder refused = MakeOrder(9, otLimit, osRefused, C(1.2));
    refused.FinalTime = T0;
    AddReportOrderRecord(m, refused);
    TOrder deleted = MakeOrder(10, otStop, osDeleted, C(1.3));
    deleted.ActiveTime = T0 - 2;
    deleted.FinalTime = T0;
    deleted.ParentId = 9;
    AddReportOrderRecord(m, deleted);
    return m;
}

class TradeReport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Lang.SetLanguage(TLanManager::English);
        Env.Lang = &Lang;
        Env.Home = Home.Path();
        // TearDown sets this back to null, so the global pointer never outlives this fixture's
        // Env.
        SetDefaultTradingEnv(&Env);
        Trades->SetEnv(&Env);
        Orders->SetEnv(&Env);
        // The web text holds a quote, and the golden test checks that the page makes no link of
        // it.
        Host.Texts = {"+1 555 0100", "+1 555 0101", "123456", "help@example.com", "www.example.com\" onclick=\"x"};
    }
    void TearDown() override { SetDefaultTradingEnv(nullptr); }
    TTradeReportContext Context()
    {
        TTradeReportContext c;
        // The lambda reads Lang at each call, so a language set after Context() still applies. It
        // captures this, so the context must not outlive the fixture.
        c.Text = [this](int slot) { return Lang.Text(slot); };
        // Markup in the name checks that the page escapes it.
        c.UserName = "<b>joe</b>";
        c.ReportTexts = Host.Texts;
        c.Orders = Orders.get();
        c.Trades = Trades.get();
        return c;
    }

    TTempHome Home;
    TLanManager Lang {Home.Path()};
    TLangEnv Env;
    TReportHost Host;
    std::unique_ptr<TTradeManager> Trades = std::make_unique<TTradeManager>();
    std::unique_ptr<TOrdManager> Orders = std::make_unique<TOrdManager>();
};

TEST_F(TradeReport, SmallReplyGivesTheGoldenPage)
{
    const AnsiString page = BuildTradeReportPage(SmallReply(), Context());
    const QString golden = QStringLiteral(TL_FIXTURES_DIR "/trading/TradeReport.html");
    // With the variable set, the page is written before it is read back, so the comparison passes
    // and only the named checks below still test it.
    if (qEnvironmentVariableIsSet("TL_UPDATE_FIXTURES")) {
        EXPECT_TRUE(WriteFileWhole(golden, page));
    }
    AnsiString expected;
    ASSERT_TRUE(ReadFileWhole(golden, expected));
    EXPECT_EQ(page, expected);
    // What the golden page must hold, named: the escaped texts, the one safe link and the figures.
    EXPECT_NE(page.indexOf("&lt;script&gt;"), -1);
    EXPECT_EQ(page.indexOf("<script>"), -1);
    EXPECT_NE(page.indexOf("&lt;b&gt;joe&lt;/b&gt;"), -1);
    EXPECT_NE(page.indexOf("href=\"mailto:help@example.com\""), -1);
    EXPECT_EQ(page.indexOf("href=\"http://"), -1) << "a web address with a quote is no link";
    EXPECT_NE(page.indexOf(">75<"), -1) << "EURUSD made 3 of 4 trades";
    EXPECT_NE(page.indexOf(">-0.25<"), -1) << "-25 of a base of 10,000 in percent";
    EXPECT_NE(page.indexOf(">10 125.00<"), -1) << "the operation's balance after";
    // Every line break must be CRLF; any bare \n would make the first count larger than the
    // second.
    EXPECT_EQ(page.count("\n"), page.count("\r\n"));
}

// The average time's units follow the interface language; the dates keep the terminal's own month
// abbreviations in every language.
TEST_F(TradeReport, AverageTimeUnitsSpeakTheInterfaceLanguage)
{
    const struct
    {
        unsigned char Language;
        const char* AvgTime;
    } cases[] = {
        {TLanManager::English, "2 h 15 min"},
        {TLanManager::Russian, "2 ч 15 мин"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Language));
        Lang.SetLanguage(c.Language);
        const AnsiString page = BuildTradeReportPage(SmallReply(), Context());
        EXPECT_NE(page.indexOf(NowrapCellText(QString::fromUtf8(c.AvgTime))), -1) << c.AvgTime;
        for (const char* date : {"10 Dec 2026", "3 Dec 2026"})
            EXPECT_NE(page.indexOf(date), -1) << date;
    }
    Lang.SetLanguage(TLanManager::English);
}

// The footer writes its heading and every contact line, with an empty value where the broker sent none,
// and without message 14 as well.
TEST_F(TradeReport, FooterWritesEveryContactLineAlsoWhenItsTextIsEmpty)
{
    // The exact tail of the page when every contact text is empty. Each line ends in CRLF, and the
    // mail link keeps an empty mailto target.
    const AnsiString empty = "<hr>\r\n<p><font size=\"1\">Technical support:\r\n"
                             "<br><font size=\"1\"> <b> ICQ: </b> \r\n"
                             "<br><font size=\"1\"> <b>Tel/Fax</b>: \r\n"
                             "<br><font size=\"1\"> <b>Tel</b>:</b> \r\n"
                             "<br><font size=\"1\"> <b> E-mail: </b> <a style=\"color:#ffffff\" href=\"mailto:\"></a>\r\n"
                             "<br><font size=\"1\"> <b> WEB: </b> \r\n"
                             "</font></p>\r\n</center>\r\n</body>\r\n</html>";
    TTradeReportContext c = Context();
    c.ReportTexts = {};
    EXPECT_TRUE(BuildTradeReportPage(SmallReply(), c).endsWith(empty));

    c.ReportTexts = {"+1 555 0100", "", "", "help@example.com", ""};
    const AnsiString page = BuildTradeReportPage(SmallReply(), c);
    for (const char* line : {"<b>Tel</b>:</b> +1 555 0100\r\n", "<b> ICQ: </b> \r\n", "<b>Tel/Fax</b>: \r\n",
                             "href=\"mailto:help@example.com\">help@example.com</a>\r\n", "<b> WEB: </b> \r\n"})
        EXPECT_NE(page.indexOf(line), -1) << line;
}

TEST_F(TradeReport, ReplyWithoutFiguresHasNoSummaryAndCaptionsItsEmptyTables)
{
    TIPString m;
    m.AddDateTime(T0);
    m.AddDateTime(T0);
    m.AddDateTime(T0);
    m.AddCurr(0); // no figures follow: next is the operation count
    // The counts of operations, trades and orders, all zero, so each table shows its caption
    // instead of rows.
    m.AddInt(0);
    m.AddInt(0);
    m.AddInt(0);
    const AnsiString page = BuildTradeReportPage(m, Context());
    // With no figures, the summary part is left out.
    EXPECT_EQ(page.indexOf("PosVol"), -1);
    for (const char* caption : {"No account operation", "No settled trades", "No orders"})
        EXPECT_NE(page.indexOf(caption), -1) << caption;
    EXPECT_TRUE(page.endsWith("</html>"));

    // A reply cut anywhere still gives a page, never a crash.
    const AnsiString whole = SmallReply().Body();
    // Cuts every 7 bytes, from an empty body to just short of the whole, so the reader meets the
    // end inside each part of the reply.
    for (int cut = 0; cut < whole.size(); cut += 7)
        EXPECT_TRUE(BuildTradeReportPage(TIPString(whole.left(cut)), Context()).endsWith("</html>")) << cut;
}

// In a Russian interface the period's days read in Russian, in the box and in its calendar.
TEST_F(TradeReport, TheDayPickersSpeakTheInterfaceLanguage)
{
    for (unsigned char language : {TLanManager::English, TLanManager::Russian}) {
        SCOPED_TRACE(int(language));
        Lang.SetLanguage(language);
        TTradeReportForm form(28, &Lang, Trades.get(), Orders.get(), &Host);
        form.DateTimePicker1->setDate(QDate(2026, 12, 14));
        const QString text = form.DateTimePicker1->text();
        const auto* calendar = form.DateTimePicker1->calendarWidget();
        ASSERT_TRUE(calendar);
        if (language == TLanManager::Russian) {
            // No Latin letter may remain in the Russian date text.
            EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) << text.toStdString();
            EXPECT_EQ(calendar->locale().language(), QLocale::Russian);
        } else {
            // The English format may spell the month or give it as a number, so either passes.
            EXPECT_TRUE(text.contains(QStringLiteral("Dec")) || text.contains(QStringLiteral("12"))) << text.toStdString();
            EXPECT_NE(calendar->locale().language(), QLocale::Russian);
        }
    }
    Lang.SetLanguage(TLanManager::English);
}

TEST_F(TradeReport, WindowRequestsShowsAndSaves)
{
    TTradeReportForm form(28, &Lang, Trades.get(), Orders.get(), &Host);
    EXPECT_FALSE(form.BtnSave->isEnabled());
    EXPECT_FALSE(form.DateTimePicker1->isEnabled());
    form.CBPeriod->setCurrentIndex(6); // "User defined" enables the two days
    EXPECT_TRUE(form.DateTimePicker1->isEnabled());
    form.DateTimePicker1->setDate(QDate(2026, 12, 1));
    form.DateTimePicker2->setDate(QDate(2026, 12, 9));
    form.BtnLoad->click();
    // Load goes through the host's request queue, not a direct send.
    ASSERT_EQ(Host.Queued.size(), 1u);
    TIPString expected;
    // The request carries the host's user name (not the page's), the period index as a byte and
    // both days as dates.
    expected.AddByte(MsgTradeReport);
    expected.AddString("joe");
    expected.AddByte(6);
    expected.AddDateTime(EncodeDate(2026, 12, 1));
    expected.AddDateTime(EncodeDate(2026, 12, 9));
    EXPECT_EQ(Host.Queued[0].Body(), expected.Body());

    // Building the report also writes Report.html into the temp home that SetUp gave the env.
    form.BuildReport(MsgTradeReport, SmallReply());
    AnsiString written;
    ASSERT_TRUE(ReadFileWhole(Home.File("Report.html"), written));
    EXPECT_EQ(written, form.ReportHtml);
    // The shown text holds a literal <script> because the escaped name renders as characters,
    // which shows the browser got HTML and not raw bytes.
    EXPECT_TRUE(form.CppWebBrowser1->toPlainText().contains(QStringLiteral("<script>")));
    EXPECT_TRUE(form.BtnSave->isEnabled());

    // The support address opens in the desktop's mail program.
    std::vector<QUrl> external;
    // Replaces the desktop hand-off, so the test records the address instead of starting a mail
    // program.
    form.CppWebBrowser1->OpenExternal = [&](const QUrl& url) { external.push_back(url); };
    emit form.CppWebBrowser1->anchorClicked(QUrl(QStringLiteral("mailto:help@example.com")));
    ASSERT_EQ(external.size(), 1u);
    EXPECT_EQ(external[0].toString(), QStringLiteral("mailto:help@example.com"));

    // Save adds ".html" only when the name does not hold it.
    const struct
    {
        const char* Chosen;
        const char* Written;
    } names[] = {{"copy", "copy.html"}, {"copy.html", "copy.html"}, {"COPY.HTML", "COPY.HTML.html"},
                 {"a.html.bak", "a.html.bak"}};
    for (const auto& n : names) {
        SCOPED_TRACE(n.Chosen);
        // Replaces the save dialog with a fixed path in the temp home.
        form.AskSaveName = [&](const QString&) { return Home.File(QString::fromLatin1(n.Chosen)); };
        form.BtnSave->click();
        AnsiString saved;
        EXPECT_TRUE(ReadFileWhole(Home.File(QString::fromLatin1(n.Written)), saved));
        EXPECT_EQ(saved, form.ReportHtml);
    }
}

} // namespace
