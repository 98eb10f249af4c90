#pragma once
// TIndicatorForm: the indicator list window of a chart (the 61 available indicators beside the chart's
// own, with add, edit and delete), and TIndColorSettingForm: the colour of one series, live, with a way
// back.
#include "charts/indicators/EditIndicatorForm.h"

#include <QDialog>
#include <QPointer>
#include <functional>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class TSlimForm;

class TIndicatorForm : public QDialog
{
public:
    TIndicatorForm(TEditIndicatorForm* editor, QWidget* parent = nullptr);

    // Binds the window to a chart: its manager and its removal; the list shows that chart's indicators.
    void Bind(TIndicatorManager* manager, std::function<void(const AnsiString& key)> remove);
    void Unbind();
    // The manager the window is bound to; null when none.
    TIndicatorManager* BoundManager() const { return Manager; }
    // Shows the editor modally; unset, exec().
    std::function<void(TEditIndicatorForm&)> ShowEditor;

    void FormShow();
    void BtnAddClick();
    void BtnEditClick();
    void BtnDelClick();
    void BtnCloseClick();
    // The chart's indicators listed again, none of them highlighted.
    void RefreshSelected();
    // The row of the highlighted indicator; -1 when none is.
    int SelectedRow() const;

    TSlimForm* Slim;
    QLabel* Label1;
    QLabel* Label2;
    QListWidget* LBAvailableIndicators;
    QListWidget* LBSelectedIndicators;
    QPushButton* BtnAdd;
    QPushButton* BtnDel;
    QPushButton* BtnNew;
    QPushButton* BtnEdit;
    QPushButton* BtnDelete;
    QPushButton* BtnClose;
    QComboBox* CBIndicatorIndex;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void RunEditor();
    TEditIndicatorForm* Editor;
    // The manager is reached only while the chart that bound it is bound; records are read by position
    // from the manager at each use, never kept.
    TIndicatorManager* Manager = nullptr;
    std::function<void(const AnsiString&)> Remove;
};

class TIndColorSettingForm : public QDialog
{
public:
    explicit TIndColorSettingForm(QWidget* parent = nullptr);

    // The chart and the series to colour; the series' colour now is the one Cancel goes back to.
    void Open(TIndicatorChart* chart, const AnsiString& series);
    std::function<bool(int start, int& chosen)> ChooseColor;

    void Button1Click();
    void BtnOKClick();
    void BtnCanelClick();

    TSlimForm* Slim;
    QGroupBox* GroupBox1;
    QFrame* Panel1;
    QPushButton* Button1;
    QPushButton* BtnOK;
    QPushButton* BtnCanel;

    TIndicatorChart* Chart = nullptr;
    AnsiString Series;
    int OldColor = 0;
    int Color = 0;

private:
    void Paint();
};

// The program's one parameter editor, indicator list and colour dialog, children of the main window. A
// chart window binds them to itself each time it opens one.
struct TIndicatorDialogs
{
    explicit TIndicatorDialogs(QWidget* parent);
    // Shows a dialog modally; unset, exec().
    std::function<void(QDialog&)> Run;
    void Exec(QDialog& dialog);

    QPointer<TEditIndicatorForm> Editor;
    QPointer<TIndicatorForm> List;
    QPointer<TIndColorSettingForm> Color;
};
