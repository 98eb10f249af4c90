// The option request dialog: the underlyings of the futures table with their descriptions, table sizes and
// download estimates, an empty list that offers no request, and a request for the chosen contract.
#include "forms/SlimForm.h"
#include "market/OptRequestForm.h"
#include "market/OptionHost.h"
#include "market/FUTManager.h"
#include "market/QuoteManager.h"
#include "support/MarketHostDouble.h"
#include "support/TempHome.h"
#include "testbroker/BrokerMarket.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// The host records each OpenOptionTable call as a symbol and refresh pair. Text returns the
// English string, so the labels compare against English.
class TRequestHostDouble : public TOptionHost
{
public:
    QList<QPair<AnsiString, bool>> Requests;
    QString Text(int, const char* english) const override { return QString::fromUtf8(english); }
    TDateTime ServerTime() const override { return 0; }
    AnsiString WebHost() const override { return {}; }
    QString HomeFile(const QString& name) const override { return name; }
    void OpenOptionTable(const AnsiString& symbol, bool refresh) override { Requests.append({symbol, refresh}); }
    void SetupOrder(const AnsiString&, Currency) override {}
    void SetupAlarm(const AnsiString&) override {}
    void OpenExternal(const QUrl&) override {}
    void PrintPage(const QString&) override {}
    void ShowProperties(int, std::function<void()>) override {}
    void LogLine(const AnsiString&) override {}
};

TEST(OptionDownloadTime, FiveSecondsAndOneMorePerFortyOptions)
{
    // The time is 5 seconds plus one second for each full 40 options, written as hh:mm:ss. For
    // example, 2399 gives 59+5=64 s, 00:01:04, and 150000 gives 3750+5=3755 s, 01:02:35.
    const std::pair<int, const char*> cases[] = {
        {0, "00:00:05"}, {39, "00:00:05"}, {100, "00:00:07"}, {2399, "00:01:04"}, {2400, "00:01:05"},
        {150000, "01:02:35"},
    };
    for (const auto& [count, text] : cases)
        EXPECT_EQ(OptionDownloadTime(count), QString::fromLatin1(text)) << count;
}

TEST(OptRequestForm, ListsTheUnderlyingsAndRequestsTheChosenContract)
{
    TTempHome home;
    TMarketHostDouble market;
    TQuoteManager quotes(nullptr, home.Path(), &market);
    QList<TBrokerSymbol> symbols = AllBrokerSymbols();
    for (TBrokerSymbol& s : symbols)
        if (s.Name == "CL0405") {
            s.HasOptions = true;
            s.OptionCount = 2400;
            s.Description = "Crude oil, light sweet, April";
        }
    TIPString tables = SymbolTablesMessage(symbols);
    tables.ReadByte();
    quotes.ReadSymbols(tables);
    TRequestHostDouble host;
    TOptRequestForm dialog(&quotes, &host);
    // The skin's caption bar follows the title.
    ASSERT_TRUE(TSlimForm::Of(&dialog));
    EXPECT_EQ(TSlimForm::Of(&dialog)->Caption(), dialog.windowTitle());

    // No futures with options yet: nothing to show and nothing to ask for.
    dialog.FormActivate();
    // The symbol table alone, even with HasOptions set, puts nothing in the list; the list waits
    // for the futures attribute messages below.
    EXPECT_EQ(dialog.CBSymb->count(), 0);
    EXPECT_FALSE(dialog.BtnRequest->isEnabled());
    EXPECT_EQ(dialog.TableSize->text(), "");
    dialog.BtnRequestClick();
    EXPECT_TRUE(host.Requests.isEmpty());

    // Each message starts with a code byte: 97 goes to ReadOptionCounts, 99 to ReadOptionFlags,
    // and any other code is skipped.
    for (TIPString m : FuturesAttributeMessages(symbols)) {
        const unsigned char code = m.ReadByte();
        if (code == 97)
            quotes.ReadOptionCounts(m);
        else if (code == 99)
            quotes.ReadOptionFlags(m);
    }
    dialog.FormActivate();
    ASSERT_EQ(dialog.CBSymb->count(), 2);
    EXPECT_TRUE(dialog.BtnRequest->isEnabled());
    EXPECT_EQ(dialog.CBSymb->itemText(0), "ES");
    EXPECT_EQ(dialog.Description->text(), "E-mini S&P 500 March");
    // A table of 3 options takes the 5-second minimum.
    EXPECT_EQ(dialog.TableSize->text(), "3");
    EXPECT_EQ(dialog.ApproximatedTime->text(), "00:00:05");
    dialog.CBSymb->setCurrentIndex(1);
    EXPECT_EQ(dialog.CBSymb->currentText(), "CL");
    EXPECT_EQ(dialog.Description->text(), "Crude oil"); // cut at the first comma
    // 2400 options give 60+5=65 s.
    EXPECT_EQ(dialog.ApproximatedTime->text(), "00:01:05");
    dialog.BtnRequest->click();
    ASSERT_EQ(host.Requests.size(), 1);
    // The combo shows CL, but the request carries the contract CL0405 with refresh false.
    EXPECT_EQ(host.Requests[0], qMakePair(AnsiString("CL0405"), false));
}

} // namespace
