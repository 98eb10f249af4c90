// What runs every second or with every message while nothing on screen changes lays nothing out and
// paints nothing: the main window logged in to the test broker, shown, its events counted.
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationTraderChat.h"
#include "mainwindow/support/BrokerStation.h"
#include "newschat/TraderChatManager.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QToolButton>
#include <gtest/gtest.h>

#include <map>

namespace {

constexpr int WaitMs = 10000;

// Counts the layout requests and paints of one window and everything in it.
class TScreenEvents : public QObject
{
public:
    explicit TScreenEvents(QWidget* window) : FWindow(window) { qApp->installEventFilter(this); }
    ~TScreenEvents() override { qApp->removeEventFilter(this); }

    int Of(QEvent::Type type) const
    {
        const auto it = FCount.find(type);
        return it == FCount.end() ? 0 : it->second;
    }
    int On(QWidget* widget) const { return FOn.count(widget) ? FOn.at(widget) : 0; }
    int Total() const { return Of(QEvent::LayoutRequest) + Of(QEvent::Paint); }
    void Reset()
    {
        FCount.clear();
        FOn.clear();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::LayoutRequest || type == QEvent::Paint)
            if (auto* w = qobject_cast<QWidget*>(watched); w && (w == FWindow || FWindow->isAncestorOf(w))) {
                ++FCount[type];
                ++FOn[w];
            }
        return false;
    }

private:
    QWidget* FWindow;
    std::map<QEvent::Type, int> FCount;
    std::map<QWidget*, int> FOn;
};

class QuietScreen : public TBrokerStationTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartBroker());
        OpenStation(AnswerWith(QMessageBox::Yes));
        Station->showNormal();
        Station->resize(1024, 768);
        ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
        Events = std::make_unique<TScreenEvents>(Station.get());
    }
    void TearDown() override
    {
        Events.reset();
        TBrokerStationTest::TearDown();
    }

    // The event loop turns until a round of it lays out and paints nothing.
    [[nodiscard]] bool Settled()
    {
        for (int round = 0; round < 100; ++round) {
            Events->Reset();
            QTest::qWait(30);
            if (Events->Total() == 0)
                return true;
        }
        return false;
    }
    // Turns of the event loop long enough for the layouts and paints that were asked for.
    static void Turn() { QTest::qWait(30); }

    std::unique_ptr<TScreenEvents> Events;
};

TEST_F(QuietScreen, ChatButtonTimerWithNothingUnreadLaysOutAndPaintsNothing)
{
    TStationTraderChat& side = Station->TraderChat();
    ASSERT_TRUE(side.ChatIconTimer.Enabled());
    QToolButton* button = nullptr;
    for (QToolButton* b : Station->findChildren<QToolButton*>())
        if (b->defaultAction() == Station->Command("ChatItem") && b->isVisible())
            button = b;
    ASSERT_TRUE(button);
    ASSERT_TRUE(Settled());

    for (int second = 0; second < 3; ++second) {
        side.ChatIconTimerTimer();
        Turn();
    }
    EXPECT_EQ(side.ChatButtonImage(), TStationTraderChat::ChatImage);
    EXPECT_EQ(Events->Of(QEvent::LayoutRequest), 0);
    EXPECT_EQ(Events->Of(QEvent::Paint), 0);

    // The blinking changes the picture: the button paints it.
    Station->RoomChatYell = true;
    TraderChatManager->MissedMessages = true;
    side.ChatIconTimerTimer();
    Turn();
    EXPECT_EQ(side.ChatButtonImage(), TStationTraderChat::ChatNewImage);
    EXPECT_GT(Events->On(button), 0);
}

} // namespace
