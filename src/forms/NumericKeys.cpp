#include "forms/NumericKeys.h"

#include "platform/Helpers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

bool FilterNumericBoxKey(QLineEdit* box, const QKeyEvent* key)
{
    const QString typed = key->text();
    // A control character (Ctrl+A is 0x01) is an edit key, not a character of the number.
    if (typed.isEmpty() || !typed.at(0).isPrint() || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    char c = typed.at(0).unicode() < 128 ? typed.at(0).toLatin1() : 'x';
    if (!FilterNumericKey(c)) {
        QApplication::beep();
        return true;
    }
    if (typed.at(0) != QChar::fromLatin1(c)) {
        box->insert(QString(QChar::fromLatin1(c)));
        return true;
    }
    return false;
}
