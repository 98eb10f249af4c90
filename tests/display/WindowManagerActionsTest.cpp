// A window manager's hand on a dialog, as the user gives it through the window menu (Alt+Space), a task bar or
// wmctrl: maximise, full screen, a new size, minimise, each then undone. Whatever the dialog (one of the skin,
// one under a box, an input box, Qt's own), it comes through whole, on the screen, in front, with the keyboard,
// and once it is answered the terminal answers the mouse. A maximised skinned dialog lost its window: the skin
// put the window manager's frame on it, the dialog's loop ended while it showed again, and no click reached
// the terminal until a restart.
#include "display/DialogWatch.h"
#include "display/DisplayStation.h"
#include "forms/PropForm.h"
#include "mainwindow/DesktopManager.h"
#include "mainwindow/QuoteStation.h"
#include "market/QuoteForm.h"

#include <QAction>
#include <QMenuBar>
#include <QScreen>

#include <array>

namespace {

using display_sync::HasWindowManager;
using display_sync::InternAtom;
using display_sync::ProgramConnection;

xcb_window_t XId(const QWidget* window)
{
    return static_cast<xcb_window_t>(window->internalWinId());
}

xcb_window_t Root()
{
    return xcb_setup_roots_iterator(xcb_get_setup(ProgramConnection())).data->root;
}

// A message about `window` to the window manager, as a pager or wmctrl sends it (source indication 2).
void SendToWindowManager(const QWidget* window, const char* type, std::array<uint32_t, 5> data)
{
    xcb_connection_t* c = ProgramConnection();
    xcb_client_message_event_t message;
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = XId(window);
    message.type = InternAtom(c, type);
    for (size_t i = 0; i < data.size(); ++i)
        message.data.data32[i] = data[i];
    xcb_send_event(c, 0, Root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
}

// A new place and size for `window`: through the window manager (_NET_MOVERESIZE_WINDOW, as `wmctrl -e`), or
// without one as another program's plain configure request, which the X server carries out itself.
void RequestGeometry(const QWidget* window, const QRect& r)
{
    if (HasWindowManager()) {
        const uint32_t flags = (1u << 8) | (1u << 9) | (1u << 10) | (1u << 11) | (2u << 12);
        SendToWindowManager(window, "_NET_MOVERESIZE_WINDOW",
                            {flags, uint32_t(r.x()), uint32_t(r.y()), uint32_t(r.width()), uint32_t(r.height())});
        return;
    }
    const uint32_t values[] = {uint32_t(r.x()), uint32_t(r.y()), uint32_t(r.width()), uint32_t(r.height())};
    xcb_configure_window(ProgramConnection(), XId(window),
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(ProgramConnection());
}

// _NET_WM_STATE add (1) or remove (0) of one or two states. Without a window manager nobody hears it; what a
// window manager that honours it does is done instead: the state set on the window, and the screen's size given.
void ChangeState(const QWidget* window, bool add, const char* first, const char* second, const QRect& back)
{
    xcb_connection_t* c = ProgramConnection();
    const xcb_atom_t a = InternAtom(c, first), b = second ? InternAtom(c, second) : 0;
    if (HasWindowManager()) {
        SendToWindowManager(window, "_NET_WM_STATE", {add ? 1u : 0u, a, b, 2, 0});
        return;
    }
    const xcb_atom_t states[] = {a, b};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, XId(window), InternAtom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                        add ? (b ? 2 : 1) : 0, states);
    RequestGeometry(window, add ? window->screen()->geometry() : back);
}

// The actions the window manager offers for `window` (_NET_WM_ALLOWED_ACTIONS), by name.
QStringList AllowedActions(const QWidget* window)
{
    xcb_connection_t* c = ProgramConnection();
    const xcb_atom_t allowed = InternAtom(c, "_NET_WM_ALLOWED_ACTIONS");
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, XId(window), allowed, XCB_ATOM_ATOM, 0, 64), nullptr);
    QStringList names;
    if (!reply)
        return names;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
    for (int i = 0; i < xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t)); ++i)
        if (xcb_get_atom_name_reply_t* name = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atoms[i]), nullptr)) {
            names << QString::fromLatin1(xcb_get_atom_name_name(name), xcb_get_atom_name_name_length(name));
            free(name);
        }
    free(reply);
    return names;
}

