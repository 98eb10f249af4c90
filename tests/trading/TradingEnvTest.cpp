#include "TradingTestEnv.h"

#include "support/TempHome.h"
#include "texts/LanManager.h"
#include "trading/OrdManager.h"
#include "trading/PosManager.h"

#include <gtest/gtest.h>

namespace {

// The double's texts must be the terminal's own, or the row and reply tests would pin wrong slots.
TEST(TradingEnv, DoubleTextsAreTheTerminalsEnglishTexts)
{
    TTempHome home;
    TLanManager lan(home.Path());
    lan.SetLanguage(TLanManager::English);
    TTradingTestEnv env;
    for (int slot : {73, 75, 79, 80, 176, 177, 178, 179, 180, 181, 184, 185, 186, 188, 189, 190, 191, 192, 193, 194,
                     195, 196, 197, 198}) {
        SCOPED_TRACE(slot);
        EXPECT_FALSE(lan.Text(slot).isEmpty());
        EXPECT_EQ(env.Text(slot), lan.Text(slot));
    }
}

TEST(TradingEnv, StoresReachTheTerminalsGlobalsByDefault)
{
    TTempHome home;
    TLanManager lan(home.Path());
    lan.SetLanguage(TLanManager::English);
    TLanManager* saved = LanManager;
    LanManager = &lan;
    TOrdManager orders;
    AnsiString text;
    orders.StatusText(27, &text);
    EXPECT_EQ(text, "Splitted");
    orders.LotKindText(false, &text);
    EXPECT_EQ(text, "Mini");
    LanManager = saved;

    // Without a market data facade every price is 0: the positions keep their received values.
    TPosManager positions;
    TIPString m;
    m.AddCurr(10000);
    m.AddInt(0);
    positions.SyncPositions(m);
    EXPECT_EQ(positions.Equity, 10000);
}

} // namespace
