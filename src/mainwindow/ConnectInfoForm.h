#pragma once
// TConnectInfoForm: the reconnect box shown while the terminal reconnects on its own. Cancel stops the
// reconnecting and closes the connection under way.
#include <QDialog>

class QLabel;
class QPushButton;
class TQuoteStation;
class TSlimForm;

class TConnectInfoForm : public QDialog
{
    Q_OBJECT

public:
    explicit TConnectInfoForm(TQuoteStation* station, QWidget* parent = nullptr);

    TSlimForm* SlimForm;
    QLabel* Label1;
    QPushButton* Button1;

    // Sizes the label from its text and font, and the box around it.
    void LayOut();
    void FormShow();
    void Button1Click();

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TQuoteStation* FStation;
};

extern TConnectInfoForm* ConnectInfoForm;
