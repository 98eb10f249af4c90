#pragma once
// The alarm windows in the main window: the factory row of the alarm list (kind 0), the one alarm editor
// of the run, and the Set Alarm actions of the market menus.
#include "platform/Types.h"

class TFormRegistry;
class TQuoteStation;
class TSetAlarmForm;

// Adds the alarm list's factory row and the Set Alarm handlers (after the trading forms: the editor
// reaches the main window through their host).
void RegisterAlarmForms(TQuoteStation& station, TFormRegistry& forms);
// The alarm editor, made on the first call with the stores and the host.
TSetAlarmForm* AlarmEditor(TQuoteStation& station);
// Prepares the editor (mode 0 new, 1 the alarm of the index; a market above 5 selects no symbol), shows it
// modally and then repaints the alarm lists.
void OpenAlarmEditor(TQuoteStation& station, unsigned char mode, int index, int market = -1,
                     const AnsiString& symbol = AnsiString());
