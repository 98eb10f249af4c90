#pragma once
// THistoryManagerForm: the history manager window. It shows every subscribed (symbol, period) pair with
// its state, holds the period switches and the bar count, starts the download chain of `HistoryManager`,
// takes the replies addressed to it and keeps the log that the download and the export write. Created once
// by the main window and reused, reachable through the global `HistoryManagerForm`.
#include "forms/FormSeams.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTableWidget;
class THistoryManager;
class THistorySubscriberForm;
class TQuoteManager;

class THistoryManagerForm : public QDialog, public THistorySeam
{
    Q_OBJECT

public:
    THistoryManagerForm(THistoryManager* historyManager, TQuoteManager* quoteManager,
                        THistorySubscriberForm* subscriber, QWidget* parent = nullptr);

    void FormActivate();
    void FormClose();
    void RefreshGrid();
    void ChBM1Click();
    void BtnSubscriberClick();
    void BtnLoadClick(bool reload);
    void OnHistoryData(TIPString& msg) override;
    // A line of the log, which then shows its end.
    void AddLog(const AnsiString& line);
    // Load and Refresh run only online and while no download chain runs.
    void UpdateButtons();
    void SetTexts();

    THistoryManager* HistoryManager;
    TQuoteManager* QuoteManager;
    THistorySubscriberForm* Subscriber;

    QTableWidget* SGSymb;
    QPlainTextEdit* LogWin;
    QSplitter* Splitter;
    QGroupBox* GroupBox1;
    QCheckBox* ChBM1;
    QCheckBox* ChBM5;
    QCheckBox* ChBD1;
    QLabel* Label1;
    QComboBox* CBCandleCount;
    QPushButton* BtnSubscriber;
    QPushButton* BtnLoad;
    QPushButton* BtnReload;
    QPushButton* BtnOK;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void done(int result) override;

private:
    void AddPeriodRows(int periodIndex, int first);
    QString SettingsPath() const;
    int CandleCountValue() const;
    bool FWritingBoxes = false;
    bool FColumnsFitted = false; // sized to their texts once, when the first rows came
};

extern THistoryManagerForm* HistoryManagerForm;
