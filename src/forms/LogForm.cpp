#include "forms/LogForm.h"

#include <QKeyEvent>
#include <QScrollBar>

TLogView::TLogView(QWidget* focusTarget, QWidget* parent) : QTextEdit(parent), FFocusTarget(focusTarget)
{
    setReadOnly(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void TLogView::ScrollToEnd()
{
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void TLogView::keyPressEvent(QKeyEvent* event)
{
    event->accept();
}

void TLogView::mousePressEvent(QMouseEvent* event)
{
    QTextEdit::mousePressEvent(event);
    if (FFocusTarget)
        FFocusTarget->setFocus();
}
