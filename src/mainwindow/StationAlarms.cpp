/*
 * Wires the alarm windows into the main window. AlarmEditor looks for a TSetAlarmForm among the
 * station's direct children and creates one, parented to the station, only when none is found, so
 * later calls reuse it. OpenAlarmEditor prepares that editor, runs it modally and then repaints
 * the alarm lists. RegisterAlarmForms adds the alarm list's creator and the Set Alarm menu
 * handlers, and both reach the editor through OpenAlarmEditor.
 */
#include "mainwindow/StationAlarms.h"

#include "forms/WindowKind.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/QuoteStation.h"
#include "market/QuoteManager.h"
#include "texts/LanManager.h"
#include "trading/AlarmManager.h"
#include "trading/SetAlarmForm.h"
#include "mainwindow/StationTradingHost.h"
#include "trading/ViewAlarmForm.h"

TSetAlarmForm* AlarmEditor(TQuoteStation& station)
{
    // Only direct children are searched; because the editor below is created with the station as
    // parent, this finds the one made by an earlier call.
    auto* editor = station.findChild<TSetAlarmForm*>(QString(), Qt::FindDirectChildrenOnly);
    if (!editor) {
        auto* host = station.findChild<TStationTradingHost*>(QString(), Qt::FindDirectChildrenOnly);
        editor = new TSetAlarmForm(host, AlarmManager, QuoteManager, LanManager, &station);
    }
    return editor;
}

void OpenAlarmEditor(TQuoteStation& station, unsigned char mode, int index, int market, const AnsiString& symbol)
{
    TSetAlarmForm* editor = AlarmEditor(station);
    editor->Setup(mode, index);
    // The default market of -1 skips the symbol, and only a new alarm (mode 0) ever gets one
    // preselected.
    if (mode == 0 && market >= 0)
        editor->SelectSymbol(static_cast<unsigned char>(market), symbol);
    editor->exec();
    // Runs after the modal exec returns, whatever the result, so every alarm list is redrawn once
    // the editor closes.
    station.Forms().RefreshForms(wkAlarms);
}

void RegisterAlarmForms(TQuoteStation& station, TFormRegistry& forms)
{
    forms.SetCreator(wkAlarms, [&station](int kind) -> TChildForm* {
        auto* host = station.findChild<TStationTradingHost*>(QString(), Qt::FindDirectChildrenOnly);
        auto* form = new TViewAlarmForm(static_cast<unsigned char>(kind), AlarmManager, LanManager, host);
        form->OpenEditor = [&station](unsigned char mode, int index) { OpenAlarmEditor(station, mode, index); };
        return form;
    });
    // The Set Alarm items of the market menus: a new alarm on that market (the row's tag).
    for (const char* name : {"SetAlarmCMP", "SetAlarmFX", "SetAlarmCFD", "SetAlarmFUT", "SetAlarmINF"})
        station.SetCommandHandler(name, [&station](int tag) { OpenAlarmEditor(station, 0, 0, tag); });
}
