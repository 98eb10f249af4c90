// Closing a window gives the front and the keyboard back to the window the user was in, on the demo workspace
// (the FX table first, the EURUSD chart) logged in to the test broker: Trading > Active Orders, Set Order,
// Hide left the FX table active and raised over Active Orders, and the next keys went there.
#include "mainwindow/support/BrokerStation.h"
#include "mainwindow/support/FrontAfterClose.h"
#include "platform/Sound.h"

namespace {

constexpr int WaitMs = 15000;

class FrontAfterClose : public TBrokerStationTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        SetSoundPlayback(false);
        Language = GetParam();
        ASSERT_TRUE(StartBroker());
        ASSERT_NO_FATAL_FAILURE(InstallDemoWorkspace());
        OpenStation();
        Station->resize(1280, 800);
        Station->show();
        ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
        ASSERT_TRUE(WaitFor([this] { return Station->Forms().Forms().size() == 2; }, WaitMs)) << "the demo workspace";
    }
    void TearDown() override
    {
        TBrokerStationTest::TearDown();
        SetSoundPlayback(true);
    }
};

TEST_P(FrontAfterClose, EveryKindClosedGivesTheFrontAndKeyboardBack)
{
    TFormRegistry& forms = Station->Forms();
    TChildForm* first = forms.FirstForm(wkQuoteTable);
    ASSERT_NE(first, nullptr);
    for (const TFrontCase& c : FrontCases(*Station, *Broker)) {
        for (const bool own : {false, true}) {
            if (own && !c.OwnButton)
                continue;
            SCOPED_TRACE(testing::Message() << c.Name << (own ? ", its own button" : ", its caption's X"));
            // The user's window: Active Orders, or Open Positions over Active Orders' own case.
            const int userKind = c.Kind == wkActiveOrders ? wkOpenPositions : wkActiveOrders;
            Station->Command(userKind == wkActiveOrders ? "ActiveOrd" : "OpenPos")->trigger();
            TChildForm* user = forms.FirstForm(userKind);
            ASSERT_NE(user, nullptr);
            ASSERT_TRUE(WaitFor([&] { return Station->MdiArea()->activeSubWindow() == user->SubWindow(); }, WaitMs));
            ExpectFrontGoesBack(*Station, c, own, user, first, WaitMs);
            forms.CloseChildForm(user);
            QApplication::processEvents();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, FrontAfterClose, ::testing::Values(0, 1), [](const ::testing::TestParamInfo<int>& info) {
    return std::string(info.param == 0 ? "English" : "Russian");
});

} // namespace
