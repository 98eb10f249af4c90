// The option windows on real widgets: the loading caption and the full table, the window of every option
// counting its current refill, the popup acting on the row under the mouse, the option calculator's
// address, and the page "Options.html" written whole in windows-1251 with its texts escaped.
#include "market/OptionForm.h"
#include "market/OptionHost.h"
#include "market/OptionManager.h"
#include "market/QuoteManager.h"
#include "platform/Clock.h"
#include "platform/Codepage.h"
#include "platform/DateTime.h"
#include "platform/FileUtil.h"
#include "support/MarketHostDouble.h"
#include "texts/LanManager.h"
#include "support/TempHome.h"
#include "testbroker/BrokerMarket.h"
#include "testbroker/BrokerOptions.h"

#include <QAction>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

class TOptionHostDouble : public TOptionHost
{
public:
    QString HomePath;
    AnsiString Host = "web.example";
    TDateTime Server = 0;
    QMap<int, QString> Texts; // slots answered in another language
    QList<QUrl> Opened;
    QStringList Printed;
    QList<QPair<AnsiString, Currency>> Orders;
    QList<QPair<AnsiString, bool>> Requests;
    QList<AnsiString> Alarms;
    QList<AnsiString> Log;

    QString Text(int slot, const char* english) const override { return Texts.value(slot, QString::fromUtf8(english)); }
    TDateTime ServerTime() const override { return Server; }
    AnsiString WebHost() const override { return Host; }
    QString HomeFile(const QString& name) const override { return HomePath + name; }
    void OpenOptionTable(const AnsiString& symbol, bool refresh) override { Requests.append({symbol, refresh}); }
    void SetupOrder(const AnsiString& symbol, Currency price) override { Orders.append({symbol, price}); }
    void SetupAlarm(const AnsiString& symbol) override { Alarms.append(symbol); }
    void OpenExternal(const QUrl& url) override { Opened.append(url); }
    void PrintPage(const QString& path) override { Printed.append(path); }
    void ShowProperties(int, std::function<void()> onChange) override { onChange(); }
    void LogLine(const AnsiString& text) override { Log.append(text); }
};

class OptionFormTest : public ::testing::Test
{
protected:
    TTempHome Home;
    TMarketHostDouble Market;
    TQuoteManager Qm{nullptr, Home.Path(), &Market};
    TOptionHostDouble Host;
    TManualClock Clock;
    const TDateTime TableTime = EncodeDateTime(2026, 12, 11, 14, 5, 9);

    void SetUp() override
    {
        SetAppClock(&Clock);
        Clock.NowValue = TableTime;
        Host.HomePath = Home.Path();
        Host.Server = TableTime;
        // The tables as a login brings them; the options come later in message 19.
        QList<TBrokerSymbol> symbols;
        for (const TBrokerSymbol& s : AllBrokerSymbols())
            if (s.Market != 5)
                symbols.append(s);
        TIPString tables = SymbolTablesMessage(symbols);
        tables.ReadByte();
        Qm.ReadSymbols(tables);
    }
    void TearDown() override { SetAppClock(nullptr); }

    static TIPString Reply(const QList<TBrokerOptionRow>& rows, TDateTime time)
    {
        TIPString m = OptionTableMessage("ES", time, "ES", rows);
        m.ReadByte();
        return m;
    }
    // The centre of a table row in the grid's viewport.
    static QPoint RowPoint(TOptionForm& form, int index)
    {
        return {5, form.Grid()->visualRect(form.Grid()->model()->index(index, 0)).center().y()};
    }
};

