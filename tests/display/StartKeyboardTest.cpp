// The keyboard at the terminal's start on a real display: the main window has it once shown, so that a hot key
// typed with the pointer over it works without a click, also where no window manager hands a new window the
// keyboard; a box up at the start keeps it until it is answered. Without a window manager the X server left
// the keyboard following the pointer, the terminal held no window active, and Ctrl+L did nothing until the
// main window was clicked once.
#include "display/DialogWatch.h"
#include "display/DisplayStation.h"
#include "display/DisplaySync.h"
#include "mainwindow/PasswordDlg.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/support/BrokerStation.h"
#include "platform/FileUtil.h"
#include "platform/Sound.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPoint>
#include <QPointer>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include <xcb/xcb.h>

namespace {

constexpr int StartWaitMs = 15000;
constexpr uint32_t KeysymL = 0x006c, KeysymReturn = 0xff0d;

// A program of its own on the display that types for the user (as xdotool does): it asks the X server where
// the keyboard goes and sends key presses there, so that the terminal meets them as it meets the keyboard's.
class TTypist
{
public:
    TTypist()
    {
        C = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(C))
            return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(C)).data;
        Root = screen->root;
        ScreenCentre = QPoint(screen->width_in_pixels / 2, screen->height_in_pixels / 2);
        // A window of its own, whose property changes give the X server's time.
        Clock = xcb_generate_id(C);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(C, 0, Clock, Root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, 0, XCB_CW_EVENT_MASK, &events);
        xcb_flush(C);
    }
    ~TTypist()
    {
        if (C)
            xcb_disconnect(C);
    }
    bool Usable() const { return C && !xcb_connection_has_error(C); }

    // Where the X server gives the keyboard: a window, PointerRoot (the window under the pointer) or none.
    xcb_window_t Focus() const
    {
        xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(C, xcb_get_input_focus(C), nullptr);
        const xcb_window_t focus = reply ? reply->focus : XCB_NONE;
        std::free(reply);
        return focus;
    }

    // The keyboard as a new X server has it: following the pointer, which rests in the screen's middle, over
    // the main window, not clicked.
    void FreshServer(bool keyboardFollowsPointer)
    {
        if (keyboardFollowsPointer)
            xcb_set_input_focus(C, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
        xcb_warp_pointer(C, XCB_NONE, Root, 0, 0, 0, 0, static_cast<int16_t>(ScreenCentre.x()),
                         static_cast<int16_t>(ScreenCentre.y()));
        Sync();
    }

    // One key pressed and released with the modifiers `state` (4: Ctrl) as the keyboard sends it: to the focus
    // window, or to the window under the pointer where the focus follows the pointer. False when the key or a
    // window to send it to is missing.
    bool Type(uint32_t keysym, uint16_t state)
    {
        const xcb_keycode_t code = Keycode(keysym);
        const xcb_window_t to = Receiver();
        if (!code || !to)
            return false;
        const xcb_timestamp_t time = ServerTime();
        for (const uint8_t type : {uint8_t(XCB_KEY_PRESS), uint8_t(XCB_KEY_RELEASE)}) {
            xcb_key_press_event_t key;
            std::memset(&key, 0, sizeof key);
            key.response_type = type;
            key.detail = code;
            key.time = time;
            key.root = Root;
            key.event = to;
            key.root_x = static_cast<int16_t>(ScreenCentre.x());
            key.root_y = static_cast<int16_t>(ScreenCentre.y());
            key.state = state;
            key.same_screen = 1;
            // To the client of the window the X server picks as it picks it for a key of the keyboard.
            xcb_send_event(C, 0, XCB_SEND_EVENT_DEST_ITEM_FOCUS, 0, reinterpret_cast<const char*>(&key));
        }
        Sync();
        return true;
    }

private:
    void Sync() const { std::free(xcb_get_input_focus_reply(C, xcb_get_input_focus(C), nullptr)); }

    xcb_keycode_t Keycode(uint32_t keysym) const
    {
        const xcb_setup_t* setup = xcb_get_setup(C);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
            C, xcb_get_keyboard_mapping(C, setup->min_keycode, static_cast<uint8_t>(count)), nullptr);
        xcb_keycode_t code = 0;
        if (map) {
            const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
            for (int i = 0; i < count && !code; ++i)
                if (syms[i * map->keysyms_per_keycode] == keysym)
                    code = static_cast<xcb_keycode_t>(setup->min_keycode + i);
        }
        std::free(map);
        return code;
    }

    // The window a key of the keyboard reaches now: the focus window, or the deepest window under the pointer.
    xcb_window_t Receiver() const
    {
        const xcb_window_t focus = Focus();
        if (focus == XCB_NONE)
            return XCB_NONE;
        if (focus != XCB_INPUT_FOCUS_POINTER_ROOT && focus != Root)
            return focus;
        xcb_window_t under = Root;
        for (int depth = 0; depth < 16; ++depth) {
            xcb_query_pointer_reply_t* at = xcb_query_pointer_reply(C, xcb_query_pointer(C, under), nullptr);
            const xcb_window_t child = at ? at->child : XCB_NONE;
            std::free(at);
            if (child == XCB_NONE)
                break;
            under = child;
        }
        return under;
    }

    // The X server's time now: a key carries it as the keyboard's does.
    xcb_timestamp_t ServerTime() const
    {
        xcb_change_property(C, XCB_PROP_MODE_APPEND, Clock, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, "");
        xcb_flush(C);
        while (xcb_generic_event_t* event = xcb_wait_for_event(C)) {
            const bool mine = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                              reinterpret_cast<xcb_property_notify_event_t*>(event)->window == Clock;
            const xcb_timestamp_t time = mine ? reinterpret_cast<xcb_property_notify_event_t*>(event)->time : 0;
            std::free(event);
            if (mine)
                return time;
        }
        return XCB_CURRENT_TIME;
    }

    xcb_connection_t* C = nullptr;
    xcb_window_t Root = 0, Clock = 0;
    QPoint ScreenCentre;
};

