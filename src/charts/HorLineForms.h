#pragma once
// The horizontal-line dialogs of a chart window: THorLineParamForm sets the symbol and price of a new line,
// or price, style, weight, colour and price mark of an existing one (every change shows on the chart at
// once, Cancel puts the line back), and can make the line's look the default for new lines;
// THorlineManagerForm lists the chart's lines and creates, edits and deletes them through it.
#include "charts/StudyDB.h"
#include "platform/Candle.h"

#include <QDialog>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QWidget;
class TChartHost;
class TSlimForm;

// The line dialogs' style box (the six pen styles, in style order) and weight box, each under its label:
// the label at (x, y), the box 18 pixels lower.
QComboBox* AddLineStyleBox(QWidget* parent, int x, int y, int width);
QSpinBox* AddLineWeightBox(QWidget* parent, int x, int y, int width);

using TGetSymbols = std::function<std::vector<TChartInf>()>;

class THorLineParamForm : public QDialog, public TStudyListener
{
public:
    THorLineParamForm(TChartHost* host, QWidget* parent);
    ~THorLineParamForm() override;

    // Binds the dialog to a store and a line of it, or to a new line (null); the caller shows it.
    void Setup(TStudyDB* store, THorline* line);
    // The line's price in the price box again (the user moved it on the chart).
    void ShowLine();

    // False when the dialog stays open (an empty symbol or price, or a price that is no number).
    bool BtnOKClick();
    void BtnCancelClick();
    void BtnColorClick();

    TStudyDB* Store = nullptr;
    THorline* Line = nullptr;
    TGetSymbols OnGetSymbols;
    // The colour dialog: the colour chosen, or false when the user cancels. Unset: the system's.
    std::function<bool(TColor start, TColor& chosen)> ChooseColor;
    TColor DialogColor = 0xFFFF; // the colour dialog's colour, kept for a new line

    double SavedPrice = 0;
    int SavedStyle = 0;
    int SavedWeight = 1;
    TColor SavedColor = 0;
    bool SavedShowPrice = false;

    TSlimForm* Slim;
    QGroupBox* GroupBox1;
    QComboBox* CBSymb;
    QLineEdit* Price;
    QSpinBox* UDObjectWeight;
    QComboBox* CBObjectStyle;
    QPushButton* BtnColor;
    QCheckBox* ChBShowPrice;
    QCheckBox* ChBDefault;
    QPushButton* BtnOK;
    QPushButton* BtnCancel;

    void StudyRemoved(TStudy* study) override;
    void StoreGone() override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void reject() override;

private:
    void Bind(TStudyDB* store);
    bool FFilling = false;
};

class THorlineManagerForm : public QDialog
{
public:
    THorlineManagerForm(TChartHost* host, THorLineParamForm* lineDialog, QWidget* parent);

    void CollectLines();
    // The rows of Lines; the row of the line whose key is chosen is the highlighted one (none without).
    void FillGrid(const AnsiString& chosen = AnsiString());
    void BtnNewClick();
    void BtnEditClick();
    void BtnDeleteClick();

    TGetSymbols OnGetSymbols;
    TStudyDB* Store = nullptr;
    std::vector<THorline*> Lines;
    // Asks before a line is deleted: true for Yes. Unset: a message box.
    std::function<bool()> ConfirmDelete;

    THorLineParamForm* LineDialog;
    TSlimForm* Slim;
    QTableWidget* SGHorlines;
    QPushButton* BtnNew;
    QPushButton* BtnEdit;
    QPushButton* BtnDelete;
    QPushButton* BtnClose;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    THorline* SelectedLine() const;
    void OpenLineDialog(THorline* line);
};

// A price with that many decimals, rounded to ten-thousandths first.
QString HorLinePriceText(double price, int digits);
