#include "mainwindow/ConnectInfoForm.h"

#include "forms/DialogPlacement.h"
#include "mainwindow/QuoteStation.h"
#include "connection/Session.h"
#include "forms/SlimForm.h"
#include "texts/LanManager.h"

#include <QApplication>
#include <QLabel>

#include <algorithm>
#include <QPushButton>

TConnectInfoForm* ConnectInfoForm = nullptr;

TConnectInfoForm::TConnectInfoForm(TQuoteStation* station, QWidget* parent) : QDialog(parent), FStation(station)
{
    setObjectName("ConnectInfoForm");
    setWindowTitle(SlotText(930, "Reconnecting to Server"));
    SlimForm = new TSlimForm(this);
    SlimForm->SetCaption(windowTitle());
    SlimForm->SetMinimize(false);
    SlimForm->SetMaximize(false);
    SlimForm->SetSizable(false);
    SlimForm->SetBorder(false);
    SlimForm->SetSticking(false);
    QWidget* c = SlimForm->Client();
    Label1 = new QLabel(SlotText(931, "Reconnecting to Server. Wait, please."), c);
    Button1 = new QPushButton(SlotText(100, "Cancel"), c);
    LayOut();
    connect(Button1, &QPushButton::clicked, this, &TConnectInfoForm::Button1Click);
}

void TConnectInfoForm::LayOut()
{
    // The designed box (230 wide, the label 206 of it) grows with the text as this font measures it, so
    // no font or text is cut.
    const QSize text = Label1->sizeHint();
    const int labelWidth = std::max(206, text.width());
    const int labelHeight = std::max(20, text.height());
    const int width = labelWidth + 2 * 12;
    Label1->setGeometry(12, 12, labelWidth, labelHeight);
    const QSize button = Button1->sizeHint().expandedTo(QSize(81, 25));
    Button1->setGeometry((width - button.width()) / 2, 12 + labelHeight, button.width(), button.height());
    resize(width, 12 + labelHeight + button.height() + 10 + 16 + 16);
}

void TConnectInfoForm::setVisible(bool visible)
{
    // Shown while another box waits for its answer (the exit question, the option request), a plain
    // window would be blocked by it and its Cancel dead: the box then waits on top of that one instead.
    if (visible && !isVisible())
        setWindowModality(QApplication::activeModalWidget() ? Qt::ApplicationModal : Qt::NonModal);
    QDialog::setVisible(visible);
}

void TConnectInfoForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (parentWidget() && parentWidget()->isVisible())
        move(TDialogPlacement::CentredOn(this, parentWidget()));
    // Shown by a timer, not by a click: where no window manager stacks and focuses a new window, the box
    // mapped again stayed where it was closed, under the main window, and without the keyboard.
    activateWindow();
    FormShow();
}

void TConnectInfoForm::FormShow()
{
    FStation->Session().ReconnectCancelled = false;
}

void TConnectInfoForm::Button1Click()
{
    FStation->Session().ReconnectCancelled = true;
    FStation->Session().CloseConnection();
    close();
}
