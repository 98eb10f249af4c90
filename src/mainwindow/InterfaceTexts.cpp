// The interface texts of the main window: every named command, submenu, toolbar and toggle takes the
// text of its slot once at start-up (the language cannot change while the program runs).
#include "mainwindow/MainMenus.h"
#include "mainwindow/QuoteStation.h"

#include "forms/DialogLocale.h"
#include "platform/Codepage.h"
#include "texts/LanManager.h"
#include "texts/QtTexts.h"

#include <QAction>
#include <QMultiHash>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

std::vector<TTextBinding> MainTextBindings()
{
    std::vector<TTextBinding> rows;
    for (const TCommandRow& row : MainCommandRows()) {
        // A toolbar button without a picture shows its hint as its caption.
        const short caption = (row.Flags & cfToolOnly) ? row.HintSlot : row.CaptionSlot;
        if (caption >= 0 || row.HintSlot >= 0)
            rows.push_back({row.Name, caption, row.HintSlot});
    }
    for (const TSubmenuRow& row : MainSubmenuRows())
        rows.push_back({row.Name, row.Slot, -1});
    static const TTextBinding fixed[] = {
        {"TBToolbar1", 768, -1},
        {"TBToolbar2", 769, -1}, {"TBVisibilityToggleItem3", 769, -1}, {"TBVisibilityToggleItem13", 769, -1},
        {"TBToolbar3", 770, -1}, {"TBVisibilityToggleItem2", 770, -1}, {"TBVisibilityToggleItem12", 770, -1},
        {"TBToolbar4", 771, -1}, {"TBVisibilityToggleItem1", 771, -1}, {"TBVisibilityToggleItem11", 771, -1},
        {"TBToolbar5", 772, -1}, {"TBVisibilityToggleItem4", 772, -1}, {"TBVisibilityToggleItem10", 772, -1},
        {"TBToolbar6", 773, -1}, {"TBVisibilityToggleItem5", 773, -1}, {"TBVisibilityToggleItem9", 773, -1},
        {"TBToolbar7", 774, -1}, {"TBVisibilityToggleItem6", 774, -1}, {"TBVisibilityToggleItem8", 774, -1},
        {"N1Minute2", 520, -1}, {"N5Minutes2", 521, -1}, {"N15Minutes2", 522, -1}, {"N30Minutes2", 523, -1},
        {"N1Hour2", 524, -1}, {"N4Hours2", 525, -1}, {"N1Day2", 526, -1}, {"N1Week1", 527, -1}, {"N1Week4", 528, -1},
    };
    rows.insert(rows.end(), std::begin(fixed), std::end(fixed));
    return rows;
}

void TQuoteStation::ApplyInterfaceTexts()
{
    // Qt's own buttons and menus (Yes, No, Cancel, file dialogs, edit menus) speak the interface language.
    if (!UseQtTexts(LanManager ? LanManager->Language : 0))
        AddSysLog(QtToAnsi(Text(977, "Qt's own Russian texts are not installed (package qt6-translations-l10n): "
                                     "they stay English")));
    UseDialogLocale(LanManager ? LanManager->Language : 0);
    // One walk of the window's objects instead of one per binding.
    QMultiHash<QString, QObject*> named;
    for (QObject* object : findChildren<QObject*>())
        if (!object->objectName().isEmpty())
            named.insert(object->objectName(), object);
    for (const TTextBinding& row : MainTextBindings()) {
        const QString name = QString::fromLatin1(row.Name);
        const QString caption = row.CaptionSlot >= 0 ? Text(row.CaptionSlot, "") : QString();
        const QString hint = row.HintSlot >= 0 ? Text(row.HintSlot, "") : QString();
        for (auto it = named.constFind(name); it != named.constEnd() && it.key() == name; ++it) {
            QObject* object = it.value();
            if (auto* action = qobject_cast<QAction*>(object)) {
                if (row.CaptionSlot >= 0)
                    action->setText(caption);
                if (row.HintSlot >= 0)
                    action->setToolTip(hint);
            } else if (auto* menu = qobject_cast<QMenu*>(object)) {
                if (row.CaptionSlot >= 0)
                    menu->setTitle(caption);
            } else if (auto* widget = qobject_cast<QWidget*>(object)) {
                // Toolbars and the menu bar: their caption.
                if (row.CaptionSlot >= 0)
                    widget->setWindowTitle(caption);
            }
        }
    }
    // Made with the chart analysis toolbar's controls, at its first show, with the language of then.
    if (FMarginLabel)
        FMarginLabel->setText(MarginLabelText());
    ApplyDialogTexts();
}
