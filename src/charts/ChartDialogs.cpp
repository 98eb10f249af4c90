/*
 * Builds the chart window's three shared dialogs on a parent that owns them. Helpers place named
 * controls at fixed positions, convert between TColor and QColor, and show messages, colour
 * dialogs and font dialogs without blocking. Each box or dialog shown this way deletes itself on
 * close, and its answer reaches the caller through a callback.
 */
#include "charts/ChartDialogs.h"

#include "charts/ExtraParamForm.h"
#include "charts/GraphSettingForm.h"
#include "charts/GraphSymbolAdderForm.h"
#include "forms/SlimForm.h"
#include "platform/Codepage.h"
#include "platform/Helpers.h"
#include "texts/LanManager.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFontDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>

// The parent owns the forms; the QPointer members turn null if the parent deletes them, and the
// default destructor deletes nothing.
TChartDialogs::TChartDialogs(QWidget* parent)
    : Settings(new TGraphSettingForm(parent)), SymbolAdder(new TGraphSymbolAdderForm(parent)),
      ExtraParam(new TExtraParamForm(parent))
{
}

TChartDialogs::~TChartDialogs() = default;

namespace ChartDialogKit {

// The caption is set on both the skin and the dialog's window title; the skin is created as a
// child of the dialog.
TSlimForm* Skin(QDialog* dialog, const QString& caption)
{
    auto* slim = new TSlimForm(dialog);
    slim->SetMinimize(false);
    slim->SetMaximize(false);
    slim->SetSizable(false);
    slim->SetCaption(caption);
    dialog->setWindowTitle(caption);
    return slim;
}

QPushButton* Button(const QString& text, QWidget* parent, int x, int y, int w, int h)
{
    auto* b = new QPushButton(text, parent);
    b->setGeometry(x, y, w, h);
    return b;
}

QCheckBox* Check(QWidget* parent, const char* name, int slot, const char* english, int x, int y, int w)
{
    return Captioned<QCheckBox>(parent, name, SlotText(slot, english), QRect(x, y, w, 20));
}

QPushButton* ColorButton(QWidget* parent, const char* name, int slot, const char* english, int x, int y, int w)
{
    auto* b = Captioned<QPushButton>(parent, name, SlotText(slot, english), QRect(x, y, w, 24));
    b->setIconSize(QSize(12, 12));
    return b;
}

QSpinBox* UpDown(QWidget* parent, const char* name, int x, int y, int min, int max, int step)
{
    auto* s = Named(new QSpinBox(parent), name);
    s->setGeometry(x, y, 70, 22);
    s->setRange(min, max);
    s->setSingleStep(step);
    return s;
}

QColor ToQColor(TColor c)
{
    // TColor holds red in the low byte, green in the next and blue in the third, so 0x0000FF is
    // pure red; higher bits are ignored.
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

TColor FromQColor(const QColor& c)
{
    // The inverse of ToQColor; alpha is dropped.
    return static_cast<TColor>(c.red()) | static_cast<TColor>(c.green()) << 8 | static_cast<TColor>(c.blue()) << 16;
}

bool PickColor(const TChooseColor& choose, QWidget* parent, TColor start, TColor& chosen)
{
    // chosen starts as start, so a chooser that leaves it alone answers with the same colour.
    // Unlike the Ask functions, the fallback dialog waits for the user, and chosen is overwritten
    // from its result even on cancel.
    chosen = start;
    if (choose)
        return choose(start, chosen);
    const QColor c = QColorDialog::getColor(ToQColor(start), parent);
    chosen = FromQColor(c);
    return c.isValid();
}

QString NotANumberText(const EConvertError& error)
{
    return SlotText(973, "'%1' is not a valid floating point value").arg(AnsiToQt(error.Text()));
}

void ShowMessage(QWidget* parent, const QString& text, const QString& caption, int icon)
{
    auto* box = new QMessageBox(static_cast<QMessageBox::Icon>(icon), caption, text, QMessageBox::Ok, parent);
    // The box deletes itself on close and blocks input to every window while shown, yet show
    // returns at once.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
}

void AskColor(QWidget* parent, TColor start, TColorAnswer done)
{
    auto* dialog = new QColorDialog(ToQColor(start), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog is the connection's context, so the connection ends with the dialog; the colour
    // is read inside the slot, from the dialog that emitted finished.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done](int result) {
        if (done)
            done(result == QDialog::Accepted, FromQColor(dialog->currentColor()));
    });
    dialog->open();
}

void AskFont(QWidget* parent, const QFont& start, TFontAnswer done)
{
    auto* dialog = new QFontDialog(start, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done](int result) {
        if (done)
            done(result == QDialog::Accepted, dialog->currentFont());
    });
    dialog->open();
}

} // namespace ChartDialogKit
