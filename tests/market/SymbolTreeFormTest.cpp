// The symbol tree: markets and futures groups from the tables, the services that show futures and options,
// the periods under a symbol, the double-click that opens a chart or an option table, and the stored
// listing.
#include "connection/ServiceFlags.h"
#include "market/QuoteManager.h"
#include "market/QuoteTableHost.h"
#include "market/SymbolTreeForm.h"
#include "platform/Codepage.h"
#include "platform/FileUtil.h"
#include "support/MarketHostDouble.h"
#include "support/TempHome.h"
#include "testbroker/BrokerMarket.h"

#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Host double for the tree: grants only the service flags in Granted, returns the English text for
// every caption, and records each option-table request as "options <name>" so a test can compare
// the calls in order.
class TTreeHost : public TQuoteTableHost
{
public:
    // Both flags are granted by default, so the first test sees FUT and OPT at the top level; the
    // services test replaces this list for each case.
    QList<int> Granted = {sfFUTExt, sfOPTExt};
    QStringList Calls;
    bool HasService(int flag) const override { return Granted.contains(flag); }
    QString Text(int, const char* english) const override { return english; }
    void GraphRequest(int) override {}
    void SetupOrder(int, unsigned char, const AnsiString&, unsigned char) override {}
    void SetupAlarm(unsigned char, const AnsiString&) override {}
    void OpenOptionTable(const AnsiString& name) override { Calls << "options " + AnsiToQt(name); }
    void EditTable(int) override {}
    void RefreshForms(int) override {}
    void UpdateSubscriptions() override {}
    void ShowProperties(int, std::function<void()>) override {}
};

// Takes the message by value, skips its first byte and returns the copy positioned at the rest,
// ready for ReadSymbols.
TIPString Body(TIPString m)
{
    m.ReadByte();
    return m;
}

// Collects the captions of a node's direct children in order, for comparison with an expected
// list.
QStringList Children(QTreeWidgetItem* node)
{
    QStringList out;
    for (int i = 0; i < node->childCount(); ++i)
        out << node->child(i)->text(0);
    return out;
}

QStringList TopLevel(QTreeWidget* tree)
{
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        out << tree->topLevelItem(i)->text(0);
    return out;
}

// Before each test, a quote manager under a temporary home is loaded with the test broker's symbol
// tables and option flags.
class SymbolTreeFormTest : public ::testing::Test
{
protected:
    TTempHome Home;
    TMarketHostDouble Host;
    // Members initialize in declaration order, so Home and Host already exist when the manager
    // takes their path and address.
    TQuoteManager Qm{nullptr, Home.Path(), &Host};
    TTreeHost TreeHost;

    void SetUp() override
    {
        Qm.ReadSymbols(Body(SymbolTablesMessage(AllBrokerSymbols())));
        // Each message is a copy, and ReadByte consumes its first byte, so ReadOptionFlags starts
        // reading past it; only messages whose first byte is 99 are passed on.
        for (TIPString m : FuturesAttributeMessages())
            if (m.ReadByte() == 99)
                Qm.ReadOptionFlags(m);
    }
};

