// The key bindings through the real application-wide event filter, with the actions recorded.
#include "mainwindow/HotKeyDispatch.h"
#include "support/TempHome.h"
#include "texts/HotKeyInfer.h"

#include <QAction>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class HotKeyDispatch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Store = std::make_unique<THotKeyInfer>(nullptr, Home.Path());
        HotKeyInfer = Store.get();
        Dispatch = std::make_unique<THotKeyDispatch>(nullptr);
        Dispatch->OnAction = [this](unsigned char id) { Ran.push_back(id); };
        Dispatch->FastConnect = [this] { ++FastConnects; };
        // A widget inside a window that takes the keyboard but no edit keys (as a chart does): an ignored key
        // climbs to the window, and is still one press.
        Field = new QWidget(&Window);
        Field->setFocusPolicy(Qt::StrongFocus);
        Window.show();
        Field->setFocus();
    }
    void TearDown() override
    {
        Dispatch.reset();
        HotKeyInfer = nullptr;
    }

    TTempHome Home;
    std::unique_ptr<THotKeyInfer> Store;
    std::unique_ptr<THotKeyDispatch> Dispatch;
    QWidget Window;
    QWidget* Field = nullptr;
    std::vector<int> Ran;
    int FastConnects = 0;
};

TEST_F(HotKeyDispatch, EveryBindingOfAKeyRunsInListOrder)
{
    struct TCase
    {
        const char* Name;
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        std::vector<int> Actions;
    } cases[] = {
        {"F8 runs its three bindings", Qt::Key_F8, Qt::NoModifier, {11, 11, 35}},
        {"Ctrl+Left runs only its own", Qt::Key_Left, Qt::ControlModifier, {2}},
        {"Left alone", Qt::Key_Left, Qt::NoModifier, {4}},
        {"Ctrl+Shift+Right matches no Ctrl+Right", Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier, {}},
        {"keypad plus", Qt::Key_Plus, Qt::KeypadModifier, {7}},
        {"Ctrl+keypad plus", Qt::Key_Plus, Qt::KeypadModifier | Qt::ControlModifier, {8}},
        {"Ctrl+0 is tab 10", Qt::Key_0, Qt::ControlModifier, {32}},
        {"unbound key", Qt::Key_F9, Qt::NoModifier, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Ran.clear();
        QTest::keyClick(Field, c.Key, c.Modifiers);
        EXPECT_EQ(Ran, c.Actions);
    }
    EXPECT_EQ(FastConnects, 0);
}

TEST_F(HotKeyDispatch, FastConnectChordRunsAfterItsBinding)
{
    Store->Add(21, 0x67B); // Ctrl+Shift+F12 bound too
    QTest::keyClick(Field, Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Ran, (std::vector<int>{21}));
    EXPECT_EQ(FastConnects, 1);
}

TEST_F(HotKeyDispatch, ChangedBindingsTakeEffectAtTheNextPress)
{
    QTest::keyClick(Field, Qt::Key_F8);
    Store->Delete(16);
    Ran.clear();
    QTest::keyClick(Field, Qt::Key_F8);
    EXPECT_EQ(Ran, (std::vector<int>{11, 35}));
}

TEST_F(HotKeyDispatch, ABindingRunsBeforeTheMenuShortcutOfItsKey)
{
    // An enabled action of the window carries Ctrl+B; its binding runs first, then the action.
    QAction menu(&Window);
    menu.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    Window.addAction(&menu);
    QObject::connect(&menu, &QAction::triggered, [this] { Ran.push_back(-1); });
    Store->Add(22, 0x442);
    Window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
    QTest::keyClick(Field, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(Ran, (std::vector<int>{22, -1}));
    // A key that no shortcut takes runs its bindings once.
    Ran.clear();
    QTest::keyClick(Field, Qt::Key_F8);
    EXPECT_EQ(Ran, (std::vector<int>{11, 11, 35}));
}

} // namespace
