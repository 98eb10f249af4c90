// Every window kind left by the user in each of its states, in a terminal logged in to the test broker: a window
// minimised or maximised by its caption's buttons and restored stands where it stood, to the pixel; one closed
// minimised or maximised opens again as one closed in its normal state; and a window the terminal brings forward
// by itself keeps the state the user gave it.
#include "forms/ChildForm.h"
#include "forms/SlimForm.h"
#include "forms/WindowKind.h"
#include "forms/WindowProps.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/support/BrokerStation.h"
#include "market/SymbTable.h"
#include "platform/Sound.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr int WaitMs = 15000;

class WindowStates : public TBrokerStationTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        SetSoundPlayback(false);
        ResetWindowProps();
        Language = GetParam();
        ASSERT_TRUE(StartBroker());
        OpenStation();
        Station->showNormal();
        Station->move(0, 0);
        Station->resize(1280, 800);
        QApplication::processEvents();
        ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
        if (Station->SymbTables->Count() == 0) {
            TSymbTable* table = Station->SymbTables->Add();
            ASSERT_TRUE(table);
            table->Name = "Majors";
        }
    }
    void TearDown() override
    {
        TBrokerStationTest::TearDown();
        ResetWindowProps();
        SetSoundPlayback(true);
    }

    TFormRegistry& Forms() { return Station->Forms(); }

    // Every kind a user opens by itself; one quote table stands for its kinds, and charts and option tables open
    // by symbol.
    std::vector<int> Kinds()
    {
        std::vector<int> kinds;
        for (int kind = 0; kind < WindowKindCount; ++kind)
            if (kind != wkChart && kind != wkOptionTable && (!IsQuoteTableKind(kind) || kind == wkQuoteTable) &&
                Forms().CanCreate(kind))
                kinds.push_back(kind);
        return kinds;
    }

    TChildForm* Open(int kind)
    {
        if (!Forms().HasFormOfKind(kind))
            Forms().OpenForm(kind, true);
        TChildForm* form = Forms().FirstForm(kind);
        if (!form)
            return nullptr;
        form->ShowFrame();
        QApplication::processEvents();
        return form;
    }

    // The user's own rectangle for the kind, unlike the one it opened at; no narrower than the system caption a
    // minimised or maximised window shows, whose least width the MDI window keeps when it is restored.
    QRect UsersRect(int kind, const QWidget* frame)
    {
        const QRect area = Station->MdiArea()->viewport()->rect();
        const QSize size = (frame->size() + QSize(29, 19)).expandedTo(QSize(200, 0)).boundedTo(area.size() - QSize(80, 80));
        return QRect(QPoint(17 + kind, 11 + kind), size);
    }

    static void Settle()
    {
        // The skin follows a state change once it has settled.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

public:
    // The caption's buttons, as the user clicks them.
    static bool Minimise(TChildForm* form)
    {
        TSlimForm* skin = TSlimForm::Of(form);
        if (!skin || !skin->BtnMinimize->isVisible())
            return false;
        skin->BtnMinimize->click();
        Settle();
        return form->Frame()->isMinimized();
    }
    static bool Maximise(TChildForm* form)
    {
        TSlimForm* skin = TSlimForm::Of(form);
        if (!skin || !skin->BtnMaximize->isVisible())
            return false;
        skin->BtnMaximize->click();
        Settle();
        return form->Frame()->isMaximized();
    }
protected:
    // The restore button of the minimised strip's caption, or of the menu bar while maximised.
    static void Restore(TChildForm* form)
    {
        form->Frame()->showNormal();
        Settle();
    }
    // The close of the minimised strip's caption, or of the menu bar while maximised.
    bool Close(TChildForm* form, int kind)
    {
        form->Frame()->close();
        Settle();
        return !Forms().HasFormOfKind(kind);
    }
};

// The states a user leaves a window in by its caption's buttons.
struct TStateRoad
{
    const char* Name;
    bool (*Enter)(TChildForm*);
};
const TStateRoad Roads[] = {{"minimised", &WindowStates::Minimise}, {"maximised", &WindowStates::Maximise}};

// Minimised or maximised and restored, a window stands where it stood, at its size to the pixel: the traders'
// chat came back 9 px wider and 4 px shorter, the grid windows 21 px taller.
TEST_P(WindowStates, RestoredWindowsStandWhereTheyStood)
{
    int tried = 0;
    for (int kind : Kinds()) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        TChildForm* form = Open(kind);
        ASSERT_TRUE(form);
        QWidget* frame = form->Frame();
        frame->setGeometry(UsersRect(kind, frame));
        Settle();
        const QRect left = frame->geometry();
        const QSize inner = form->size();
        for (const TStateRoad& road : Roads) {
            SCOPED_TRACE(road.Name);
            for (int round = 0; round < 2; ++round) {
                if (!road.Enter(form))
                    break; // a kind without the button
                Restore(form);
                EXPECT_FALSE(frame->isMinimized() || frame->isMaximized());
                EXPECT_EQ(frame->geometry(), left) << QDebug::toString(frame->geometry()).toStdString();
                EXPECT_EQ(form->size(), inner) << QDebug::toString(form->size()).toStdString();
                ++tried;
            }
        }
        ASSERT_TRUE(Close(form, kind));
    }
    EXPECT_GE(tried, 40);
}

// Closed while minimised or maximised, a window opens again as one closed in its normal state would: the quote
// table, the alarm list, the order and position windows, the statistics and the chat log came back at the size
// of the minimised strip.
TEST_P(WindowStates, WindowsClosedInAnyStateComeBackAsLeft)
{
    int tried = 0;
    for (int kind : Kinds()) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        // Closed in the normal state at the user's rectangle: what every other close must give back.
        TChildForm* form = Open(kind);
        ASSERT_TRUE(form);
        const QRect users = UsersRect(kind, form->Frame());
        form->Frame()->setGeometry(users);
        Settle();
        ASSERT_TRUE(Close(form, kind));
        form = Open(kind);
        ASSERT_TRUE(form);
        const QRect normal = form->Frame()->geometry();
        for (const TStateRoad& road : Roads) {
            SCOPED_TRACE(road.Name);
            form->Frame()->setGeometry(users);
            Settle();
            if (!road.Enter(form))
                continue;
            ASSERT_TRUE(Close(form, kind));
            form = Open(kind);
            ASSERT_TRUE(form);
            EXPECT_FALSE(form->Frame()->isMinimized() || form->Frame()->isMaximized());
            EXPECT_EQ(form->Frame()->geometry(), normal) << QDebug::toString(form->Frame()->geometry()).toStdString();
            ++tried;
        }
        ASSERT_TRUE(Close(form, kind));
    }
    EXPECT_GE(tried, 30);
}

INSTANTIATE_TEST_SUITE_P(Languages, WindowStates, ::testing::Values(0, 1),
                         [](const auto& info) { return std::string(info.param == 0 ? "English" : "Russian"); });

} // namespace
