#pragma once
// The chart window's program-wide dialogs (the settings dialog, the symbol adder and the price-style
// parameter dialog), made once by the main window and bound to a chart window each time one is shown,
// and the small pieces they share: the caption skin, message boxes and the colour and font dialogs,
// all shown without waiting in a loop of their own.
#include "platform/Color.h"

#include <QLabel>
#include <QPointer>
#include <QRect>
#include <QString>
#include <functional>
#include <initializer_list>

class EConvertError;
class QCheckBox;
class QColor;
class QDialog;
class QFont;
class QPushButton;
class QSpinBox;
class QWidget;
class TSlimForm;
class TExtraParamForm;
class TGraphSettingForm;
class TGraphSymbolAdderForm;

struct TChartDialogs
{
    explicit TChartDialogs(QWidget* parent);
    ~TChartDialogs();

    QPointer<TGraphSettingForm> Settings;
    QPointer<TGraphSymbolAdderForm> SymbolAdder;
    QPointer<TExtraParamForm> ExtraParam;
};

namespace ChartDialogKit {

// The caption skin of a fixed-size dialog with that caption.
TSlimForm* Skin(QDialog* dialog, const QString& caption);
QPushButton* Button(const QString& text, QWidget* parent, int x, int y, int w = 75, int h = 23);

template <class T>
T* Named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Where a dialog's labelled fields stand: each label left of its field, its text two pixels below the
// field's top.
struct TFieldColumns
{
    int LabelX, LabelWidth, FieldX, FieldWidth;
};

// A new field of type T named `name`, 22 pixels high at y, with its label.
template <class T>
T* LabelledField(QWidget* parent, const TFieldColumns& columns, int y, QLabel*& label, const QString& text,
                 const char* name)
{
    label = new QLabel(text, parent);
    label->setGeometry(columns.LabelX, y + 2, columns.LabelWidth, 18);
    auto* field = Named(new T(parent), name);
    field->setGeometry(columns.FieldX, y, columns.FieldWidth, 22);
    return field;
}

// A field of type T named `name` under its label: the label 16 pixels high at y, the field below it.
template <class T>
T* FieldUnderLabel(QWidget* parent, const char* name, const QString& label, int x, int y, int width,
                   int fieldHeight = 22)
{
    (new QLabel(label, parent))->setGeometry(x, y, width, 16);
    auto* field = Named(new T(parent), name);
    field->setGeometry(x, y + 18, width, fieldHeight);
    return field;
}

// A control with a caption of its own (button, check box, group box) named `name`; a null place leaves it
// to the dialog's layout.
template <class T>
T* Captioned(QWidget* parent, const char* name, const QString& text, const QRect& place)
{
    auto* control = Named(new T(text, parent), name);
    if (!place.isNull())
        control->setGeometry(place);
    return control;
}

// One row of a dialog laid out as a table: the member the control goes to, and how it is made.
template <class T>
struct TCaptionedRow
{
    T*& Control;
    QWidget* Parent;
    const char* Name;
    QString Text;
    QRect Place;
};

// The controls of the rows, made in row order (which is their tab order).
template <class T>
void MakeControls(std::initializer_list<TCaptionedRow<T>> rows)
{
    for (const TCaptionedRow<T>& row : rows)
        row.Control = Captioned<T>(row.Parent, row.Name, row.Text, row.Place);
}

// The settings dialogs' check boxes, colour buttons and counters, named `name` with the text of `slot`.
QCheckBox* Check(QWidget* parent, const char* name, int slot, const char* english, int x, int y, int w = 200);
QPushButton* ColorButton(QWidget* parent, const char* name, int slot, const char* english, int x, int y,
                         int w = 130);
QSpinBox* UpDown(QWidget* parent, const char* name, int x, int y, int min, int max, int step);
QColor ToQColor(TColor c);
TColor FromQColor(const QColor& c);

// A number edit's text that is no number, said in the interface language.
QString NotANumberText(const EConvertError& error);

// A message with one OK button; icon is a QMessageBox icon. The box shows over the parent and closes by
// itself; nothing waits for it.
void ShowMessage(QWidget* parent, const QString& text, const QString& caption, int icon);

// A colour chosen from start, through choose where it is set, else through the system's colour dialog;
// false when the user cancels.
using TChooseColor = std::function<bool(TColor start, TColor& chosen)>;
bool PickColor(const TChooseColor& choose, QWidget* parent, TColor start, TColor& chosen);

// The colour dialog opened at start; done runs with true and the chosen colour when the user confirms,
// with false when the dialog is cancelled.
using TColorAnswer = std::function<void(bool confirmed, TColor chosen)>;
void AskColor(QWidget* parent, TColor start, TColorAnswer done);
using TFontAnswer = std::function<void(bool confirmed, const QFont& chosen)>;
void AskFont(QWidget* parent, const QFont& start, TFontAnswer done);

} // namespace ChartDialogKit
