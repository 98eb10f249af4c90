/*
 * Converts hotkey codes between three forms: the text the bindings list shows, Qt key presses, and
 * the QKeySequence a menu item takes. KeyEventToHotKey turns a press into a code through
 * QtKeyToVirtualKey. HotKeyToShortcut goes the other way, over the same KeyRows table plus fixed
 * ranges for letters, digits, keypad digits and function keys. HotKeyToText names the low byte
 * from VirtualKeyNames. Where one virtual code stands in several rows, the way back takes the
 * first row, so row order decides which Qt key a code becomes.
 */
#include "texts/KeyNames.h"

#include <array>

// Each code stands here once, so the linear search finds one match at most; Apps (0x5D) stands
// last although its code is lower.
const TVirtualKeyName VirtualKeyNames[103] = {
    {0x00, "None"},     {0x03, "Cancel"},   {0x08, "Back"},      {0x09, "Tab"},       {0x0C, "Clear"},
    {0x0D, "Return"},   {0x13, "Pause"},    {0x14, "Capital"},   {0x1B, "Escape"},    {0x20, "Space"},
    {0x21, "Prior"},    {0x22, "Next"},     {0x23, "End"},       {0x24, "Home"},      {0x25, "Left"},
    {0x26, "Up"},       {0x27, "Right"},    {0x28, "Down"},      {0x29, "Select"},    {0x2B, "Execute"},
    {0x2C, "Snapshot"}, {0x2D, "Insert"},   {0x2E, "Delete"},    {0x2F, "Help"},      {0x30, "0"},
    {0x31, "1"},        {0x32, "2"},        {0x33, "3"},         {0x34, "4"},         {0x35, "5"},
    {0x36, "6"},        {0x37, "7"},        {0x38, "8"},         {0x39, "9"},         {0x41, "A"},
    {0x42, "B"},        {0x43, "C"},        {0x44, "D"},         {0x45, "E"},         {0x46, "F"},
    {0x47, "G"},        {0x48, "H"},        {0x49, "I"},         {0x4A, "J"},         {0x4B, "K"},
    {0x4C, "L"},        {0x4D, "M"},        {0x4E, "N"},         {0x4F, "O"},         {0x50, "P"},
    {0x51, "Q"},        {0x52, "R"},        {0x53, "S"},         {0x54, "T"},         {0x55, "U"},
    {0x56, "V"},        {0x57, "W"},        {0x58, "X"},         {0x59, "Y"},         {0x5A, "Z"},
    {0x60, "Numpad0"},  {0x61, "Numpad1"},  {0x62, "Numpad2"},   {0x63, "Numpad3"},   {0x64, "Numpad4"},
    {0x65, "Numpad5"},  {0x66, "Numpad6"},  {0x67, "Numpad7"},   {0x68, "Numpad8"},   {0x69, "Numpad9"},
    {0x6A, "Multiply"}, {0x6B, "Add"},      {0x6C, "Separator"}, {0x6D, "Subtract"},  {0x6E, "Decimal"},
    {0x6F, "Divide"},   {0x70, "F1"},       {0x71, "F2"},        {0x72, "F3"},        {0x73, "F4"},
    {0x74, "F5"},       {0x75, "F6"},       {0x76, "F7"},        {0x77, "F8"},        {0x78, "F9"},
    {0x79, "F10"},      {0x7A, "F11"},      {0x7B, "F12"},       {0x7C, "F13"},       {0x7D, "F14"},
    {0x7E, "F15"},      {0x7F, "F16"},      {0x80, "F17"},       {0x81, "F18"},       {0x82, "F19"},
    {0x83, "F20"},      {0x84, "F21"},      {0x85, "F22"},       {0x86, "F23"},       {0x87, "F24"},
    {0x90, "Numlock"},  {0x91, "Scroll"},   {0x5D, "Apps"},
};

