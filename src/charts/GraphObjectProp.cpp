/*
 * Edits the look of one chart object in place: the constructor builds the skinned controls and
 * connects each one to a handler that writes straight to Chart and redraws. On show, TakeSnapshot
 * records the look for the object's Kind, Layout picks the visible controls and the dialog height,
 * and the controls are filled while Filling is set so their change signals write nothing back. OK
 * writes the text and can store the look as study defaults for the host to spread; Cancel and
 * Escape both go through reject to RestoreSnapshot. Chart, Store, Key and Kind must be set before
 * the dialog is shown.
 */
#include "charts/GraphObjectProp.h"

#include "charts/ChartControl.h"
#include "charts/ChartDialogs.h"
#include "charts/ChartHost.h"
#include "charts/HorLineForms.h"
#include "charts/StudyDB.h"
#include "forms/SlimForm.h"
#include "platform/Codepage.h"
#include "texts/LanManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

using namespace ChartDialogKit;

namespace {

// The two object kinds that carry text; both get the font button and a font snapshot in place of
// the line style and weight.
constexpr int otText = 504;
constexpr int otTextArea = 510;

} // namespace

TGraphObjectProp::TGraphObjectProp(TChartHost* host, QWidget* parent) : QDialog(parent), Host(host)
{
    setObjectName("GraphObjectProp");
    setModal(true);
    // Slim is kept because Layout reads its frame size and the caption handlers recolour and
    // retitle it.
    Slim = Skin(this, SlotText(548, "Object Properties"));
    QWidget* c = Slim->Client();
    // Font and Duplicate share a place: a dialog shows one of them. The boxes and buttons with a null
    // place stand where Layout puts them for the object's kind.
    MakeControls<QPushButton>({{BtnColor, c, "BtnColor", SlotText(199, "Color"), {16, 6, 80, 22}},
                               {BtnFont, c, "BtnFont", SlotText(200, "Font"), {104, 6, 89, 22}},
                               {BtnDuble, c, "BtnDuble", SlotText(562, "Duplicate"), {104, 6, 110, 22}}});
    // Panel1 with the text field and GroupBox1 with the line parameters sit in the same area;
    // Layout shows exactly one of them.
    Panel1 = new QWidget(c);
    Panel1->setGeometry(11, 34, 222, 117);
    WinObjectText = FieldUnderLabel<QPlainTextEdit>(Panel1, "WinObjectText", SlotText(556, "Text"), 0, 0, 222, 60);
    WinObjectText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    GroupBox1 = Captioned<QGroupBox>(c, "GroupBox1", SlotText(557, "Line's parameters"), {});
    CBObjectStyle = AddLineStyleBox(GroupBox1, 10, 18, 110);
    UDObjectWeight = AddLineWeightBox(GroupBox1, 132, 18, 80);
    GroupBox2 = Captioned<QGroupBox>(GroupBox1, "GroupBox2", SlotText(558, "Extend line"), {8, 64, 213, 45});
    MakeControls<QCheckBox>({{ChBBackward, GroupBox2, "ChBBackward", SlotText(561, "Backward"), {8, 18, 98, 22}},
                             {ChBForward, GroupBox2, "ChBForward", SlotText(560, "Forward"), {108, 18, 100, 22}},
                             {ChBDefault, c, "ChBDefault", SlotText(217, "As Default"), {}}});
    MakeControls<QPushButton>({{BtnOK, c, "BtnOK", "ok", {}},
                               {BtnCancel, c, "BtnCancel", SlotText(209, "cancel"), {}}});
    BtnOK->setDefault(true);

    connect(BtnColor, &QPushButton::clicked, this, [this] { BtnColorClick(); });
    connect(BtnFont, &QPushButton::clicked, this, [this] { BtnFontClick(); });
    connect(BtnDuble, &QPushButton::clicked, this, [this] { BtnDubleClick(); });
    connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
    // The style box goes to the same handler as the two extension boxes, because that handler
    // rebuilds the whole style value from all three.
    connect(CBObjectStyle, &QComboBox::currentIndexChanged, this, [this] { ChBForwardClick(); });
    connect(ChBForward, &QCheckBox::toggled, this, [this] { ChBForwardClick(); });
    connect(ChBBackward, &QCheckBox::toggled, this, [this] { ChBForwardClick(); });
    // Filling is true while showEvent sets the spin box, so filling it neither writes the same
    // weight back nor redraws.
    connect(UDObjectWeight, &QSpinBox::valueChanged, this, [this](int value) {
        if (Filling || !Chart)
            return;
        Chart->SetObjectWeight(Kind, Key, value);
        Chart->Update();
    });
    resize(254, 235);
}