TEST_F(OptionFormTest, AWindowOpenedBeforeItsReplyLoadsThenShowsTheFullTable)
{
    TOptionForm form(wkOptionTable, &Qm, &Host, TIPString(), "ES");
    EXPECT_EQ(form.windowTitle(), "Option table ES   Loading... Please wait.");
    EXPECT_EQ(form.Grid()->RowCount(), 2); // one empty row under the header
    EXPECT_EQ(form.Grid()->Cell(0, 1), "");

    const QList<TBrokerOptionRow> chain = BrokerOptionChain("ES", TableTime);
    form.LoadTable(Reply(chain, TableTime));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Option table ES (%1),   11/12/26 14:05:09").arg(chain.size()));
    ASSERT_EQ(form.Grid()->RowCount(), chain.size() + 1);
    EXPECT_EQ(form.Grid()->ColCount(), 8);
    EXPECT_EQ(form.Grid()->Cell(7, 0), "Open interest");
    TIPString first = form.Table()->GetRowTexts(0);
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(form.Grid()->Cell(c, 1), AnsiToQt(first.ReadString())) << c;

    // Refresh asks again for the same root and says so.
    form.Refresh1Click();
    ASSERT_EQ(Host.Requests.size(), 1);
    EXPECT_EQ(Host.Requests[0], qMakePair(AnsiString("ES"), true));
    EXPECT_TRUE(form.windowTitle().endsWith(QStringLiteral("(%1)   Refreshing...").arg(chain.size())));

    // Order on the single empty row of an empty table: a blank option ticket at price 0.
    form.LoadTable(TIPString());
    form.Order1Click(0);
    ASSERT_EQ(Host.Orders.size(), 1);
    EXPECT_EQ(Host.Orders[0], qMakePair(AnsiString(), Currency(0)));
}

// The header row speaks the interface language, every column of it, on the grid and on the printed page:
// a Russian terminal once showed the English row (or mixed the two: "Имя, Last, ... Время"). The caption
// of a table still loading speaks it too.
TEST_F(OptionFormTest, HeadersSpeakTheInterfaceLanguageInEveryColumn)
{
    const struct
    {
        unsigned char Language;
        QStringList Row;
        const char* Loading;
    } cases[] = {
        {TLanManager::English,
         {"Name", "Last", "Last, $", "Change", "Time", "High", "Low", "Open interest"},
         "Loading... Please wait."},
        {TLanManager::Russian,
         {"Название", "Последняя", "Последняя, $", "Изменение", "Время", "Максимум", "Минимум", "Открытый интерес"},
         "Загрузка... Пожалуйста, подождите."},
    };
    for (const auto& c : cases) {
        TLanManager texts(Home.Path());
        texts.SetLanguage(c.Language);
        Host.Texts.clear();
        for (int slot = 0; slot < TLanManager::SlotCount; ++slot)
            if (!texts.Text(slot).isEmpty())
                Host.Texts[slot] = AnsiToQt(texts.Text(slot));
        TOptionForm chain(wkOptionTable, &Qm, &Host, TIPString(), "ES");
        EXPECT_TRUE(chain.windowTitle().endsWith(QStringLiteral(" ES   ") + QString::fromUtf8(c.Loading)))
            << chain.windowTitle().toStdString();
        chain.LoadTable(Reply(BrokerOptionChain("ES", TableTime), TableTime));
        TOptionForm all(wkActiveOptionTable, &Qm, &Host, TIPString(), "");
        for (TOptionForm* form : {&chain, &all}) {
            SCOPED_TRACE(QStringLiteral("language %1, kind %2").arg(int(c.Language)).arg(form->Kind).toStdString());
            ASSERT_EQ(form->Grid()->ColCount(), form->Kind == wkOptionTable ? 8 : 5);
            for (int col = 0; col < form->Grid()->ColCount(); ++col)
                EXPECT_EQ(form->Grid()->Cell(col, 0), c.Row[col]) << col;
        }
        const AnsiString page = chain.BuildHtml();
        for (const QString& header : c.Row)
            EXPECT_TRUE(page.contains("<td class=\"header\">" + QtToAnsi(header) + "</td>")) << header.toStdString();
    }
}

// The table's dates have two-digit years in every century: 2153 is "53", not "153".
TEST_F(OptionFormTest, DatesShowTwoDigitYearsInEveryCentury)
{
    const struct { const char* Name; TDateTime Time; const char* Want; } cases[] = {
        {"TodayShowsTheTime", TableTime - EncodeTime(1, 0, 0), "13:05:09"},
        {"ThisCentury", EncodeDateTime(2026, 12, 10, 9, 0, 0), "10/12/26"},
        {"LastYearOfTheCentury", EncodeDateTime(2099, 6, 1, 9, 0, 0), "01/06/99"},
        {"FirstYearOfTheNext", EncodeDateTime(2100, 1, 1, 9, 0, 0), "01/01/00"},
        {"NextCentury", EncodeDateTime(2153, 12, 31, 9, 0, 0), "31/12/53"},
    };
    QList<TBrokerOptionRow> rows;
    for (const auto& c : cases)
        rows.append({AnsiString("ES") + c.Name, 10000, 0, c.Time, 0, 0, 0});
    const TDateTime tableTime = EncodeDateTime(2153, 12, 31, 23, 59, 58);
    TOptionForm form(wkOptionTable, &Qm, &Host, TIPString(), "ES");
    form.LoadTable(Reply(rows, tableTime));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].Name);
        EXPECT_EQ(form.Grid()->Cell(4, i + 1), cases[i].Want);
    }
    EXPECT_TRUE(form.windowTitle().endsWith("31/12/53 23:59:58")) << form.windowTitle().toStdString();
}

