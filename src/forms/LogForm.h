#pragma once
// The base of the log windows: a read-only text view that hands the focus back to its window, so that
// the window's hotkeys keep working while the user reads or selects log lines.
#include <QTextEdit>
#include <QTextFormat>

// Adds one line at the end of a view as text: the server's words never become markup, so nothing in a
// line names a picture, a file or a link that the view would load or follow (QTextEdit::append would
// take a line that looks like HTML as HTML). The line takes the view's own font and colours, and the paragraph
// format given.
void AppendTextLine(QTextEdit* view, const QString& line, const QTextBlockFormat& format = QTextBlockFormat());

class TLogView : public QTextEdit
{
public:
    TLogView(QWidget* focusTarget, QWidget* parent);
    void SetFocusTarget(QWidget* target) { FFocusTarget = target; }
    // Shows the last line.
    void ScrollToEnd();

protected:
    // The log is read-only: every typed character is dropped.
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // A log opens at its newest line, and a resize keeps a view that showed the newest line on it: the
    // lines are laid out only once the view has its size, so a scroll made before that is lost.
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The text area holds whole lines; what is left of the height is a band above it, so that the view
    // at its newest line does not show half a line at its top.
    void FitWholeLines();
    QWidget* FFocusTarget;
};