// Only text kinds and line studies are recorded; for any other kind the saved values stay as they
// were. showEvent reads SavedStyle to fill the style boxes, so this must run before them.
void TGraphObjectProp::TakeSnapshot()
{
    if (Kind == otText || Kind == otTextArea) {
        SavedFontName = Chart->TextAreaFontName;
        SavedFontSize = Chart->TextAreaFontSize;
        SavedColor = Chart->ObjectColor(Kind, Key);
    } else if (Kind == otLineStudy) {
        SavedStyle = Chart->ObjectStyle(Kind, Key);
        SavedWeight = Chart->ObjectWeight(Kind, Key);
        SavedColor = Chart->ObjectColor(Kind, Key);
    }
}

// For kinds outside both branches nothing is written, yet the control is still redrawn.
void TGraphObjectProp::RestoreSnapshot()
{
    if (Kind == otText || Kind == otTextArea) {
        Chart->TextAreaFontName = SavedFontName;
        Chart->TextAreaFontSize = SavedFontSize;
        Chart->SetObjectColor(Kind, Key, SavedColor);
    } else if (Kind == otLineStudy) {
        Chart->SetObjectStyle(Kind, Key, SavedStyle);
        Chart->SetObjectWeight(Kind, Key, SavedWeight);
        Chart->SetObjectColor(Kind, Key, SavedColor);
    }
    Chart->Update();
}

void TGraphObjectProp::Layout()
{
    // A trend line has the extension boxes and the duplicate button; other lines only style and weight.
    int group = 72;
    GroupBox1->hide();
    BtnFont->hide();
    BtnColor->show();
    ChBDefault->show();
    BtnDuble->hide();
    GroupBox2->hide();
    if (Kind == otText || Kind == otTextArea) {
        BtnFont->show();
        ChBDefault->hide();
    } else if (Kind == otLineStudy) {
        GroupBox1->show();
        // With no Store, or a Key the store does not find, a line study shows style and weight
        // only, like a non-trend line.
        if (Store && Store->Find(Key) && Store->GetStudyType(Key) == stTrendLine) {
            group = 119;
            BtnDuble->show();
            GroupBox2->show();
        }
    } else {
        // Other kinds keep only the text field, As Default and OK/Cancel, since GroupBox1 stays
        // hidden.
        BtnColor->hide();
    }
    // Everything below the group box is placed from group: a trend line gives group 119, a box 115
    // high, below 150 and buttons at y 182; other lines give 72, 68, 103 and 135.
    GroupBox1->setGeometry(8, 31, 229, group - 4);
    // The text panel is visible for every kind except a line study.
    Panel1->setVisible(GroupBox1->isHidden());
    const int below = 31 + group;
    ChBDefault->setGeometry(12, below + 4, 220, 22);
    BtnOK->setGeometry(89, below + 32, 75, 24);
    BtnCancel->setGeometry(167, below + 32, 75, 24);
    // As tall as its controls and the skin around them: no empty band under the buttons.
    setFixedSize(254, below + 32 + 24 + 8 + Slim->FrameSize().height());
}

void TGraphObjectProp::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Slim->SetCaption(windowTitle());
    if (!Chart)
        return;
    // The snapshot comes first, both because Cancel restores it and because the style boxes below
    // are filled from SavedStyle.
    TakeSnapshot();
    Filling = true;
    // As Default starts unchecked on every show, so defaults are saved only when asked for in this
    // showing.
    ChBDefault->setChecked(false);
    Layout();
    UDObjectWeight->setValue(Chart->ObjectWeight(Kind, Key));
    // The low four bits select the style item and are clamped to the six items: 0x12 gives item 2,
    // and a low nibble of 9 gives item 5.
    CBObjectStyle->setCurrentIndex(std::clamp(SavedStyle & 0x0F, 0, 5));
    WinObjectText->setPlainText(AnsiToQt(Chart->ObjectText(Kind, Key)));
    ChBForward->setChecked(SavedStyle & StyleExtendForward);
    ChBBackward->setChecked(SavedStyle & StyleExtendBackward);
    Filling = false;
}

