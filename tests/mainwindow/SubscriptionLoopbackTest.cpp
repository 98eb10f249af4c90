// Every new session is sent the whole subscription against a broker that keeps one per connection: after
// an automatic reconnection, a Disconnect and Connect, and a login with another account, the new connection
// carries the quote subscription (message 11) and the charts' (message 10) of the windows open, the quotes
// reach the demo workspace's table and chart again, and the chart fills the hours it missed with the
// server's bars instead of flat ones. A session whose tables lack some of a chart's symbols (after a
// reconnection, or another account's, in English and Russian) holds back none of the others.
#include "charts/ChartControl.h"
#include "charts/GraphForm.h"
#include "connection/Session.h"
#include "forms/SlimForm.h"
#include "forms/WindowKind.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/PasswordDlg.h"
#include "mainwindow/StationChartHost.h"
#include "mainwindow/support/BrokerStation.h"
#include "mainwindow/UserDesktop.h"
#include "market/QuoteForm.h"
#include "market/QuoteManager.h"
#include "market/SymbTable.h"
#include "platform/Codepage.h"
#include "platform/CurrencyText.h"
#include "platform/DateTime.h"
#include "support/TestEnv.h"
#include "testbroker/BrokerHistory.h"
#include "testbroker/BrokerLogin.h"
#include "testbroker/BrokerStream.h"
#include "testbroker/TestBroker.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

constexpr int WaitMs = 30000;

const TBrokerSymbol& Eurusd()
{
    for (const TBrokerSymbol& s : AllBrokerSymbols())
        if (s.Market == 1 && s.Name == "EURUSD")
            return s;
    return AllBrokerSymbols().front();
}

const TBrokerSymbol& Named(const QString& name)
{
    for (const TBrokerSymbol& s : AllBrokerSymbols())
        if (AnsiToQt(s.Name) == name)
            return s;
    ADD_FAILURE() << "no broker symbol " << name.toStdString();
    return AllBrokerSymbols().front();
}