// What is up at the start beside the main window.
enum class TAtStart { Nothing, LoginDialog, MessageBox };

struct TStartCase
{
    const char* Name;
    // [Desktop] of the settings file: the main window's stored place, or none (a fresh home).
    QByteArray Placement;
    TAtStart Up;
};

class StartKeyboard : public TBrokerStationTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
            << "run by tests/scripts/real-display.sh, on an X display";
        Language = GetParam();
        SetSoundPlayback(false);
        ASSERT_TRUE(StartBroker());
        ASSERT_TRUE(Typist.Usable());
    }
    void TearDown() override
    {
        if (Station)
            Station->MessageBoxHook = AnswerWith(QMessageBox::No);
        TBrokerStationTest::TearDown();
        SetSoundPlayback(true);
    }

    // The keyboard has settled and the X server gives it to `window`.
    ::testing::AssertionResult KeyboardIn(const QWidget* window)
    {
        if (!KeyboardSettled(StartWaitMs))
            return ::testing::AssertionFailure() << "the keyboard did not settle";
        const xcb_window_t focus = Typist.Focus();
        if (focus == static_cast<xcb_window_t>(window->winId()))
            return ::testing::AssertionSuccess();
        std::string holder =
            focus == XCB_INPUT_FOCUS_POINTER_ROOT ? "the window under the pointer" : "no window of ours";
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->internalWinId() && static_cast<xcb_window_t>(w->internalWinId()) == focus)
                holder = WindowTitles({w});
        const QWidget* active = QApplication::activeWindow();
        return ::testing::AssertionFailure()
               << "the X server gives the keyboard to " << holder << ", not to "
               << WindowTitles({const_cast<QWidget*>(window)}) << "; active in the program: "
               << (active ? active->windowTitle().toStdString() : std::string("nothing"));
    }

    // Ctrl+L typed on the keyboard opens the login dialog; it is cancelled again.
    void CtrlLOpensTheLogin()
    {
        ASSERT_TRUE(Typist.Type(KeysymL, XCB_MOD_MASK_CONTROL)) << "no key L or no window for it";
        const bool opened = WaitFor([] { return PasswordDlg && PasswordDlg->isVisible(); }, StartWaitMs);
        EXPECT_TRUE(opened) << "Ctrl+L opened nothing";
        if (opened) {
            EXPECT_TRUE(CloseDialog(PasswordDlg, StartWaitMs));
        }
    }

    // The terminal started as a user starts it, with the pointer resting over its window; what the case has
    // up at the start has the keyboard until it is answered, then the main window has it, and Ctrl+L works.
    void Start(const TStartCase& start)
    {
        Station.reset();
        const QByteArray placement = start.Placement.isEmpty() ? QByteArray() : "[Desktop]\r\n" + start.Placement;
        ASSERT_TRUE(
            WriteFileWhole(Home.File("KL_setup.ini"), BrokerSettings(Broker->Port(), false, Language) + placement));
        Typist.FreshServer(!display_sync::HasWindowManager());
        OpenStation();
        switch (start.Up) {
        case TAtStart::Nothing:
            break;
        case TAtStart::LoginDialog: {
            // Opened before the main window is on the screen, as a key typed at once does.
            Station->Command("Connect")->trigger();
            ASSERT_TRUE(PasswordDlg && PasswordDlg->isVisible());
            QPointer<QWidget> login = PasswordDlg;
            EXPECT_TRUE(KeyboardIn(login)) << "the login dialog lost the keyboard";
            ASSERT_TRUE(CloseDialog(login, StartWaitMs));
            break;
        }
        case TAtStart::MessageBox: {
            Station->MessageBoxHook = nullptr;
            bool answered = false;
            // The box's own loop runs at once: the main window is mapped from within it.
            const bool came = WhileShown(
                [this] {
                    Station->MessageBox(QStringLiteral("Message at the start"), QStringLiteral("Start"),
                                        QMessageBox::Information, QMessageBox::Ok);
                },
                [&](QWidget* box) {
                    EXPECT_TRUE(KeyboardIn(box)) << "the box lost the keyboard";
                    // Return typed on the keyboard answers it where it has the keyboard.
                    EXPECT_TRUE(Typist.Type(KeysymReturn, 0));
                    answered = WaitFor([box] { return !box->isVisible(); }, StartWaitMs);
                    if (!answered)
                        CloseDialog(box, StartWaitMs);
                },
                StartWaitMs);
            ASSERT_TRUE(came) << "the box did not show";
            EXPECT_TRUE(answered) << "Return typed did not answer the box";
            Station->MessageBoxHook = AnswerWith(QMessageBox::Ok);
            break;
        }
        }
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Station.get(), StartWaitMs));
        EXPECT_TRUE(KeyboardIn(Station.get())) << "the main window has no keyboard";
        CtrlLOpensTheLogin();
    }

    TTypist Typist;
};

TEST_P(StartKeyboard, MainWindowHasTheKeyboardOnceShownAndABoxAtTheStartKeepsItUntilAnswered)
{
    const std::vector<TStartCase> starts = {
        {"a fresh home", {}, TAtStart::Nothing},
        {"its stored place", "Top=80\r\nLeft=100\r\nWidth=800\r\nHeight=560\r\n", TAtStart::Nothing},
        {"the login dialog opened at once", {}, TAtStart::LoginDialog},
        {"a message box at once", "Top=80\r\nLeft=100\r\nWidth=800\r\nHeight=560\r\n", TAtStart::MessageBox},
    };
    for (const TStartCase& start : starts) {
        SCOPED_TRACE(start.Name);
        Start(start);
    }
}

INSTANTIATE_LANGUAGES(StartKeyboard);

} // namespace