void TGraphObjectProp::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // The caption colour follows activation, switching between two fixed colours as the dialog
    // gains or loses focus.
    if (event->type() == QEvent::ActivationChange)
        Slim->SetCaptionColor(isActiveWindow() ? 0x800000 : 0x80000001);
}

void TGraphObjectProp::ChBForwardClick()
{
    if (Filling || !Chart)
        return;
    // max(0, …) turns the -1 of an empty selection into the first style; with item 2 and Forward
    // checked the result is 2 | StyleExtendForward.
    int style = std::max(0, CBObjectStyle->currentIndex());
    if (ChBForward->isChecked())
        style |= StyleExtendForward;
    if (ChBBackward->isChecked())
        style |= StyleExtendBackward;
    Chart->SetObjectStyle(Kind, Key, style);
    Chart->Update();
}

void TGraphObjectProp::BtnColorClick()
{
    if (!Chart)
        return;
    TColor chosen = 0;
    // PickColor uses the ChooseColor hook when it is set; when the user cancels, the colour stays
    // unchanged but the control is still redrawn.
    if (PickColor(ChooseColor, this, Chart->ObjectColor(Kind, Key), chosen))
        Chart->SetObjectColor(Kind, Key, chosen);
    Chart->Update();
}

void TGraphObjectProp::BtnFontClick()
{
    if (!Chart)
        return;
    // The text-area font belongs to the whole control, not to the one object.
    const QString name = AnsiToQt(Chart->TextAreaFontName);
    QString chosenName = name;
    // Sizes are in tenths of a point. The system dialog works in whole points, so 95 becomes 9 pt
    // and comes back as 90; anything below 10 opens as 1 pt.
    int chosenTenths = Chart->TextAreaFontSize;
    bool ok = false;
    if (ChooseFont) {
        ok = ChooseFont(name, Chart->TextAreaFontSize, chosenName, chosenTenths);
    } else {
        QFont start(name);
        start.setPointSize(std::max(1, Chart->TextAreaFontSize / 10));
        const QFont f = QFontDialog::getFont(&ok, start, this);
        chosenName = f.family();
        chosenTenths = f.pointSize() * 10;
    }
    if (!ok)
        return;
    Chart->TextAreaFontName = QtToAnsi(chosenName);
    Chart->TextAreaFontSize = chosenTenths;
    // The font is shared by every text object, so the whole control is marked before the redraw.
    Chart->MarkAll();
    Chart->Update();
}

void TGraphObjectProp::BtnDubleClick()
{
    // Duplication goes through the store only: the dialog stays open and nothing on Chart is
    // redrawn here.
    if (Store)
        Store->DuplicateTrendLine(Key);
}

void TGraphObjectProp::BtnOKClick()
{
    if (Chart) {
        // The text is written only on OK, while colour, style and weight were applied live; Cancel
        // therefore has no text to restore.
        Chart->SetObjectText(Kind, Key, QtToAnsi(WinObjectText->toPlainText()));
        Chart->Update();
        if (ChBDefault->isChecked() && Store) {
            // The defaults are read back from the object, so they include every live change made
            // while the dialog was open.
            Store->SetStudyDefaults(Chart->ObjectColor(Kind, Key), Chart->ObjectStyle(Kind, Key),
                                    Chart->ObjectWeight(Kind, Key));
            if (Host)
                Host->ApplyStudyDefaultsToCharts();
        }
    }
    accept();
}

void TGraphObjectProp::BtnCancelClick()
{
    if (Chart)
        RestoreSnapshot();
    // QDialog::reject is called directly because the reject override calls back into this method
    // and would recurse.
    QDialog::reject();
}

void TGraphObjectProp::reject()
{
    // Escape and the Cancel button both end here, so either one restores the snapshot.
    BtnCancelClick();
}
