// The album's rows of the option windows (one underlying's chain, one without options and every option),
// the option request dialog, the holiday calendar and the holiday editor.
#include "mainwindow/Album.h"

#include "forms/WindowKind.h"
#include "mainwindow/DataRouter.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/QuoteStation.h"
#include "forms/CheckTreeView.h"
#include "market/HolydaysEditForm.h"
#include "market/HolydaysForm.h"
#include "market/OptRequestForm.h"
#include "market/OptionForm.h"
#include "market/OptionManager.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

constexpr int WaitMs = 15000;

// The chain of ES as the broker sends it, the third row selected.
QWidget* OpenChain(TAlbumContext& c)
{
    c.Station->Data().OpenOptionTable("ES0305", false);
    auto* form = dynamic_cast<TOptionForm*>(c.Station->Forms().FirstForm(wkOptionTable));
    if (!form || !WaitFor([form] { return form->Table()->LastIndex >= 0; }, WaitMs))
        return nullptr;
    form->Grid()->SetRow(3);
    form->ShowFrame();
    return form->Frame();
}

TAlbumRegistration ChainRow({"OptionTable", OpenChain});

// The table of a root the broker has no options for: answered without rows.
QWidget* OpenNoRows(TAlbumContext& c)
{
    c.Station->Data().OpenOptionTable("CL0405", false);
    auto* form = dynamic_cast<TOptionForm*>(c.Station->Forms().FirstForm(wkOptionTable));
    if (!form || !WaitFor([form] { return form->Table()->TableTime != 0; }, WaitMs))
        return nullptr;
    form->ShowFrame();
    return form->Frame();
}

TAlbumRegistration NoRowsRow({"OptionTableNoRows", OpenNoRows});

TAlbumRegistration AllOptionsRow({"OptionTableAll", [](TAlbumContext& c) { return AlbumOpenForm(c, wkActiveOptionTable); }});

// A modal dialog of a command, shown without its own loop.
QDialog* CommandDialog(TAlbumContext& c, const char* command)
{
    QDialog* shown = nullptr;
    auto keep = c.Station->ShowDialogHook;
    c.Station->ShowDialogHook = [&shown](QDialog* dialog) { shown = dialog; };
    if (QAction* action = c.Station->findChild<QAction*>(QString::fromLatin1(command)))
        action->trigger();
    c.Station->ShowDialogHook = keep;
    if (shown)
        shown->show();
    return shown;
}

void HideDialog(TAlbumContext&, QWidget* window)
{
    window->hide();
}

TAlbumRegistration RequestRow({"OptionRequest", [](TAlbumContext& c) -> QWidget* { return CommandDialog(c, "Bysymbol1"); },
                               HideDialog});

// The calendar with the broker's holidays, the first one selected.
THolydaysForm* Calendar(TAlbumContext& c)
{
    auto* calendar = qobject_cast<THolydaysForm*>(CommandDialog(c, "Holydays1"));
    if (!calendar)
        return nullptr;
    calendar->BtnLoad->click();
    if (!WaitFor([calendar] { return calendar->LBHolydays->count() >= 3; }, WaitMs))
        return nullptr;
    calendar->LBHolydays->setCurrentRow(1);
    return calendar;
}

TAlbumRegistration CalendarRow({"HolidayCalendar", [](TAlbumContext& c) -> QWidget* { return Calendar(c); }, HideDialog});

TAlbumRegistration EditorRow({"HolidayEditor",
                              [](TAlbumContext& c) -> QWidget* {
                                  THolydaysForm* calendar = Calendar(c);
                                  if (!calendar)
                                      return nullptr;
                                  calendar->hide();
                                  calendar->ShowDialog = [](QDialog* dialog) { dialog->show(); };
                                  calendar->BtnEditClick();
                                  calendar->ShowDialog = {};
                                  THolydaysEditForm* editor = calendar->Editor();
                                  if (editor->topLevelWidget()->isHidden())
                                      return nullptr;
                                  editor->CheckTreeView->expandAll();
                                  return editor;
                              },
                              HideDialog});

} // namespace