TEST_F(OptionFormTest, TheWindowOfEveryOptionCountsTheRowsOfThisRefill)
{
    TOptionForm form(wkActiveOptionTable, &Qm, &Host, TIPString(), "");
    EXPECT_FALSE(form.Refresh1->isVisible());
    EXPECT_EQ(form.windowTitle(), "Active option table (0)");
    EXPECT_EQ(form.Grid()->ColCount(), 5);
    // The options arrive (message 19): the next refill shows them and counts them at once.
    TIPString options = OptionSymbolsMessage(AllBrokerSymbols());
    options.ReadByte();
    Qm.ReadOptionSymbols(options);
    form.FillGrid(0);
    EXPECT_EQ(form.windowTitle(), "Active option table (3)");
    EXPECT_EQ(form.Grid()->RowCount(), 4);
    EXPECT_EQ(form.Grid()->Cell(0, 1).toStdString(), "@ES0305C6000");
}

TEST_F(OptionFormTest, PopupCommandsActOnTheRowUnderTheMouse)
{
    const QList<TBrokerOptionRow> chain = BrokerOptionChain("ES", TableTime);
    TOptionForm form(wkOptionTable, &Qm, &Host, Reply(chain, TableTime), "");
    form.resize(700, 400);
    form.show();
    form.Grid()->SetRow(1); // the first row is the grid's row
    ASSERT_TRUE(form.PopupAt(RowPoint(form, 2), false));
    form.Grid()->SetRow(1);
    form.Order1->trigger();
    form.OptionCalculator1->trigger();
    form.Alarm1->trigger();
    ASSERT_EQ(Host.Orders.size(), 1);
    EXPECT_EQ(Host.Orders[0].first, chain[2].Symbol);
    EXPECT_EQ(Host.Orders[0].second, chain[2].Last);
    ASSERT_EQ(Host.Opened.size(), 1);
    EXPECT_EQ(Host.Opened[0].query(QUrl::FullyEncoded), "symb=" + chain[2].Symbol.toPercentEncoding());
    EXPECT_EQ(Host.Alarms, QList<AnsiString> {chain[2].Symbol});
    // The tool bar's commands take the grid's row.
    form.TBItem4->trigger();
    EXPECT_EQ(Host.Orders.last().first, chain[0].Symbol);
    // The header row opens no popup.
    EXPECT_FALSE(form.PopupAt(QPoint(5, -3), false));
}

// A refreshed table moves its rows: the grid's mark and an open popup stay with their options, and once
// the table no longer holds them the tool bar's and the popup's commands act on nothing.
TEST_F(OptionFormTest, CommandsFollowTheirOptionThroughARefreshOrActOnNothing)
{
    const QList<TBrokerOptionRow> chain = BrokerOptionChain("ES", TableTime);
    ASSERT_GE(chain.size(), 4);
    TOptionForm form(wkOptionTable, &Qm, &Host, Reply(chain, TableTime), "");
    form.resize(700, 400);
    form.show();
    form.Grid()->SetRow(3);
    ASSERT_TRUE(form.PopupAt(RowPoint(form, 1), false));

    // The first option is gone from the reply: both move up a row with their options.
    form.LoadTable(Reply(chain.mid(1), TableTime));
    EXPECT_EQ(form.Grid()->Row(), 2);
    form.TBItem4->trigger();
    form.Order1->trigger();
    ASSERT_EQ(Host.Orders.size(), 2);
    EXPECT_EQ(Host.Orders[0].first, chain[2].Symbol);
    EXPECT_EQ(Host.Orders[1].first, chain[1].Symbol);

    // Both options gone: the rows they left hold options the user never chose.
    form.LoadTable(Reply(chain.mid(3), TableTime));
    EXPECT_EQ(form.Grid()->Row(), 0);
    form.TBItem4->trigger();
    form.TBItem3->trigger();
    form.Order1->trigger();
    form.Alarm1->trigger();
    form.OptionCalculator1->trigger();
    EXPECT_EQ(Host.Orders.size(), 2);
    EXPECT_TRUE(Host.Alarms.isEmpty());
    EXPECT_TRUE(Host.Opened.isEmpty());
}