class SubscriptionLoopbackTest : public TBrokerStationTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartBroker());
        ServeHistory(80);
        // Automatic reconnection on, and the demo workspace (an FX table and an hourly EURUSD chart).
        ASSERT_TRUE(WriteFileWhole(Home.File("KL_setup.ini"), BrokerSettings(Broker->Port(), true)));
        ASSERT_NO_FATAL_FAILURE(InstallDemoWorkspace());
        TBrokerAccount other = TBrokerLogin::DemoAccount();
        other.Login = "trader2";
        other.Password = "second";
        BrokerLogin(*Broker).Accounts.append(other);
        Subscriptions = new TBrokerSubscriptions(Broker.get());
        Stream = new TBrokerStream(Broker.get(), AllBrokerSymbols());
        Stream->OnlySubscribed = Subscriptions;
        Stream->PerConnection = true;
    }


    // Login through the dialog as `login`.
    [[nodiscard]] bool LogInAs(const QString& login, const QString& password)
    {
        Station->findChild<QAction*>(QStringLiteral("Connect"))->trigger();
        QApplication::processEvents();
        if (!PasswordDlg || !PasswordDlg->isVisible())
            return false;
        PasswordDlg->Login->setText(login);
        PasswordDlg->Passw->clear();
        QTest::keyClicks(PasswordDlg->Passw, password);
        QTest::keyClick(PasswordDlg->Passw, Qt::Key_Return);
        return WaitFor([this] { return Station->Session().ConnectionState == csOnline; }, WaitMs);
    }
    // The server drops the link; the reconnection walks the server choices until one of them is the broker's.
    [[nodiscard]] bool ReconnectAfterDrop()
    {
        Broker->DropLink();
        auto& session = Station->Session();
        if (!WaitFor([&session] { return session.ConnectionState != csOnline; }, WaitMs))
            return false;
        for (int attempt = 0; attempt < 8; ++attempt) {
            if (!WaitFor([&session] { return session.ReconnectTimer.Enabled() || session.ConnectionState == csOnline; },
                         WaitMs))
                return false;
            if (session.ConnectionState == csOnline)
                return true;
            session.ReconnectTimerTimer();
        }
        return WaitFor([&session] { return session.ConnectionState == csOnline; }, WaitMs);
    }
    [[nodiscard]] bool WaitOffline()
    {
        return WaitFor([this] {
            return Station->Session().ConnectionState == csOffline && !Station->Session().IsSocketActive();
        }, WaitMs);
    }

    // Connection `session` got both subscriptions as the first one did, the table and the chart take its
    // quotes at `time`, and the chart's bars run without a gap to the history's end.
    void ExpectServed(int session, TDateTime time)
    {
        // The table holds every FX symbol, the chart EURUSD.
        const QPair<unsigned char, unsigned char> eurusd(1, Eurusd().Id);
        TBrokerPairs fx;
        for (const TBrokerSymbol& s : AllBrokerSymbols())
            if (s.Market == 1)
                fx.append({s.Market, s.Id});
        std::sort(fx.begin(), fx.end());
        TBrokerPairs quotes;
        ASSERT_TRUE(WaitFor([&] {
            if (!Subscriptions->LastQuotesOf(session, quotes))
                return false;
            std::sort(quotes.begin(), quotes.end());
            return quotes == fx;
        }, WaitMs)) << "message 11 of connection " << session << " holds " << quotes.size() << " pairs";
        auto chartsOf = [this](int n) {
            const qsizetype at = Subscriptions->ChartSessions.lastIndexOf(n);
            return at < 0 ? TBrokerPairs() : Subscriptions->Charts[at];
        };
        ASSERT_TRUE(WaitFor([&] { return chartsOf(session) == TBrokerPairs {eurusd}; }, WaitMs))
            << "no message 10 of the chart on connection " << session;
        EXPECT_EQ(Subscriptions->Malformed, 0);

        TGraphForm* chart = Chart();
        ASSERT_TRUE(chart);
        ASSERT_TRUE(WaitFor([chart] { return chart->ChartData.IsComplete(); }, WaitMs));
        // Two batches in a row: their prices differ, so each one is seen arriving.
        for (int k = 0; k < 2; ++k) {
            const int step = Stream->Steps();
            const TDateTime at = time + k * 10 / 86400.0;
            Stream->Step(at);
            Currency bid = 0;
            for (const TBrokerQuote& q : Stream->Items(step))
                if (q.Market == 1 && q.Id == Eurusd().Id)
                    bid = q.Bid;
            ASSERT_NE(bid, 0) << "the broker streamed no EURUSD to connection " << session;
            const QString shown = AnsiToQt(CurrToFixed(bid, Eurusd().Digits));
            ASSERT_TRUE(WaitFor([&] { return EurusdBidCell() == shown; }, WaitMs))
                << "the table shows " << EurusdBidCell().toStdString() << ", not " << shown.toStdString();
            ASSERT_TRUE(WaitFor([&] { return chart->ChartData.GetLastCandle(1, "EURUSD").Close == bid; }, WaitMs));
            const TChartModel& c = chart->Chart();
            EXPECT_DOUBLE_EQ(c.Value("EURUSD.close", c.RecordCount() - 1), static_cast<double>(bid) / 10000.0);
        }
        // Every hour up to the history's end is a bar of the server's: the terminal's own bars over a gap
        // would be flat.
        const TCandles* bars = chart->ChartData.GetCandles(1, "EURUSD");
        ASSERT_TRUE(bars && bars->size() > 10);
        const TCandleTime end(BrokerHistory(*Broker)->End);
        for (std::size_t i = bars->size() - 8; i < bars->size(); ++i) {
            const TCandle& bar = (*bars)[i];
            // The live bar carries the time of its last quote.
            EXPECT_NEAR(bar.Time.PeriodStart(itH1).GetDateTime() - (*bars)[i - 1].Time.GetDateTime(), 1.0 / 24, 1e-6) << i;
            if (bar.Time < end || bar.Time == end) {
                EXPECT_GT(bar.High, bar.Low) << "a flat bar at " << bar.Time.GetDateTime();
            }
        }
        EXPECT_TRUE(chart->ChartData.GetLastCandle(1, "EURUSD").Time.GetDateTime() >= end.GetDateTime());
    }

    // The demo workspace's EURUSD chart with `overlays` added, then a new session whose tables lack
    // `lacking`: the symbols it serves take its bars and quotes at once; those it lacks hold back nothing, are
    // named in the caption and get no live price line; "r" asks the served ones for their whole history
    // again and keeps the bars of the others.
    void ExpectLackingHoldBackNothing(const QStringList& overlays, const QStringList& lacking, bool otherAccount = false)
    {
        OpenStation();
        ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
        ASSERT_TRUE(WaitFor([this] { return Chart() != nullptr; }, WaitMs)) << "the workspace did not open";
        TGraphForm* chart = Chart();
        ASSERT_TRUE(WaitFor([chart] { return chart->ChartData.IsComplete(); }, WaitMs));
        for (const QString& name : overlays)
            chart->AddSymbol(static_cast<char>(Named(name).Market), QtToAnsi(name));
        ASSERT_TRUE(WaitFor([chart] { return chart->ChartData.IsComplete(); }, WaitMs));
        ASSERT_EQ(chart->ChartData.GetSymbolCount(), overlays.size() + 1);
        EXPECT_FALSE(chart->SlimForm->Caption().contains(QStringLiteral("Not quoted"))) << chart->SlimForm->Caption().toStdString();

        QList<TBrokerSymbol> tables;
        for (const TBrokerSymbol& s : AllBrokerSymbols())
            if (!lacking.contains(AnsiToQt(s.Name)))
                tables.append(s);
        BrokerLogin(*Broker).AccountSymbols.insert(otherAccount ? "trader2" : "demo", tables);
        // The server's history goes on by three hours while no session is up.
        BrokerHistory(*Broker)->End = EncodeDateTime(2026, 12, 10, 13, 0, 0);
        const TCandleTime end(BrokerHistory(*Broker)->End);
        QStringList served, unserved;
        for (const TChartInf& s : chart->ChartData.GetSymbols())
            (lacking.contains(AnsiToQt(s.Symbol)) ? unserved : served) << AnsiToQt(s.Symbol);
        QStringList sortedServed = served;
        sortedServed.sort();
        const QString notQuoted = Language == 1 ? QStringLiteral("  -  Сервер не котирует: ") : QStringLiteral("  -  Not quoted by this server: ");
        const QString mark = notQuoted + unserved.join(QStringLiteral(", "));
        int requests = BrokerHistory(*Broker)->Requests.size();
        if (otherAccount) {
            Station->DisconnectExecute();
            ASSERT_TRUE(WaitOffline() && LogInAs(QStringLiteral("trader2"), QStringLiteral("second")));
        } else {
            ASSERT_TRUE(ReconnectAfterDrop());
        }

        for (bool reload : {false, true}) {
            SCOPED_TRACE(reload ? "after \"r\"" : "after the new session");
            if (reload) {
                requests = BrokerHistory(*Broker)->Requests.size();
                QTest::mouseClick(chart->Button1, Qt::LeftButton);
            }
            auto asked = [&] {
                QStringList names;
                for (const TBrokerHistory::TRequest& r : BrokerHistory(*Broker)->Requests.mid(requests))
                    names << AnsiToQt(r.Symbol);
                names.sort();
                return names;
            };
            ASSERT_TRUE(WaitFor([&] { return chart->ChartData.IsComplete() && asked() == sortedServed; }, WaitMs))
                << "asked for " << asked().join(' ').toStdString() << "; complete " << chart->ChartData.IsComplete();
            for (const TBrokerHistory::TRequest& r : BrokerHistory(*Broker)->Requests.mid(requests)) {
                if (reload) {
                    EXPECT_EQ(r.From, 0) << "not the whole history of " << r.Symbol.constData();
                }
            }
            EXPECT_TRUE(chart->SlimForm->Caption().endsWith(mark)) << chart->SlimForm->Caption().toStdString();

            TChartModel& c = chart->Chart();
            for (const TChartInf& s : chart->ChartData.GetSymbols()) {
                const TCandles* bars = chart->ChartData.GetCandles(s.Market, s.Symbol);
                ASSERT_TRUE(bars && bars->size() > 5) << s.Symbol.constData();
                if (!served.contains(AnsiToQt(s.Symbol)))
                    continue;
                // The server's bar at the history's end is in the chart, and in its control.
                const std::size_t at = FindByTime(*bars, end);
                ASSERT_LT(at, bars->size()) << s.Symbol.constData();
                EXPECT_GT((*bars)[at].High, (*bars)[at].Low) << s.Symbol.constData();
                EXPECT_DOUBLE_EQ(c.Value(s.Symbol + ".close", static_cast<int>(at)), static_cast<double>((*bars)[at].Close) / 10000.0)
                    << s.Symbol.constData();
            }
            // A batch of quotes: each served symbol's last bar takes its price, in the control at once.
            const int step = Stream->Steps();
            Stream->Step(EncodeDateTime(2026, 12, 10, 13, 2, 30) + (reload ? 20 : 0) / 86400.0);
            int quoted = 0;
            for (const TBrokerQuote& q : Stream->Items(step))
                for (const TChartInf& s : chart->ChartData.GetSymbols()) {
                    const TBrokerSymbol& b = Named(AnsiToQt(s.Symbol));
                    if (b.Market != q.Market || b.Id != q.Id || !served.contains(AnsiToQt(s.Symbol)))
                        continue;
                    ++quoted;
                    ASSERT_TRUE(WaitFor([&] { return chart->ChartData.GetLastCandle(s.Market, s.Symbol).Close == q.Bid; }, WaitMs))
                        << s.Symbol.constData() << " did not take its quote";
                    EXPECT_DOUBLE_EQ(c.Value(s.Symbol + ".close", c.RecordCount() - 1), static_cast<double>(q.Bid) / 10000.0)
                        << s.Symbol.constData();
                }
            EXPECT_EQ(quoted, served.size());
            // A live price line marks the served symbols only.
            chart->Redraw(true);
            for (int i = 0; i < chart->ChartData.GetSymbolCount(); ++i) {
                const AnsiString key = "Online Price " + QByteArray::number(i);
                const bool line = std::any_of(c.Objects().begin(), c.Objects().end(),
                                              [&key](const TChartObject& o) { return o.Key == key; });
                EXPECT_EQ(line, served.contains(AnsiToQt(chart->ChartData.GetSymbols()[i].Symbol))) << key.constData();
            }
        }
        // A chart opened now with a symbol the session lacks says the same, and waits for nothing.
        const TBrokerSymbol& missing = Named(unserved.first());
        TGraphForm* opened = Station->Charts().OpenChart(static_cast<char>(missing.Market), missing.Name, itH1);
        ASSERT_TRUE(opened);
        EXPECT_TRUE(opened->SlimForm->Caption().endsWith(notQuoted + unserved.first())) << opened->SlimForm->Caption().toStdString();
        EXPECT_FALSE(opened->SlimForm->Caption().contains(Language == 1 ? QStringLiteral("Загрузка") : QStringLiteral("Loading")));
        const TChartInf& only = opened->ChartData.GetSymbols().front();
        EXPECT_TRUE(only.Ext && !only.Ext->Waiting);
    }

    TBrokerSubscriptions* Subscriptions = nullptr;
    TBrokerStream* Stream = nullptr;
};

