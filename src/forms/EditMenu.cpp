/*
 * Builds a text box's edit menu and refreshes it before it shows. AddEditActions adds five actions
 * wired to the edit's own slots, each tagged with an object name; UpdateEditActions finds them
 * again by those names alone, so the two must keep the same names.
 */
#include "forms/EditMenu.h"

#include "texts/LanManager.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// One template serves both edit kinds, since QTextEdit and QPlainTextEdit share these slot names.
template <class TEdit>
void AddActions(QMenu* menu, TEdit* edit)
{
    menu->addAction(SlotText(92, "Cut"), edit, &TEdit::cut)->setObjectName(QStringLiteral("EditWinCut"));
    menu->addAction(SlotText(93, "Copy"), edit, &TEdit::copy)->setObjectName(QStringLiteral("EditWinCopy"));
    menu->addAction(SlotText(94, "Paste"), edit, &TEdit::paste)->setObjectName(QStringLiteral("EditWinPaste"));
    menu->addSeparator();
    menu->addAction(SlotText(95, "Clear"), edit, &TEdit::clear)->setObjectName(QStringLiteral("EditWinClear"));
    menu->addAction(SlotText(96, "Select All"), edit, &TEdit::selectAll)->setObjectName(QStringLiteral("EditWinSelAll"));
}

} // namespace

void AddEditActions(QMenu* menu, QTextEdit* edit)
{
    AddActions(menu, edit);
}

void AddEditActions(QMenu* menu, QPlainTextEdit* edit)
{
    AddActions(menu, edit);
}

void UpdateEditActions(QMenu* menu, QWidget* edit)
{
    // An edit of neither kind leaves both flags false: Cut, Copy, Clear and Select All go off, and
    // only Paste can stay on.
    bool hasText = false, selected = false;
    if (auto* rich = qobject_cast<QTextEdit*>(edit)) {
        hasText = !rich->document()->isEmpty();
        selected = rich->textCursor().hasSelection();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(edit)) {
        hasText = !plain->document()->isEmpty();
        selected = plain->textCursor().hasSelection();
    }
    // With no clipboard data, Paste is disabled.
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    for (QAction* a : menu->actions()) {
        const QString name = a->objectName();
        // Actions with other names, the separator too, keep their state.
        if (name == QLatin1String("EditWinCut") || name == QLatin1String("EditWinCopy"))
            a->setEnabled(hasText && selected);
        else if (name == QLatin1String("EditWinClear") || name == QLatin1String("EditWinSelAll"))
            a->setEnabled(hasText);
        else if (name == QLatin1String("EditWinPaste"))
            a->setEnabled(clip && clip->hasText() && edit->isEnabled());
    }
}