AnsiString HotKeyToText(int key)
{
    // Modifiers come first, always in the order Shift, Ctrl, Alt, joined by " + ": 0xC44 (Ctrl
    // 0x400, Alt 0x800, code 0x44) gives "Ctrl + Alt + D".
    AnsiString text;
    if (key & HotKeyShift)
        text += "Shift";
    if (key & HotKeyCtrl) {
        if (!text.isEmpty())
            text += " + ";
        text += "Ctrl";
    }
    if (key & HotKeyAlt) {
        if (!text.isEmpty())
            text += " + ";
        text += "Alt";
    }
    const unsigned char code = static_cast<unsigned char>(key & 0xFF);
    for (const TVirtualKeyName& entry : VirtualKeyNames) {
        if (entry.Code != code)
            continue;
        if (!text.isEmpty())
            text += " + ";
        text += entry.Name;
        // The first matching entry ends the search; code 0 matches "None", so a bare Ctrl binding
        // (0x400) reads "Ctrl + None".
        return text;
    }
    // Unnamed keys show their own character code in place of the last blank of the separator.
    text += text.isEmpty() ? " " : " +  ";
    // With Ctrl and code 0xBA, which has no name, the text goes "Ctrl" → "Ctrl +  " → "Ctrl + "
    // followed by the byte 0xBA; with no modifiers the single blank becomes that byte alone.
    text[text.size() - 1] = static_cast<char>(code);
    return text;
}

namespace {

// A Qt key may have two rows, one for the keypad and one for the main keyboard: Plus gives 0x6B on
// the keypad and 0xBB elsewhere.
struct TKeyRow
{
    int Qt;
    unsigned char Virtual;
    bool Keypad; // the row holds only for a key of the numeric keypad
};

// Keys whose virtual code is not their Latin-1 value. Letters and digits map by value (below).
const TKeyRow KeyRows[] = {
    {Qt::Key_Cancel, 0x03, false},     {Qt::Key_Backspace, 0x08, false}, {Qt::Key_Tab, 0x09, false},
    {Qt::Key_Backtab, 0x09, false},    {Qt::Key_Clear, 0x0C, false},     {Qt::Key_Return, 0x0D, false},
    {Qt::Key_Enter, 0x0D, false},      {Qt::Key_Shift, 0x10, false},     {Qt::Key_Control, 0x11, false},
    {Qt::Key_Alt, 0x12, false},        {Qt::Key_Pause, 0x13, false},     {Qt::Key_CapsLock, 0x14, false},
    {Qt::Key_Escape, 0x1B, false},     {Qt::Key_Space, 0x20, false},     {Qt::Key_PageUp, 0x21, false},
    {Qt::Key_PageDown, 0x22, false},   {Qt::Key_End, 0x23, false},       {Qt::Key_Home, 0x24, false},
    {Qt::Key_Left, 0x25, false},       {Qt::Key_Up, 0x26, false},        {Qt::Key_Right, 0x27, false},
    {Qt::Key_Down, 0x28, false},       {Qt::Key_Select, 0x29, false},    {Qt::Key_Execute, 0x2B, false},
    {Qt::Key_Print, 0x2C, false},      {Qt::Key_Insert, 0x2D, false},    {Qt::Key_Delete, 0x2E, false},
    {Qt::Key_Help, 0x2F, false},       {Qt::Key_Menu, 0x5D, false},      {Qt::Key_Asterisk, 0x6A, true},
    {Qt::Key_Plus, 0x6B, true},        {Qt::Key_Minus, 0x6D, true},      {Qt::Key_Period, 0x6E, true},
    {Qt::Key_Comma, 0x6E, true},       {Qt::Key_Slash, 0x6F, true},      {Qt::Key_NumLock, 0x90, false},
    {Qt::Key_ScrollLock, 0x91, false}, {Qt::Key_Semicolon, 0xBA, false}, {Qt::Key_Equal, 0xBB, false},
    {Qt::Key_Plus, 0xBB, false},       {Qt::Key_Comma, 0xBC, false},     {Qt::Key_Minus, 0xBD, false},
    {Qt::Key_Period, 0xBE, false},     {Qt::Key_Slash, 0xBF, false},     {Qt::Key_QuoteLeft, 0xC0, false},
    {Qt::Key_BracketLeft, 0xDB, false}, {Qt::Key_Backslash, 0xDC, false}, {Qt::Key_BracketRight, 0xDD, false},
    {Qt::Key_Apostrophe, 0xDE, false}, {Qt::Key_Asterisk, 0x2A, false},
};

} // namespace

