#pragma once
// Key codes of the hotkeys: the virtual-key code of the key in bits 0-7 (the values "hotkey.dat" stores),
// Shift 0x200, Ctrl 0x400, Alt 0x800. One table maps Qt's keys to these codes and back, so that the file
// keeps the values it always had whatever the platform's own key numbers are.
#include "platform/Types.h"

#include <QKeySequence>

constexpr int HotKeyShift = 0x200;
constexpr int HotKeyCtrl = 0x400;
constexpr int HotKeyAlt = 0x800;

struct TVirtualKeyName
{
    unsigned char Code;
    const char* Name;
};
// The 103 named keys, in their fixed order.
extern const TVirtualKeyName VirtualKeyNames[103];

// "Shift + Ctrl + C", "Home", "Ctrl + None"; a key outside the table shows as its own character.
AnsiString HotKeyToText(int key);

// The virtual-key code of a Qt key (keypad: the key came from the numeric keypad); 0 when it has none.
int QtKeyToVirtualKey(int qtKey, bool keypad);
// The key code of a key press: its virtual key and the modifiers held.
int KeyEventToHotKey(int qtKey, Qt::KeyboardModifiers modifiers);
// The shortcut a menu item shows and obeys for a key code; empty for 0 or a key Qt cannot name.
QKeySequence HotKeyToShortcut(int key);