TEST_F(SubscriptionLoopbackTest, EveryNewSessionIsSentTheWholeSubscriptionAndTheChartFillsTheOutage)
{
    OpenStation();
    ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
    ASSERT_TRUE(WaitFor([this] { return Chart() && Table(); }, WaitMs)) << "the workspace did not open";
    ASSERT_NO_FATAL_FAILURE(ExpectServed(1, EncodeDateTime(2026, 12, 10, 10, 2, 30)));

    struct TCase
    {
        const char* Name;
        std::function<bool()> NewSession;
    };
    const TCase cases[] = {
        {"automatic reconnection after the server dropped the link", [this] { return ReconnectAfterDrop(); }},
        {"Disconnect and Connect",
         [this] {
             Station->DisconnectExecute();
             return WaitOffline() && LogInAs(QStringLiteral("demo"), QStringLiteral("demo123"));
         }},
        {"a login with another account",
         [this] {
             Station->DisconnectExecute();
             return WaitOffline() && LogInAs(QStringLiteral("trader2"), QStringLiteral("second"));
         }},
    };
    int session = 1;
    int hour = 10;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The server's history goes on by three hours while no session is up.
        const TCandleTime lastBar = Chart()->ChartData.GetLastCandle(1, "EURUSD").Time.PeriodStart(itH1);
        const int requests = BrokerHistory(*Broker)->Requests.size();
        hour += 3;
        BrokerHistory(*Broker)->End = EncodeDateTime(2026, 12, 10, hour, 0, 0);
        ASSERT_TRUE(c.NewSession());
        ++session;
        ASSERT_EQ(Broker->SessionCount(), session);
        ASSERT_NO_FATAL_FAILURE(ExpectServed(session, EncodeDateTime(2026, 12, 10, hour, 2, 30)));
        // Asked from the last bar it had, not for the whole history again.
        ASSERT_EQ(BrokerHistory(*Broker)->Requests.size(), requests + 1);
        EXPECT_EQ(TCandleTime(BrokerHistory(*Broker)->Requests.last().From).GetDateTime(), lastBar.GetDateTime());
    }
    EXPECT_EQ(BrokerLogin(*Broker).Seen.last().Login, "trader2");
}

