#include "forms/LogForm.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

void AppendTextLine(QTextEdit* view, const QString& line, const QTextBlockFormat& format)
{
    QTextCursor cursor(view->document());
    cursor.movePosition(QTextCursor::End);
    // One edit: the line is laid out once, in its own format.
    cursor.beginEditBlock();
    if (!view->document()->isEmpty())
        cursor.insertBlock(format, QTextCharFormat());
    else
        cursor.setBlockFormat(format);
    cursor.insertText(line, QTextCharFormat());
    cursor.endEditBlock();
}

TLogView::TLogView(QWidget* focusTarget, QWidget* parent) : QTextEdit(parent), FFocusTarget(focusTarget)
{
    setReadOnly(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The band above the lines wears the text's ground.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

void TLogView::FitWholeLines()
{
    // A log line is one line of the view's font; a line that wraps takes whole lines of it too.
    const QTextBlock first = document()->firstBlock();
    const QTextLayout* layout = first.isValid() ? first.layout() : nullptr;
    const qreal line = layout && layout->lineCount() > 0 ? layout->lineAt(0).height() : QFontMetricsF(font()).height();
    if (line <= 0)
        return;
    // At the newest line the view shows the text's bottom margin: the rest holds whole lines when the
    // area's height, less the top margin, is a multiple of a line.
    const qreal inner = height() - 2 * frameWidth() - horizontalScrollBar()->sizeHint().height() * horizontalScrollBar()->isVisible();
    const int band = int(std::ceil(std::fmod(inner - document()->documentMargin(), line) - 0.01));
    if (viewportMargins().top() != band)
        setViewportMargins(0, std::max(0, band), 0, 0);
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
    FitWholeLines();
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