int QtKeyToVirtualKey(int qtKey, bool keypad)
{
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return qtKey; // same values: 0x41..0x5A
    // Keypad digits move into the numpad range: keypad 7 gives 0x60 + 7 = 0x67.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return keypad ? 0x60 + (qtKey - Qt::Key_0) : qtKey;
    // F1..F24 run in sequence in both schemes, so F8 gives 0x70 + 7 = 0x77.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 0x70 + (qtKey - Qt::Key_F1);
    // A row counts only when both its Qt key and its keypad flag match. A keypad Home has no
    // keypad row, so it falls through to the call below and gives 0x24.
    for (const TKeyRow& row : KeyRows)
        if (row.Qt == qtKey && row.Keypad == keypad)
            return row.Virtual;
    // A keypad key with no row of its own is the ordinary key.
    if (keypad)
        return QtKeyToVirtualKey(qtKey, false);
    // A key matched by no range and no row gives 0, which HotKeyToText names "None".
    return 0;
}

int KeyEventToHotKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    // Shift, Ctrl and Alt add their bits after the key is mapped: Ctrl+Shift+A gives 0x41 | 0x200
    // | 0x400 = 0x641. Other modifiers, such as Meta, leave no trace in the code.
    int key = QtKeyToVirtualKey(qtKey, modifiers.testFlag(Qt::KeypadModifier));
    if (modifiers.testFlag(Qt::ShiftModifier))
        key |= HotKeyShift;
    if (modifiers.testFlag(Qt::ControlModifier))
        key |= HotKeyCtrl;
    if (modifiers.testFlag(Qt::AltModifier))
        key |= HotKeyAlt;
    return key;
}

QKeySequence HotKeyToShortcut(int key)
{
    // Only the low byte is mapped back. Codes outside the ranges take the first KeyRows row with
    // that virtual code, whatever its keypad flag: 0x09 gives Key_Tab, 0x0D gives Key_Return and
    // 0x6E gives Key_Period.
    const int code = key & 0xFF;
    int qtKey = 0;
    if ((code >= 0x41 && code <= 0x5A) || (code >= 0x30 && code <= 0x39))
        qtKey = code;
    else if (code >= 0x60 && code <= 0x69)
        qtKey = Qt::Key_0 + (code - 0x60);
    else if (code >= 0x70 && code <= 0x87)
        qtKey = Qt::Key_F1 + (code - 0x70);
    else
        for (const TKeyRow& row : KeyRows)
            if (row.Virtual == code) {
                qtKey = row.Qt;
                break;
            }
    // No row has code 0, so key 0 and any code the table lacks end here with an empty sequence.
    if (qtKey == 0)
        return QKeySequence();
    int modifiers = 0;
    if (key & HotKeyShift)
        modifiers |= Qt::SHIFT;
    if (key & HotKeyCtrl)
        modifiers |= Qt::CTRL;
    if (key & HotKeyAlt)
        modifiers |= Qt::ALT;
    // Codes 0x60..0x6F are the keypad range, so Qt gets the keypad modifier here; this tells
    // keypad plus (0x6B) from the main-keyboard plus (0xBB).
    if (code >= 0x60 && code <= 0x6F)
        modifiers |= Qt::KeypadModifier;
    return QKeySequence(qtKey | modifiers);
}