// A workspace opened before the first login holds no ids yet: its tables and charts are subscribed with the
// ids of the session's symbol tables.
TEST_F(SubscriptionLoopbackTest, AWorkspaceOpenedOfflineIsSubscribedWithTheSessionsIds)
{
    ASSERT_TRUE(WriteFileWhole(Home.File("KL_setup.ini"), BrokerSettings(Broker->Port(), true)));
    OpenStation();
    ASSERT_TRUE(Station->LoadConfig(QtToAnsi(Home.File("DefDesktop.bv"))));
    ASSERT_TRUE(Chart() && Table());
    ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
    ASSERT_NO_FATAL_FAILURE(ExpectServed(1, EncodeDateTime(2026, 12, 10, 10, 2, 30)));
}

// A chart holding symbols a new session does not serve: an overlaid one, the first one, and two of four.
TEST_F(SubscriptionLoopbackTest, AnOverlaidSymbolTheNewSessionLacksHoldsBackNothing)
{
    ExpectLackingHoldBackNothing({QStringLiteral("GDUSD")}, {QStringLiteral("GDUSD")});
}

TEST_F(SubscriptionLoopbackTest, TheFirstSymbolTheNewSessionLacksHoldsBackNothing)
{
    ExpectLackingHoldBackNothing({QStringLiteral("GDUSD")}, {QStringLiteral("EURUSD")});
}