QString RectText(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

class WindowManagerActions : public TBoxesDisplayStationTest
{
protected:
    struct TAction
    {
        const char* Name;
        // Whether the dialog is to be seen between the action and its undoing (a minimised one is not).
        bool SeenBetween;
        std::function<void(QWidget*, const QRect&)> Do, Undo;
    };

    std::vector<TAction> Actions()
    {
        std::vector<TAction> rows = {
            {"maximise", true,
             [](QWidget* w, const QRect& r) { ChangeState(w, true, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ", r); },
             [](QWidget* w, const QRect& r) { ChangeState(w, false, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ", r); }},
            {"full screen", true, [](QWidget* w, const QRect& r) { ChangeState(w, true, "_NET_WM_STATE_FULLSCREEN", nullptr, r); },
             [](QWidget* w, const QRect& r) { ChangeState(w, false, "_NET_WM_STATE_FULLSCREEN", nullptr, r); }},
            // Grown at its place past the screen's bottom edge, then given its rectangle back.
            {"resize", true, [](QWidget* w, const QRect& r) { RequestGeometry(w, QRect(r.topLeft(), QSize(900, 700))); },
             [](QWidget* w, const QRect& r) { RequestGeometry(w, r); }},
        };
        // Only a window manager minimises; it takes the whole terminal along, and a task bar brings it back.
        if (HasWindowManager())
            rows.push_back({"minimise", false, [](QWidget* w, const QRect&) { MinimiseByWindowManager(w); },
                            [this](QWidget*, const QRect&) { ActivateByWindowManager(Station.get()); }});
        return rows;
    }

    // `target` (one of the windows `up`, the front one last) comes through every action and its undoing whole,
    // on the screen, the front one in front with the keyboard. One the user does not size is offered no
    // maximise or sizing, and keeps its size throughout; one the user sizes has its size back
    // after the undoing.
    void ActOnEach(QWidget* target, const QWidgetList& up, bool sizable)
    {
        ASSERT_TRUE(SeeDialog(up.last(), DisplayWaitMs).Active) << "the keyboard is not in " << WindowTitles({up.last()});
        if (HasWindowManager() && !sizable) {
            const QStringList allowed = AllowedActions(target);
            // openbox offers full screen to every window of the dialog type: the skin takes it back.
            for (const char* action : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"})
                EXPECT_FALSE(allowed.contains(QLatin1String(action))) << "offered: " << action;
        }
        for (const TAction& action : Actions()) {
            SCOPED_TRACE(action.Name);
            const QRect before = XGeometry(target);
            action.Do(target, before);
            if (action.SeenBetween)
                ExpectWhole(target, up, sizable ? QSize() : before.size());
            else
                EXPECT_TRUE(WaitFor([&] { return DisplayRound() && XWindowState(Station.get()) == 3; }, DisplayWaitMs))
                    << "the terminal was not minimised";
            action.Undo(target, before);
            ExpectWhole(target, up, before.size());
            if (HasFailure())
                return;
        }
    }

    // The windows `up` shown, none minimised; `target` whole on the screen at `size` where one is given; the
    // front one in front with the keyboard.
    void ExpectWhole(QWidget* target, const QWidgetList& up, const QSize& size)
    {
        const QRect screen = target->screen()->availableGeometry();
        const auto whole = [&] {
            const QRect frame = XFrameGeometry(target);
            return frame.isValid() && screen.contains(frame) && (!size.isValid() || XGeometry(target).size() == size);
        };
        const auto shown = [&] {
            for (QWidget* w : up)
                if (!w || !w->isVisible() || w->isMinimized() || (HasWindowManager() && XWindowState(w) != 1))
                    return false;
            return true;
        };
        (void)WaitFor([&] { return DisplayRound().has_value() && shown() && whole(); }, DisplayWaitMs);
        for (QWidget* w : up)
            ASSERT_TRUE(w && w->isVisible() && !w->isMinimized()) << "gone or minimised: " << WindowTitles(ShownDialogs());
        EXPECT_TRUE(shown()) << "the window manager has not shown them all";
        EXPECT_TRUE(whole()) << WindowTitles({target}).c_str() << " at " << RectText(XFrameGeometry(target)).toStdString()
                             << " on a screen of " << RectText(screen).toStdString() << ", size wanted "
                             << RectText(QRect(QPoint(), size)).toStdString();
        const TDialogSeen seen = SeeDialog(up.last(), DisplayWaitMs);
        EXPECT_TRUE(seen.InFront) << "covered by " << WindowTitles(WindowsOver(up.last()));
        EXPECT_TRUE(seen.Active) << "the keyboard goes to "
                                 << (QApplication::activeWindow() ? WindowTitles({QApplication::activeWindow()}) : "nothing");
    }

    // The page tabs' popup > Edit Desktop; `inside` runs while it is up.
    void WithDesktopManager(const std::function<void(TDesktopManager*)>& inside)
    {
        auto* edit = Station->findChild<QAction*>(QStringLiteral("EditDesktop1"));
        ASSERT_TRUE(edit && edit->isEnabled());
        const bool came = WhileShown([edit] { edit->trigger(); },
                                     [&](QWidget* outer) {
                                         auto* manager = dynamic_cast<TDesktopManager*>(outer);
                                         ASSERT_TRUE(manager);
                                         inside(manager);
                                         EXPECT_TRUE(CloseDialog(manager, DisplayWaitMs));
                                     },
                                     DisplayWaitMs);
        EXPECT_TRUE(came) << "the desktop manager did not open";
    }

    // `open` shows a box or dialog over `under`, which goes through every action.
    void OverIt(QWidget* under, const std::function<void()>& open, bool targetIsBox, bool sizable)
    {
        const bool shown = WhileShown(open,
                                      [&](QWidget* box) {
                                          ActOnEach(targetIsBox ? box : under, {under, box}, sizable);
                                          EXPECT_TRUE(CloseDialog(box, DisplayWaitMs));
                                      },
                                      DisplayWaitMs);
        EXPECT_TRUE(shown) << "nothing opened";
    }
};

// Services > Hot Keys: a skinned dialog the user sizes.
TEST_P(WindowManagerActions, HotKeyManagerComesThroughWhole)
{
    QAction* hotKeys = Station->Command("HotKeys1");
    ASSERT_TRUE(hotKeys && hotKeys->isEnabled());
    const bool came = WhileShown([hotKeys] { hotKeys->trigger(); },
                                 [&](QWidget* dialog) {
                                     ActOnEach(dialog, {dialog}, true);
                                     EXPECT_TRUE(CloseDialog(dialog, DisplayWaitMs));
                                 },
                                 DisplayWaitMs);
    EXPECT_TRUE(came) << "the hot key manager did not open";
    ExpectTerminalAnswers();
}

// Edit Desktop: a skinned dialog of one size, alone and with "Verify" over it.
TEST_P(WindowManagerActions, DesktopManagerKeepsItsSize)
{
    WithDesktopManager([&](TDesktopManager* manager) {
        {
            SCOPED_TRACE("alone");
            ActOnEach(manager, {manager}, false);
        }
        SCOPED_TRACE("under Verify");
        OverIt(manager, [manager] { manager->BtnDelClick(); }, false, false);
    });
    ExpectTerminalAnswers();
}

// The page name box (Edit Desktop > New): an input box over a dialog.
TEST_P(WindowManagerActions, PageNameBoxKeepsItsSize)
{
    WithDesktopManager([&](TDesktopManager* manager) { OverIt(manager, [manager] { manager->BtnNewClick(); }, true, false); });
    ExpectTerminalAnswers();
}

// Qt's own dialogs the user sizes: the font dialog over a quote table's properties, the desktop manager's file
// dialog.
TEST_P(WindowManagerActions, QtsDialogsComeThroughWhole)
{
    TQuoteForm* quotes = OpenQuoteTable();
    ASSERT_TRUE(quotes);
    {
        SCOPED_TRACE("the font dialog");
        const bool came = WhileShown([quotes] { quotes->Properties2Click(); },
                                     [&](QWidget* outer) {
                                         auto* props = dynamic_cast<TPropForm*>(outer);
                                         ASSERT_TRUE(props);
                                         OverIt(props, [props] { props->BtnChangeFontClick(); }, true, true);
                                         EXPECT_TRUE(CloseDialog(props, DisplayWaitMs));
                                     },
                                     DisplayWaitMs);
        EXPECT_TRUE(came) << "the properties did not open";
        ExpectTerminalAnswers();
    }
    SCOPED_TRACE("the file dialog");
    WithDesktopManager([&](TDesktopManager* manager) { OverIt(manager, [manager] { manager->BtnLoadClick(); }, true, true); });
    ExpectTerminalAnswers();
}

INSTANTIATE_LANGUAGES(WindowManagerActions);

} // namespace
