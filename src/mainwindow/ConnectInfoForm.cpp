#include "mainwindow/ConnectInfoForm.h"

#include "mainwindow/QuoteStation.h"
#include "forms/SlimForm.h"

#include <QLabel>
#include <QPushButton>

TConnectInfoForm* ConnectInfoForm = nullptr;

TConnectInfoForm::TConnectInfoForm(TQuoteStation* station, QWidget* parent) : QDialog(parent), FStation(station)
{
    setObjectName("ConnectInfoForm");
    setWindowTitle("Reconnecting to Server");
    SlimForm = new TSlimForm(this);
    SlimForm->SetCaption("Reconnecting to Server");
    SlimForm->SetMinimize(false);
    SlimForm->SetMaximize(false);
    SlimForm->SetSizable(false);
    SlimForm->SetBorder(false);
    SlimForm->SetSticking(false);
    QWidget* c = SlimForm->Client();
    Label1 = new QLabel("Reconnecting to Server. Wait, please.", c);
    Label1->setGeometry(12, 12, 206, 20);
    Button1 = new QPushButton("Cancel", c);
    Button1->setGeometry(72, 48 - 16, 81, 25);
    resize(230, 88 + 16);
    connect(Button1, &QPushButton::clicked, this, &TConnectInfoForm::Button1Click);
}

void TConnectInfoForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (parentWidget() && parentWidget()->isVisible())
        move(parentWidget()->geometry().center() - rect().center());
    FormShow();
}

void TConnectInfoForm::FormShow()
{
    FStation->ReconnectCancelled = false;
}

void TConnectInfoForm::Button1Click()
{
    FStation->ReconnectCancelled = true;
    FStation->CloseConnection();
    close();
}
