#pragma once
// TGraphObjectProp: the properties of one object selected on the chart that is not a horizontal line: a
// line study, a text or another object of the control. Colour, line style with its extension to either
// side, weight and text change on the control at once; a trend line can be duplicated; the look can
// become the default of new line studies on every chart; Cancel puts the look back.
#include "platform/Color.h"
#include "platform/Types.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QWidget;
class TChartHost;
class TChartModel;
class TSlimForm;
class TStudyDB;

class TGraphObjectProp : public QDialog
{
public:
    TGraphObjectProp(TChartHost* host, QWidget* parent);

    // Filled by the chart window before showing.
    TChartModel* Chart = nullptr;
    TStudyDB* Store = nullptr;
    AnsiString Key;
    int Kind = 0;

    void TakeSnapshot();
    void RestoreSnapshot();
    void BtnColorClick();
    void BtnFontClick();
    void BtnDubleClick();
    void BtnOKClick();
    void BtnCancelClick();
    // The style of the style box and the two extension boxes on the object.
    void ChBForwardClick();

    // The colour and font dialogs; unset, the system's. False when the user cancels.
    std::function<bool(TColor start, TColor& chosen)> ChooseColor;
    std::function<bool(const QString& name, int tenths, QString& chosenName, int& chosenTenths)> ChooseFont;

    bool Filling = false;
    TColor SavedColor = 0;
    AnsiString SavedFontName;
    int SavedFontSize = 0;
    int SavedStyle = 0;
    int SavedWeight = 0;

    TSlimForm* Slim;
    QPushButton* BtnColor;
    QPushButton* BtnFont;
    QPushButton* BtnDuble;
    QWidget* Panel1;
    QPlainTextEdit* WinObjectText;
    QCheckBox* ChBDefault;
    QPushButton* BtnOK;
    QPushButton* BtnCancel;
    QGroupBox* GroupBox1;
    QComboBox* CBObjectStyle;
    QSpinBox* UDObjectWeight;
    QGroupBox* GroupBox2;
    QCheckBox* ChBBackward;
    QCheckBox* ChBForward;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void reject() override;

private:
    void Layout();
    TChartHost* Host;
};
