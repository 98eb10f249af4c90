#include "forms/LogForm.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

void AppendTextLine(QTextEdit* view, const QString& line)
{
    QTextCursor cursor(view->document());
    cursor.movePosition(QTextCursor::End);
    if (!view->document()->isEmpty())
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    cursor.insertText(line, QTextCharFormat());
}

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

void TLogView::showEvent(QShowEvent* event)
{
    QTextEdit::showEvent(event);
    ScrollToEnd();
}

void TLogView::resizeEvent(QResizeEvent* event)
{
    QScrollBar* bar = verticalScrollBar();
    const bool atEnd = bar->value() >= bar->maximum();
    QTextEdit::resizeEvent(event);
    if (atEnd)
        ScrollToEnd();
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
