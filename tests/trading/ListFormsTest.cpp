// The settled trades, order statistic and account operations windows: their list pages byte for byte
// (tests/fixtures/trading/*.html, TL_UPDATE_FIXTURES=1 rewrites them), header clicks, Refresh and the
// status bar of the order statistic.
#include "OrderWire.h"
#include "TradingHostDouble.h"
#include "TradingTestEnv.h"

#include "connection/MsgCodes.h"
#include "platform/FileUtil.h"
#include "platform/IniFile.h"
#include "support/TempHome.h"
#include "texts/LanManager.h"
#include "trading/AccountOpForm.h"
#include "trading/AccountOpManager.h"
#include "trading/OrdStatForm.h"
#include "trading/TradeManager.h"
#include "trading/TradesForm.h"

#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

const TDateTime T0 = EncodeDateTime(2026, 12, 10, 9, 0, 0);

// Texts of the real table, the home folder of the test.
class TLangEnv : public TTradingTestEnv
{
public:
    TLanManager* Lang = nullptr;
    AnsiString Text(int slot) override { return Lang->Text(slot); }
};

class ListForms : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Lang.SetLanguage(TLanManager::English);
        Env.Lang = &Lang;
        Env.Home = Home.Path();
        SetDefaultTradingEnv(&Env);
        Trades->SetEnv(&Env);
        Ops->SetEnv(&Env);
        Orders->SetEnv(&Env);
        TListGridForm::PageHandler = [this](const QString& path, bool print) { Opened.emplace_back(path, print); };
    }
    void TearDown() override
    {
        TListGridForm::PageHandler = SavedHandler;
        SetDefaultTradingEnv(nullptr);
    }
    // The page the window wrote, against its golden file.
    void ExpectGoldenPage(TListGridForm& form, const char* name)
    {
        Opened.clear();
        form.Preview1->trigger();
        ASSERT_EQ(Opened.size(), 1u);
        EXPECT_EQ(Opened[0].first, Home.File(QString::fromLatin1(name)));
        EXPECT_FALSE(Opened[0].second);
        AnsiString written;
        ASSERT_TRUE(ReadFileWhole(Opened[0].first, written));
        const QString golden = QStringLiteral(TL_FIXTURES_DIR "/trading/") + QString::fromLatin1(name);
        if (qEnvironmentVariableIsSet("TL_UPDATE_FIXTURES")) {
            EXPECT_TRUE(WriteFileWhole(golden, written));
        }
        AnsiString expected;
        ASSERT_TRUE(ReadFileWhole(golden, expected)) << name;
        EXPECT_EQ(written, expected) << name;
        // Every line ends in CR LF: no bare line feed.
        EXPECT_EQ(written.count("\n"), written.count("\r\n"));
    }

    TTempHome Home;
    TLanManager Lang {Home.Path()};
    TLangEnv Env;
    TTradingHostDouble Host;
    std::unique_ptr<TTradeManager> Trades = std::make_unique<TTradeManager>();
    std::unique_ptr<TAccountOpManager> Ops = std::make_unique<TAccountOpManager>();
    std::unique_ptr<TOrdManager> Orders = std::make_unique<TOrdManager>();
    std::vector<std::pair<QString, bool>> Opened;
    // The desktop's handler, put back after the test.
    std::function<void(const QString&, bool)> SavedHandler = TListGridForm::PageHandler;
};

TEST_F(ListForms, TradesPageIsWholeCp1251WithEscapedTexts)
{
    TIPString m;
    TTradeManager::TTradeBuf t;
    t.Id = 12;
    t.SubId = 1;
    t.Market = 3; // futures: the page names the size class all the same
    t.Symbol = "<script>";
    t.Digits = 2;
    t.Side = 1;
    t.Standard = true;
    t.Lots = 2;
    t.OpenPrice = C(101.5);
    t.ClosePrice = C(100.25);
    t.OpenTime = T0;
    t.CloseTime = T0 + 1;
    t.Reason = 1;
    t.ProfitLoss = C(250);
    t.Commission = C(3);
    t.OpenOrder = 901;
    t.CloseOrder = 902;
    AddTradeRecord(m, t);
    Trades->SyncTrades(m);
    TTradesForm form(5, Trades.get(), &Lang, &Host);
    EXPECT_EQ(form.Grid()->Cell(1, 1), QStringLiteral("<script>"));
    ExpectGoldenPage(form, "Trades.html");

    // Print hands the same file to the printer.
    Opened.clear();
    form.Print1->trigger();
    ASSERT_EQ(Opened.size(), 1u);
    EXPECT_TRUE(Opened[0].second);
}

TEST_F(ListForms, EmptyListsShowOneEmptyRowAndPagesHoldTheHeaderOnly)
{
    TTradesForm trades(5, Trades.get(), &Lang, &Host);
    TAccountOpForm ops(7, Ops.get(), &Lang, &Host);
    TOrdStatForm stat(3, Orders.get(), &Lang, &Host);
    for (TListGridForm* form : {static_cast<TListGridForm*>(&trades), static_cast<TListGridForm*>(&ops),
                                static_cast<TListGridForm*>(&stat)}) {
        SCOPED_TRACE(form->objectName().toStdString());
        EXPECT_EQ(form->Grid()->RowCount(), 2);
        EXPECT_EQ(form->Grid()->Cell(0, 1), QString());
        EXPECT_EQ(ListReportPage(form->ListPage()).count("<tr>"), 1);
    }
    EXPECT_EQ(stat.StatusText(0), QString());
    EXPECT_EQ(stat.StatusText(2), QString());
}

