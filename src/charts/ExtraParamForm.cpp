#include "charts/ExtraParamForm.h"

#include "charts/ChartDialogs.h"
#include "forms/SlimForm.h"
#include "platform/Helpers.h"
#include "texts/LanManager.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

using namespace ChartDialogKit;

namespace {

struct TStyleRow
{
    int Slot;
    const char* English;
    int Param1Slot;
    const char* Param1;
    bool Param2;
};
// By mode: the group's caption, the first edit's label and whether the second edit shows.
const TStyleRow StyleRows[5] = {
    {264, "Darvas Boxes", 781, "Box Size", false},
    {225, "Point and Figure", 781, "Box Size", true},
    {228, "Three Line Break", 228, "Three Line Break", false},
    {226, "Renko", 781, "Box Size", false},
    {227, "Kagi", 782, "Reversal Size", false},
};

} // namespace

TExtraParamForm::TExtraParamForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ExtraParamForm"));
    Slim = Skin(this, SlotText(12, "Settings"));
    QWidget* c = Slim->Client();
    GroupBox1 = new QGroupBox(c);
    GroupBox1->setGeometry(8, 4, 250, 150);
    const TFieldColumns columns{10, 110, 124, 116};
    Symbol = LabelledField<QLineEdit>(GroupBox1, columns, 22, Label1, SlotText(69, "Symbol"), "Symbol");
    Symbol->setReadOnly(true);
    Symbol->setEnabled(false);
    CBInterv = LabelledField<QComboBox>(GroupBox1, columns, 52, Label2, SlotText(248, "Period"), "CBInterv");
    CBInterv->addItems({"M1", "M5", "M15", "M30", "H1", "H4", "D1", "W1"});
    // The first value's label follows the price style.
    Param1 = LabelledField<QLineEdit>(GroupBox1, columns, 82, Param1Label, QString(), "Param1");
    Param2 = LabelledField<QLineEdit>(GroupBox1, columns, 112, Param2Label, SlotText(782, "Reversal Size"), "Param2");
    BtnOK = Named(Button(QStringLiteral("OK"), c, 8, 162, 80), "BtnOK");
    BtnApply = Named(Button(SlotText(212, "Apply"), c, 93, 162, 80), "BtnApply");
    BtnExit = Named(Button(SlotText(207, "Exit"), c, 178, 162, 80), "BtnExit");
    Param1->installEventFilter(this);
    Param2->installEventFilter(this);
    connect(CBInterv, &QComboBox::currentIndexChanged, this, [this] { CBIntervChange(); });
    connect(Param1, &QLineEdit::textChanged, this, [this] { Param1Change(); });
    connect(Param2, &QLineEdit::textChanged, this, [this] { Param2Change(); });
    connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
    connect(BtnApply, &QPushButton::clicked, this, [this] { BtnApplyClick(); });
    connect(BtnExit, &QPushButton::clicked, this, [this] { BtnExitClick(); });
    setWindowModality(Qt::ApplicationModal);
    resize(268, 222);
    FitLabels();
}

void TExtraParamForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Slim->SetCaption(windowTitle());
    FormActivate();
}

int TExtraParamForm::SelectedPeriod() const
{
    return std::clamp(CBInterv->currentIndex(), 0, PeriodCount - 1);
}

void TExtraParamForm::FormActivate()
{
    Symbol->setText(SymbolText);
    if (Target)
        std::copy(Target, Target + PeriodCount, Values);
    // A month chart has no row of its own: it edits the week's, never a ninth pair past the row.
    {
        const QSignalBlocker quiet(CBInterv);
        CBInterv->setCurrentIndex(std::min<int>(PeriodIndex, PeriodCount - 1));
    }
    const TStyleRow& row = StyleRows[Mode < 5 ? Mode : 0];
    GroupBox1->setTitle(SlotText(row.Slot, row.English));
    Param1Label->setText(SlotText(row.Param1Slot, row.Param1));
    Param2Label->setVisible(row.Param2);
    Param2->setVisible(row.Param2);
    FitLabels();
    ShowValues();
}

void TExtraParamForm::FitLabels()
{
    // The labels' column is as wide as its widest text ("Размер разворота" is wider than the English), and
    // the fields move right of it; the fields narrow down to a figure's width, and past that the dialog grows.
    constexpr int LabelX = 10, Gap = 4, FieldRight = 240, LeastField = 80;
    int widest = 110;
    for (const QLabel* label : {Label1, Label2, Param1Label, Param2Label})
        widest = std::max(widest, label->fontMetrics().horizontalAdvance(label->text()) + 2 * label->margin() + 2);
    const int fieldX = LabelX + widest + Gap;
    const int fieldWidth = std::max(LeastField, FieldRight - fieldX);
    const int grow = fieldX + fieldWidth - FieldRight;
    for (QLabel* label : {Label1, Label2, Param1Label, Param2Label})
        label->resize(widest, label->height());
    for (QWidget* field : std::initializer_list<QWidget*>{Symbol, CBInterv, Param1, Param2})
        field->setGeometry(fieldX, field->y(), fieldWidth, field->height());
    GroupBox1->resize(250 + grow, GroupBox1->height());
    resize(268 + grow, height());
}

void TExtraParamForm::ShowValues()
{
    const int i = SelectedPeriod();
    // Showing runs the change handlers, which store the shown text back: the same value.
    Param1->setText(QString::number(Values[i].Param1, 'g', 15));
    Param2->setText(QString::number(Values[i].Param2, 'g', 15));
}

void TExtraParamForm::CBIntervChange()
{
    ShowValues();
}

void TExtraParamForm::StoreEdit(QLineEdit* edit, bool first)
{
    try {
        const double v = static_cast<double>(TextToFloat(edit->text().toLatin1()));
        TGraphForm::TStyleParam& pair = Values[SelectedPeriod()];
        (first ? pair.Param1 : pair.Param2) = v;
    } catch (const EConvertError& e) {
        // Not a number (an edit emptied to type anew included): the period keeps its value, and the user
        // is told, without a box that waits and stops the typing.
        ShowMessage(this, NotANumberText(e), windowTitle(), QMessageBox::Critical);
    }
}

void TExtraParamForm::Param1Change()
{
    StoreEdit(Param1, true);
}

void TExtraParamForm::Param2Change()
{
    StoreEdit(Param2, false);
}

bool TExtraParamForm::Param1KeyPress(char& key)
{
    if (key == '.' || key == ',')
        key = DecimalSeparator;
    if (FilterNumericKey(key))
        return true;
    if (Beep)
        Beep();
    else
        QApplication::beep();
    return false;
}

bool TExtraParamForm::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == Param1 || watched == Param2) && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Editing keys (arrows, Delete, shortcuts) carry no printable character.
        if (text.size() != 1 || key->modifiers().testFlag(Qt::ControlModifier) || key->modifiers().testFlag(Qt::AltModifier))
            return QDialog::eventFilter(watched, event);
        const QChar ch = text.at(0);
        char c = ch.unicode() < 128 ? static_cast<char>(ch.unicode()) : 'x';
        if (!Param1KeyPress(c))
            return true;
        if (c != static_cast<char>(ch.unicode())) {
            static_cast<QLineEdit*>(watched)->insert(QString(QChar::fromLatin1(c)));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TExtraParamForm::BtnApplyClick()
{
    if (Target)
        std::copy(Values, Values + PeriodCount, Target);
    if (OnSave)
        OnSave();
    if (OnApply)
        OnApply(Mode);
}

void TExtraParamForm::BtnOKClick()
{
    BtnApplyClick();
    accept();
}

void TExtraParamForm::BtnExitClick()
{
    reject();
}
