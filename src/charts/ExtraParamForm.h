#pragma once
// TExtraParamForm: the parameters of one price style (Darvas boxes, Point and Figure, Three Line Break,
// Renko, Kagi) for the periods M1 to W1. The chart window hands over its row of eight pairs and two
// handlers: one writes its parameter file, the other puts the style's values on the chart.
#include "charts/GraphForm.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TSlimForm;

class TExtraParamForm : public QDialog
{
public:
    static constexpr int PeriodCount = 8; // M1 .. W1

    explicit TExtraParamForm(QWidget* parent = nullptr);

    unsigned char Mode = 0;        // 0 Darvas, 1 Point and Figure, 2 Three Line Break, 3 Renko, 4 Kagi
    unsigned char PeriodIndex = 0; // the chart's period
    QString SymbolText;
    TGraphForm::TStyleParam* Target = nullptr; // the chart's row: PeriodCount pairs
    TGraphForm::TStyleParam Values[PeriodCount];
    std::function<void()> OnSave;
    std::function<void(int mode)> OnApply;
    // The refusal of a key; unset, the system beep.
    std::function<void()> Beep;

    void FormActivate();
    void ShowValues();
    void CBIntervChange();
    void Param1Change();
    void Param2Change();
    // A key typed into either edit: false when it is refused (and dropped).
    bool Param1KeyPress(char& key);
    void BtnApplyClick();
    void BtnOKClick();
    void BtnExitClick();
    int SelectedPeriod() const;

    TSlimForm* Slim;
    QGroupBox* GroupBox1;
    QLabel* Label1;
    QLineEdit* Symbol;
    QLabel* Label2;
    QComboBox* CBInterv;
    QLabel* Param1Label;
    QLineEdit* Param1;
    QLabel* Param2Label;
    QLineEdit* Param2;
    QPushButton* BtnOK;
    QPushButton* BtnApply;
    QPushButton* BtnExit;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void StoreEdit(QLineEdit* edit, bool first);
    void FitLabels();
    bool FShowing = false;
};
