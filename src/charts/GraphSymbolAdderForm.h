#pragma once
// TGraphSymbolAdderForm: the small dialog in which the user picks a market and a symbol (and, for a copy,
// a period) to add a symbol to a chart, replace its symbol, or copy the chart into a new window. One
// lives for the whole run; the chart window fills in the mode, its symbols and its handlers before
// showing it.
#include "connection/IPString.h"
#include "platform/Types.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class TChartHost;
class TQuoteManager;
class TSlimForm;

class TGraphSymbolAdderForm : public QDialog
{
public:
    struct TChartID
    {
        int Market = 0;
        AnsiString Symbol;
    };
    enum : unsigned char { mdAdd = 0, mdReplace = 1, mdCopy = 2 };

    explicit TGraphSymbolAdderForm(QWidget* parent = nullptr);

    TQuoteManager* QuoteManager = nullptr;
    // The chart services of the markets and the opening of a copied chart.
    TChartHost* Host = nullptr;
    TChartID ChartIds[20];
    int LastIndex = -1;
    unsigned char Mode = mdAdd;
    TIPString Template;
    // The chart a copy is made of: its market, symbol and period are chosen as the dialog shows, so that
    // the user changes only what the copy should differ in.
    TChartID Source;
    int SourcePeriod = -1;
    std::function<void(int market, const AnsiString& symbol)> OnAddSymbol;
    std::function<void(int market, const AnsiString& symbol)> OnReplaceSymbol;
    // Shows a message to the user; unset, a message box.
    std::function<void(const QString& text, const QString& caption, int icon)> Message;

    void FormShow();
    void FillLists();
    void CBQuoteTypeChange();
    // The session's symbol tables were replaced while the dialog is open: the symbols are the new tables',
    // and the chosen one stays chosen while they have it.
    void SymbolTablesReplaced();
    bool Validate() const;
    void BtnOkClick();
    void BtnCancelClick();
    void AddSymbol(int market, const AnsiString& symbol);
    void ReplaceSymbol(int market, const AnsiString& symbol);
    void CopyChart(int market, const AnsiString& symbol, int period);

    TSlimForm* Slim;
    QLabel* Label1;
    QComboBox* CBQuoteType;
    QLabel* Label2;
    QComboBox* CBSymb;
    QLabel* Label3;
    QComboBox* CBInterv;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Tell(const QString& text, const QString& caption, int icon);
};
