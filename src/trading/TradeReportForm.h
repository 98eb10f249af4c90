#pragma once
// TTradeReportForm: the trade report window (kind 28). The user picks a period (or two days), Load asks
// the server for the report (message 52), and every reply (50 or 52) is rendered as a page, written to
// "Report.html" in the home folder and shown in the window's web view; Save writes a copy elsewhere.
#include "forms/ChildForm.h"
#include "forms/FormSeams.h"
#include "platform/Types.h"

#include <functional>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class TLanManager;
class TOrdManager;
class TTradeManager;
class TTradingHost;
class TWebView;

class TTradeReportForm : public TChildForm, public TTradeReportFormSeam
{
    Q_OBJECT

public:
    TTradeReportForm(unsigned char kind, TLanManager* lang, TTradeManager* trades, TOrdManager* orders,
                     TTradingHost* host, QWidget* parent = nullptr);

    void BuildReport(unsigned char code, TIPString msg) override;
    void CBPeriodChange();
    void BtnLoadClick();
    void BtnSaveClick();
    // Another account logged in: the last account's report is no longer shown or offered for saving.
    void ForgetAccount();
    // The file name a save goes to: ".html" is added unless the name holds it already.
    static QString ReportFileName(const QString& chosen);

    // Asks for the file to save to (preset given); empty when cancelled. Tests answer it.
    std::function<QString(const QString& preset)> AskSaveName;

    AnsiString ReportHtml;
    QLabel* StaticText1;
    QComboBox* CBPeriod;
    QLabel* StaticText2;
    QDateEdit* DateTimePicker1;
    QLabel* StaticText3;
    QDateEdit* DateTimePicker2;
    QPushButton* BtnLoad;
    QPushButton* BtnSave;
    TWebView* CppWebBrowser1;

protected:
    void FrameAttached() override;

private:
    AnsiString Slot(int slot) const;
    QString Home(const char* name) const;

    TLanManager* FLang;
    TTradeManager* FTrades;
    TOrdManager* FOrders;
    TTradingHost* FHost;
};
