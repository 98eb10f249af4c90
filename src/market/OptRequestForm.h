#pragma once
// TOptRequestForm: the dialog in which the user picks an option underlying (the futures roots that have
// options), sees its description, the size of its option table and about how long it takes to download,
// and asks for the table. It stays open, so several tables can be asked for in a row.
#include "platform/Types.h"

#include <QDialog>

#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TOptionHost;
class TQuoteManager;

class TOptRequestForm : public QDialog
{
    Q_OBJECT

public:
    // The list holds this many underlyings; the rest are dropped with a log line.
    static constexpr int Capacity = 200;

    struct TListBuf
    {
        AnsiString Contract;    // a futures contract of the underlying: what the request is made with
        AnsiString Root;        // shown in the list
        AnsiString Description; // cut at its first comma
        int OptionCount = 0;
    };

    TOptRequestForm(TQuoteManager* quotes, TOptionHost* host, QWidget* parent = nullptr);

    TQuoteManager* QuoteManager;
    int LastIndex = -1;
    std::vector<TListBuf> List;

    // Texts and the underlyings of this moment; every time the dialog is shown.
    void FormActivate();
    void SetTexts();
    void LoadUnderlyings();
    void FillSymbols();
    void ShowEntry();
    void CBSymbChange();
    void BtnRequestClick();
    void BtnCancelClick();

    QGroupBox* GroupBox1;
    QLabel* Label1;
    QComboBox* CBSymb;
    QLineEdit* Description;
    QLineEdit* TableSize;
    QLineEdit* ApproximatedTime;
    QPushButton* BtnRequest;
    QPushButton* BtnCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString Txt(int slot, const char* english) const;

    TOptionHost* FHost;
    QLabel* FDescriptionLabel;
    QLabel* FTableSizeLabel;
    QLabel* FTimeLabel;
};

// The estimated download time of an option table: 5 seconds and one more per 40 options, as "hh:mm:ss".
QString OptionDownloadTime(int optionCount);