TEST_F(ListForms, AccountOpPageAndColours)
{
    TIPString m;
    m.AddInt(2);
    AddAccountOpRecord(m, {1, C(1000), C(0), C(1000), T0, aoOrderCanceled});
    AddAccountOpRecord(m, {2, C(1000), C(1234.5), C(2234.5), T0 + 1, aoBackOffice01});
    Ops->SyncOps(m);
    // Russian headers: the page's bytes are windows-1251.
    Lang.SetLanguage(TLanManager::Russian);
    TAccountOpForm form(7, Ops.get(), &Lang, &Host);
    form.DepositColor = 0x00FF00;
    form.WithdrawColor = 0x0000FF;
    EXPECT_EQ(form.Grid()->Cell(1, 1), QStringLiteral("1 234.50"));
    // A sum of exactly 0 is drawn as money going out.
    EXPECT_EQ(form.Grid()->CellColors(1, 1).Font, ColorToQt(0x00FF00));
    EXPECT_EQ(form.Grid()->CellColors(1, 2).Font, ColorToQt(0x0000FF));
    ExpectGoldenPage(form, "AccountOp.html");
}

TEST_F(ListForms, OrdStatPageStatusBarAndUnsortedColumns)
{
    TOrder market = MakeOrder(30, otMarket, osExecuted, 0);
    market.ExecPrice = C(1.2345);
    market.ActiveTime = market.FinalTime = T0;
    TOrder refused = MakeOrder(31, otLimit, osRefused, C(1.2));
    refused.FinalTime = T0;
    refused.Comment = "No money";
    TOrder split = MakeOrder(29, otStop, osSplitted, C(1.3));
    Orders->OnOrderStatistic(OrderMessage({market, refused, split}));
    TOrdStatForm form(3, Orders.get(), &Lang, &Host);
    ExpectGoldenPage(form, "OrdStat.html");

    // Selecting the refused order: "Ref: " and its time, nothing in panel 1, the comment in panel 2.
    int refusedRow = 0;
    for (int r = 1; r < form.Grid()->RowCount(); ++r)
        if (form.Grid()->Cell(0, r) == QLatin1String("31"))
            refusedRow = r;
    ASSERT_GT(refusedRow, 0);
    form.Grid()->SetRow(refusedRow);
    EXPECT_TRUE(form.StatusText(0).startsWith(QStringLiteral("Ref: "))) << form.StatusText(0).toStdString();
    EXPECT_EQ(form.StatusText(1), QString());
    EXPECT_EQ(form.StatusText(2), QStringLiteral("No money"));

    // Lots (4), Price (6) and PriceExe (8) keep the order; B/S (5) sorts.
    form.SortKey = 7;
    for (int column : {4, 6, 8}) {
        form.HeaderClicked(column);
        EXPECT_EQ(form.SortKey, 7) << column;
    }
    form.HeaderClicked(5);
    EXPECT_EQ(form.SortKey, 10);
}

TEST_F(ListForms, HeaderClicksSortAndRefreshAsksAgain)
{
    TIPString m;
    for (int id : {1, 2, 3}) {
        TTradeManager::TTradeBuf t;
        t.Id = id;
        t.Symbol = id == 2 ? "AUDUSD" : "EURUSD";
        t.ProfitLoss = C(10 - 4 * id);
        AddTradeRecord(m, t);
    }
    Trades->SyncTrades(m);
    TTradesForm form(5, Trades.get(), &Lang, &Host);
    form.show();
    QHeaderView* header = form.Grid()->horizontalHeader();
    auto clickHeader = [&](int column) {
        const QPoint middle(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, middle);
    };
    clickHeader(8); // $P/L ascending, the arrow pointing down
    EXPECT_EQ(form.SortKey, 16);
    EXPECT_EQ(form.Grid()->Cell(0, 1), QStringLiteral("3-0"));
    EXPECT_EQ(header->sortIndicatorSection(), 8);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    clickHeader(8);
    EXPECT_EQ(form.SortKey, 17);
    EXPECT_EQ(form.Grid()->Cell(0, 1), QStringLiteral("1-0"));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    clickHeader(1);
    EXPECT_EQ(form.SortKey, 2);
    EXPECT_EQ(form.Grid()->Cell(1, 1), QStringLiteral("AUDUSD"));
    clickHeader(4); // Com. does not sort
    EXPECT_EQ(form.SortKey, 2);

    // The key travels in the desktop record; records of version 841 and before have none.
    TIPString record;
    form.StreamLayout(0, record, 900);
    TTradesForm restored(5, Trades.get(), &Lang, &Host);
    TIPString copy = record;
    restored.StreamLayout(1, copy, 900);
    EXPECT_EQ(restored.SortKey, 2);
    TTradesForm old(5, Trades.get(), &Lang, &Host);
    copy = record;
    old.StreamLayout(1, copy, 841);
    EXPECT_EQ(old.SortKey, 0);

    // Closing the window keeps the key in the settings file as well.
    Host.Settings = Home.File(QStringLiteral("KL_setup.ini"));
    {
        TTradesForm closing(5, Trades.get(), &Lang, &Host);
        closing.SortKey = 25;
    }
    EXPECT_EQ(TIniFile(Host.Settings).ReadInteger("TradeSort", "SortBy", -1), 25);

    form.Refresh1->trigger();
    ASSERT_EQ(Host.Queued.size(), 1u);
    TIPString expected;
    expected.AddByte(MsgTrades);
    expected.AddString("joe");
    EXPECT_EQ(Host.Queued[0].Body(), expected.Body());
}

} // namespace
