#pragma once
// The main window's commands, menu bar and toolbars as tables: one row per action or menu item (its
// caption and hint slots, design caption, shortcut, and what it runs), one row per submenu, one row per
// menu entry. A command runs the window kind it opens, a handler of the main window, or a handler that
// the part owning it registers (TQuoteStation::SetCommandHandler); until then it stays disabled, never
// hidden.
#include <vector>

class TQuoteStation;

enum TCommandFlag : unsigned char
{
    cfNone = 0,
    cfHidden = 1,   // no menu item; the action belongs to the main window so that its shortcut works
    cfDisabled = 2, // starts disabled (the session rules enable it)
    cfCheckable = 4,
    cfToolOnly = 8, // a toolbar button: its hint slot is also its caption (there are no pictures)
};

struct TCommandRow
{
    const char* Name;
    const char* Caption;   // design caption, English
    short CaptionSlot;     // -1 keeps the design caption
    short HintSlot;        // -1 no hint
    const char* Shortcut;  // QKeySequence text; empty for none
    signed char Kind;      // window kind it opens through OpenForm; -1 for none
    short Tag;
    void (TQuoteStation::*Run)();
    unsigned char Flags;
};

struct TSubmenuRow
{
    const char* Name;
    const char* Caption;
    short Slot;
    const char* Parent; // nullptr: on the menu bar
    bool Hidden;
};

// One entry of a menu: a command, a submenu ("@name"), a separator ("-") or a named marker separator
// ("-N13:111", its name and number).
struct TMenuEntryRow
{
    const char* Menu;
    const char* Entry;
};

const std::vector<TCommandRow>& MainCommandRows();
const std::vector<TSubmenuRow>& MainSubmenuRows();
const std::vector<TMenuEntryRow>& MainMenuEntryRows();
const TCommandRow* FindCommandRow(const char* name);

// Caption and hint slots of everything the interface texts name: commands, submenus, toolbars and the
// toolbar toggles (the text binding of the main window).
struct TTextBinding
{
    const char* Name;
    short CaptionSlot; // -1 leaves the caption
    short HintSlot;    // -1 leaves the hint
};
std::vector<TTextBinding> MainTextBindings();