TEST_F(SubscriptionLoopbackTest, TwoOfFourSymbolsTheNewSessionLacksHoldBackNothing)
{
    ExpectLackingHoldBackNothing({QStringLiteral("GDUSD"), QStringLiteral("USDJPY"), QStringLiteral("MSFT")},
                                 {QStringLiteral("GDUSD"), QStringLiteral("MSFT")});
}

// The same through a login with another account whose tables lack two of them, in Russian.
TEST_F(SubscriptionLoopbackTest, TwoOfFourSymbolsAnotherAccountLacksHoldBackNothingInRussian)
{
    Language = 1;
    ASSERT_TRUE(WriteFileWhole(Home.File("KL_setup.ini"), BrokerSettings(Broker->Port(), true, Language)));
    ASSERT_NO_FATAL_FAILURE(InstallDemoWorkspace());
    ExpectLackingHoldBackNothing({QStringLiteral("GDUSD"), QStringLiteral("USDJPY"), QStringLiteral("MSFT")},
                                 {QStringLiteral("GDUSD"), QStringLiteral("MSFT")}, true);
}

// A workspace whose current page names none (its current byte past its one page) opens on its first page: its
// windows shown, and a quote table opened then joins that page (it was on none, shown over whatever page came,
// and left out of File > Save, which wrote the bad byte back). The table's pairs go out with the page's, and
// leave the subscription when it is closed. With no page at all a table opened belongs to none: no page switch
// hides it, so its pairs go out as well (it once showed no quote), and leave when it closes.
TEST_F(SubscriptionLoopbackTest, ACurrentPageNamingNoneIsTheFirstAndItsTableTakesItsQuotes)
{
    const QString file = Home.File("DefDesktop.bv");
    QByteArray demo;
    ASSERT_TRUE(ReadFileWhole(file, demo));
    ASSERT_EQ(demo.count(DemoPageList(0)), 1);
    ASSERT_TRUE(WriteFileWhole(file, demo.replace(DemoPageList(0), DemoPageList(5))));
    OpenStation();
    ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
    ASSERT_TRUE(WaitFor([this] { return Chart() != nullptr && QuoteManager; }, WaitMs)) << "the workspace did not open";
    ASSERT_EQ(Station->Desktop().GetCurrent(), 0);
    EXPECT_EQ(Station->Forms().PageTabs()->currentIndex(), 0);
    EXPECT_TRUE(Chart()->IsShown()) << "the file's windows stay hidden";
    // A symbol of no window of the file (the FX table holds every FX symbol).

    const TBrokerSymbol& symbol = Named(QStringLiteral("MSFT"));
    const QPair<unsigned char, unsigned char> pair(symbol.Market, symbol.Id);
    TSymbTable* table = Station->SymbTables->Add();
    ASSERT_TRUE(table);
    TIPString rows, fields, settings;
    rows.AddInt(0);
    rows.AddByte(symbol.Market);
    rows.AddString(symbol.Name);
    fields.AddInt(1);
    fields.AddString("Symbol");
    fields.AddString("Bid");
    settings.AddString("Shares");
    settings.AddByte(1);
    settings.AddCurr(2000);
    settings.AddByte(0);
    table->Apply(rows, fields, settings);
    const int kind = wkQuoteTable + Station->SymbTables->LastIndex();
    // The table opened on `page`, subscribed and showing the broker's next bid.
    const auto openShowingQuotes = [&](int page) {
        ASSERT_TRUE(Station->OpenForm(kind, true));
        auto* form = dynamic_cast<TQuoteForm*>(Station->Forms().FirstForm(kind));
        ASSERT_TRUE(form);
        ASSERT_EQ(Station->Desktop().FindPageOfForm(form), page);
        ASSERT_TRUE(WaitFor([&] { return Subscriptions->LastQuotes().contains(pair); }, WaitMs)) << "the table was not subscribed";
        const int step = Stream->Steps();
        Stream->Step(EncodeDateTime(2026, 12, 10, 10, 2, (30 + step) % 60));
        Currency bid = 0;
        for (const TBrokerQuote& q : Stream->Items(step))
            if (q.Market == symbol.Market && q.Id == symbol.Id)
                bid = q.Bid;
        ASSERT_NE(bid, 0) << "the broker streamed no MSFT";
        const QString shown = AnsiToQt(CurrToFixed(bid, symbol.Digits));
        ASSERT_TRUE(WaitFor([&] { return form->Model()->data(form->Model()->index(0, 1), Qt::DisplayRole).toString() == shown; }, WaitMs))
            << "the table shows " << form->Model()->data(form->Model()->index(0, 1), Qt::DisplayRole).toString().toStdString();
    };
    const auto closeGivingUpQuotes = [&] {
        auto* form = dynamic_cast<TQuoteForm*>(Station->Forms().FirstForm(kind));
        ASSERT_TRUE(form);
        form->Frame()->close();
        ASSERT_TRUE(WaitFor([&] { return !Station->Forms().HasFormOfKind(kind); }, WaitMs));
        EXPECT_TRUE(WaitFor([&] { return !Subscriptions->LastQuotes().contains(pair); }, WaitMs))
            << "the closed table's pair is still subscribed";
    };
    ASSERT_NO_FATAL_FAILURE(openShowingQuotes(0));

    // File > Save keeps the table and names the page.
    Station->Command("Save1")->trigger();
    QByteArray saved;
    ASSERT_TRUE(ReadFileWhole(file, saved));
    EXPECT_EQ(saved.count(DemoPageList(0)), 1);
    EXPECT_EQ(saved.count(DemoPageList(5)), 0);
    EXPECT_TRUE(Station->LoadConfig(QtToAnsi(file)));
    ASSERT_EQ(Station->Desktop().PageCount(), 1);
    EXPECT_EQ(Station->Desktop().PageForms(0).size(), 3u) << "the FX table, the chart and the new table";
    ASSERT_NO_FATAL_FAILURE(closeGivingUpQuotes());

    SCOPED_TRACE("no page at all");
    Station->Desktop().Clear();
    ASSERT_FALSE(Station->Desktop().HasCurrentPage());
    ASSERT_NO_FATAL_FAILURE(openShowingQuotes(-1));
    ASSERT_NO_FATAL_FAILURE(closeGivingUpQuotes());
}

} // namespace
