#pragma once
// TEditIndicatorForm: the modal dialog that sets an indicator's parameters, for a new indicator before it
// is placed or for one on the chart. One row of controls per parameter of the indicator's definition,
// filled from the defaults or from the chart, written back to the chart and the chart's indicator records.
#include "charts/indicators/IndicatorManager.h"

#include <QDialog>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TSlimForm;

class TEditIndicatorForm : public QDialog
{
public:
    explicit TEditIndicatorForm(QWidget* parent = nullptr);

    // Bound by the caller before each opening.
    TIndicatorManager* Manager = nullptr;
    // The interface texts (number, English text); unset, the program's text table.
    std::function<QString(int, const QString&)> Text;
    // The colour dialog: the colour chosen, or none when the user cancels. Unset, the system's.
    std::function<bool(int start, int& chosen)> ChooseColor;
    // Opens the help page; unset, the desktop's browser. Only http and https addresses reach it.
    std::function<void(const QString& url)> OpenUrl;
    QString HelpServer = "https://www.broker.example.com";

    void OpenNew(int id, const AnsiString& name);
    void OpenEdit(int id, const AnsiString& name, const AnsiString& key);

    // False when a check keeps the dialog open.
    bool BtnOKClick();
    void BtnCancelClick();
    void BtnHelpClick();
    QString HelpUrl() const;

    TIndicatorInf Inf;
    int IndicatorId = -1;
    AnsiString IndicatorName;
    AnsiString IndicatorKey;
    int HelpIndex = 0;
    bool Editing = false;
    bool Building = false;

    // One row per parameter, in order: its control and, for colour rows, the swatch's colour.
    struct TRow
    {
        const TParam* Param = nullptr;
        QLabel* Label = nullptr;
        QComboBox* List = nullptr;
        QLineEdit* Edit = nullptr;
        QFrame* Swatch = nullptr;
        QPushButton* Button = nullptr;
        QCheckBox* Check = nullptr;
        int Color = 0;
    };
    std::vector<TRow> Rows;

    TSlimForm* Slim;
    QFrame* Panel1;
    QGroupBox* GroupBox1;
    QPushButton* BtnHelp;
    QPushButton* BtnOK;
    QPushButton* BtnCancel;

protected:
    void showEvent(QShowEvent* event) override;
    // The rows go with the closing; the next opening builds those of its indicator.
    void done(int result) override;

private:
    QString T(int n, const char* english) const;
    // A parameter's label in the interface language where the text table has its word.
    QString ParamLabel(const AnsiString& name) const;
    TIndicatorChart* Chart() const { return Manager ? Manager->Chart : nullptr; }
    void BuildRows();
    void FillList(TRow& row);
    void LoadValues();
    void ApplyValues();
    void SetSwatch(TRow& row, int color);
    void PickColor(std::size_t row);
    void DestroyRows();
    void Error(int text, const char* english);

    struct TSaved
    {
        QString Text;
        int Color = 0;
        bool Checked = false;
    };
    std::vector<TSaved> Saved;
};
