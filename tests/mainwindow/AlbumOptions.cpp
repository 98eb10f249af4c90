// The album's rows of the option windows (one underlying's chain and every option), and the option request
// dialog.
#include "mainwindow/Album.h"

#include "forms/WindowKind.h"
#include "mainwindow/DataRouter.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/QuoteStation.h"
#include "market/OptRequestForm.h"
#include "market/OptionForm.h"
#include "market/OptionManager.h"

#include <QAction>
#include <QPushButton>
#include <QTest>

namespace {

constexpr int WaitMs = 15000;

// The chain of ES as the broker sends it, the third row selected.
QWidget* OpenChain(TAlbumContext& c)
{
    c.Station->Data().OpenOptionTable("ES0305", false);
    auto* form = dynamic_cast<TOptionForm*>(c.Station->Forms().FirstForm(wkOptionTable));
    if (!form || !QTest::qWaitFor([form] { return form->Table()->LastIndex >= 0; }, WaitMs))
        return nullptr;
    form->Grid()->SetRow(3);
    form->ShowFrame();
    return form->Frame();
}

TAlbumRegistration ChainRow({"OptionTable", OpenChain});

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

} // namespace