TEST(OptionCalculatorUrl, OnlyAPlainWebHostMakesAnAddress)
{
    const struct
    {
        const char* Host;
        const char* Symbol;
        const char* Url; // empty: no address
    } cases[] = {
        {"web.example", "@ES0305C6000", "http://web.example/opt/option.php?symb=%40ES0305C6000"},
        {"https://web.example:8443/", "ES", "https://web.example:8443/opt/option.php?symb=ES"},
        {"HTTP://Web.Example", "ES", "http://web.example/opt/option.php?symb=ES"},
        {"web.example", "A&symb=B#x +y", "http://web.example/opt/option.php?symb=A%26symb%3DB%23x%20%2By"},
        {"web.example", "\xC0\xC1", "http://web.example/opt/option.php?symb=%C0%C1"}, // windows-1251 bytes
        {"javascript:alert(1)", "ES", ""},
        {"file:///etc", "ES", ""},
        {"ftp://web.example", "ES", ""},
        {"web.example/evil?x=", "ES", ""},
        {"user@web.example", "ES", ""},
        {"web.example:0", "ES", ""},
        {"web example", "ES", ""},
        {"", "ES", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Host);
        const QUrl url = OptionCalculatorUrl(c.Host, c.Symbol);
        EXPECT_EQ(url.toEncoded().toStdString(), c.Url);
    }
}

TEST_F(OptionFormTest, AHostThatIsNoAddressOpensNothingAndSaysWhy)
{
    TOptionForm form(wkOptionTable, &Qm, &Host, Reply(BrokerOptionChain("ES", TableTime), TableTime), "");
    Host.Host = "cmd.exe /c calc";
    form.OptionCalculator1Click(0);
    EXPECT_TRUE(Host.Opened.isEmpty());
    EXPECT_EQ(Host.Log.size(), 1);
}

TEST_F(OptionFormTest, ThePageIsWrittenWholeInWindows1251WithItsTextsEscaped)
{
    Host.Texts[423] = QStringLiteral("Опционы");
    QList<TBrokerOptionRow> rows = {{"<b>@ES&\"1</b>", 25000, 20000, TableTime - 0.1, 0, 0, 5},
                                    {"@ES0305P6000", 10000, 0, TableTime - 2, 0, 0, 0}};
    TOptionForm form(wkOptionTable, &Qm, &Host, Reply(rows, TableTime), "");
    form.Preview1Click(1);
    QByteArray page;
    ASSERT_TRUE(ReadFileWhole(Home.File("Options.html"), page));
    EXPECT_EQ(Host.Opened, QList<QUrl> {QUrl::fromLocalFile(Home.File("Options.html"))});
    EXPECT_TRUE(page.contains("colspan=7>" + QtToAnsi(QStringLiteral("Опционы")) + " ES (2),   11/12/26 14:05:09</td>"));
    EXPECT_TRUE(page.contains("<div style=\"color:#00F\">&lt;b&gt;@ES&amp;&quot;1&lt;/b&gt;&nbsp;</div>"));
    EXPECT_FALSE(page.contains("<b>"));
    EXPECT_TRUE(page.contains("<td width=\"40\" class=\"viewstr0\">@ES0305P6000&nbsp;</td>\r\n"));
    EXPECT_EQ(page.count("<td class=\"header\">"), 8);
    EXPECT_EQ(page.count("class=\"viewstr0\""), 16);
    EXPECT_TRUE(page.endsWith("</center></body></html>\r\n"));
    // Print writes the same page and hands it to the printer.
    form.Preview1Click(2);
    EXPECT_EQ(Host.Printed, QStringList {Home.File("Options.html")});

    // The window of every option: eight header cells, five cells a row.
    TIPString options = OptionSymbolsMessage(AllBrokerSymbols());
    options.ReadByte();
    Qm.ReadOptionSymbols(options);
    TOptionForm all(wkActiveOptionTable, &Qm, &Host, TIPString(), "");
    const AnsiString allPage = all.BuildHtml();
    EXPECT_EQ(allPage.count("<td class=\"header\">"), 8);
    EXPECT_EQ(allPage.count("class=\"viewstr0\""), 3 * 5);
}

} // namespace
