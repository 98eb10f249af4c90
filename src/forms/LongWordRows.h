#pragma once
// TLongWordRows: the rows of a text view's paragraphs that hold a word of more than TWebView::MaxWordChars
// characters. The text layout finds each row of such a word at the word's boundaries by reading the rest of
// the word again, so that a word of tens of thousands of characters cost seconds for every layout of its
// page. Such a paragraph is marked (a format, never a character of its text): the document lays it out as one
// line, which costs the word once, and its rows are then laid out here row by row, each row that begins inside
// the long word cut at the row's width, every other row wrapped at its words. The other paragraphs of the
// view wrap at their words as always.
#include <QObject>
#include <QTextEdit>

class QMimeData;
class QTextBlock;
class QTextBlockFormat;
class QTextCursor;

class TLongWordRows : public QObject
{
public:
    // The view's rows follow its marked paragraphs from now on (once per view).
    static void Attach(QTextEdit* view);
    // The marks of a paragraph that holds a long word, added to its format.
    static void Mark(QTextBlockFormat& format);
    static bool IsMarked(const QTextBlock& block);
    // The marks of a paragraph of a long word about to come into the view: laid out as one line among ordinary
    // paragraphs; in an empty view or one of long words only, marked but wrapped anywhere with the rest.
    static void MarkNew(QTextEdit* view, QTextBlockFormat& format);
    // Marks every paragraph of the view that holds a long word and unmarks the others. A long word inside a
    // table cell is laid out by the table: the view then wraps anywhere (see TWebView::FitWrap).
    static void MarkBlocks(QTextEdit* view);
    // Lays out the rows of the marked paragraphs the document laid out as one line.
    static void Fit(QTextEdit* view);
    // After the view's text changed: a view of long words only wraps anywhere, one that took an ordinary
    // paragraph besides marks its paragraphs again (see WrapAnywhere).
    static void Settle(QTextEdit* view);
    // Keeps the view's vertical scroll bar shown while it lays paragraphs out as one line among ordinary ones
    // (a scroll bar the view's owner set is left as it is).
    static void HoldScrollBar(QTextEdit* view, bool hold);
    // A copy of the selection in every flavour the view offers (plain text, HTML, markdown, the word processor's
    // document), without the marks: a pasted paragraph wraps as any other. The markdown holds the text's lines
    // unwrapped (the document's own markdown cuts lines at 80 characters, inside a token too).
    static QMimeData* Copy(const QTextCursor& selection);
    // Shows `text` as the whole of the view's text, a paragraph of a long word in its own rows.
    static void SetPlainText(QTextEdit* view, const QString& text);

private:
    explicit TLongWordRows(QTextEdit* view);
    // A view of long words only: the document measures itself again only from an ordinary paragraph, so
    // such a view wraps anywhere until one comes (MarkBlocks then marks its paragraphs again).
    static void WrapAnywhere(QTextEdit* view);
    QTextEdit* FView;
    bool FFitting = false;
};

// A text view of the server's lines (the administrator's conversation, a plain news body): its paragraphs of
// long words take their own rows, and a copy holds the text as it came.
class TServerTextView : public QTextEdit
{
public:
    explicit TServerTextView(QWidget* parent = nullptr);

protected:
    QMimeData* createMimeDataFromSelection() const override;
};