TEST_F(SymbolTreeFormTest, MarketsGroupsPeriodsAndDoubleClicks)
{
    // A fresh home has no settings file, so the default sort of 1 applies.
    TSymbolTreeForm tree(&Qm, &TreeHost, Home.File("KL_setup.ini"));
    QStringList charts;
    tree.OpenChart = [&](unsigned char market, const QByteArray& symbol, unsigned char period) {
        charts << QString("%1 %2 %3").arg(market).arg(AnsiToQt(symbol)).arg(period);
    };
    EXPECT_EQ(tree.SortMode, 1); // by exchange unless the settings say otherwise
    EXPECT_TRUE(tree.ToolButtons[1]->isChecked());
    tree.Build();
    // Indices never appear; options list their underlying roots.
    EXPECT_EQ(TopLevel(tree.TreeView1), (QStringList{"CMP", "FX", "CFD", "FUT", "OPT"}));
    QTreeWidgetItem* fut = tree.TreeView1->topLevelItem(3);
    EXPECT_EQ(Children(fut), (QStringList{"CME", "COMEX", "NYMEX"}));
    EXPECT_EQ(Children(tree.TreeView1->topLevelItem(4)), (QStringList{"ES"}));

    // Expanding a symbol shows the nine periods once; a double-click on "H4" opens a 4-hour chart.
    QTreeWidgetItem* fx = tree.TreeView1->topLevelItem(1);
    // The third FX symbol starts with a "<...>" placeholder that expanding replaces with the
    // periods.
    QTreeWidgetItem* usdjpy = fx->child(2);
    EXPECT_EQ(Children(usdjpy), (QStringList{"<...>"}));
    usdjpy->setExpanded(true);
    EXPECT_EQ(Children(usdjpy), (QStringList{"M1", "M5", "M15", "M30", "H1", "H4", "D1", "W1", "W4"}));
    // A second call to the expand handler must not add the periods again, so the count stays at
    // nine.
    tree.TreeView1Expanded(usdjpy);
    EXPECT_EQ(usdjpy->childCount(), 9);
    // child(5) is "H4", so the callback gets market 1, the symbol and period 5, giving "1 USDJPY
    // 5".
    tree.TreeView1DblClick(usdjpy->child(5));
    // Under FUT, child(2) is NYMEX and its first symbol is CL0405; its child(6) is D1, giving
    // period 6.
    QTreeWidgetItem* cl = fut->child(2)->child(0);
    cl->setExpanded(true);
    tree.TreeView1DblClick(cl->child(6));
    tree.TreeView1DblClick(usdjpy); // a node with children opens nothing
    // The ES root under OPT opens the option table instead of a chart.
    tree.TreeView1DblClick(tree.TreeView1->topLevelItem(4)->child(0));
    EXPECT_EQ(charts, (QStringList{"1 USDJPY 5", "3 CL0405 6"}));
    EXPECT_EQ(TreeHost.Calls, (QStringList{"options ES"}));

    // By category, and the choice stored for the next start.
    tree.ToolButtonClick(2);
    EXPECT_EQ(Children(tree.TreeView1->topLevelItem(3)), (QStringList{"Energy", "Indexes", "Metals"}));
    QByteArray ini;
    // Clicking a sort button writes the choice to the settings file at once.
    ReadFileWhole(Home.File("KL_setup.ini"), ini);
    EXPECT_TRUE(ini.contains("SymbolTreeSort=2"));
    tree.ToolButtonClick(0);
    // With sort 0 the futures symbols sit directly under FUT, with no grouping level.
    EXPECT_EQ(Children(tree.TreeView1->topLevelItem(3)), (QStringList{"CL0405", "ES0305", "GC0605"}));
}

TEST_F(SymbolTreeFormTest, ServicesAndSettingDecideFuturesAndOptions)
{
    struct Case
    {
        const char* Name;
        QList<int> Granted;
        const char* Setting;
        QStringList Top;
    } cases[] = {
        {"no FUTExt, no OPTExt", {}, "", {"CMP", "FX", "CFD"}},
        {"options only", {sfOPTExt}, "", {"CMP", "FX", "CFD", "OPT"}},
        {"a setting of 5 lists no futures", {sfFUTExt}, "[settings]\r\nSymbolTreeSort=5\r\n", {"CMP", "FX", "CFD"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets a fresh home, so the setting of one case never reaches the next.
        TTempHome home;
        WriteFileWhole(home.File("KL_setup.ini"), c.Setting);
        // The fixture's host is shared, so its grants are replaced before each form is built.
        TreeHost.Granted = c.Granted;
        TSymbolTreeForm tree(&Qm, &TreeHost, home.File("KL_setup.ini"));
        tree.Build();
        EXPECT_EQ(TopLevel(tree.TreeView1), c.Top);
        // A stored sort of 5 matches no button, so none shows as checked.
        if (QByteArray(c.Setting).contains("=5")) {
            for (QToolButton* b : tree.ToolButtons)
                EXPECT_FALSE(b->isChecked());
        }
    }
}

} // namespace
