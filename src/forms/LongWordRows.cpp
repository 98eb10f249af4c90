#include "forms/LongWordRows.h"

#include "forms/WebView.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextDocumentWriter>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextLayout>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace {

// The format property that tells a paragraph laid out here from one the page keeps on one line itself.
constexpr int LongWordProperty = QTextFormat::UserProperty + 0x4c57;

bool InRootFrame(const QTextDocument* document, const QTextBlock& block)
{
    return document->frameAt(block.position()) == document->rootFrame();
}

// The words of more than MaxWordChars characters of a paragraph's text, as [start, end) ranges.
std::vector<std::pair<int, int>> LongWords(const QString& text)
{
    std::vector<std::pair<int, int>> words;
    int start = -1;
    const int n = static_cast<int>(text.size());
    for (int i = 0; i <= n; ++i) {
        const bool blank = i == n || text.at(i).isSpace();
        if (blank && start >= 0) {
            if (i - start > TWebView::MaxWordChars)
                words.emplace_back(start, i);
            start = -1;
        } else if (!blank && start < 0) {
            start = i;
        }
    }
    return words;
}

// The paragraph's rows: a row that begins with more than MaxWordChars characters of a long word left is cut
// at the row's width, any other row wraps at its words as the document would wrap it (a word too long for its
// row is cut there too), without reading a long word again for each of its rows.
void LayOutRows(QTextDocument* document, const QTextBlock& block)
{
    QTextLayout* layout = block.layout();
    const QTextBlockFormat format = block.blockFormat();
    const QTextFrameFormat root = document->rootFrame()->frameFormat();
    const qreal frame = document->pageSize().width() - root.leftMargin() - root.rightMargin() -
                        2 * (root.border() + root.padding());
    const qreal indent = format.textIndent();
    const qreal width = frame - format.leftMargin() - format.rightMargin() - format.indent() * document->indentWidth();
    // The document placed the paragraph's first row: its left edge holds the margins and the first row's indent.
    const qreal firstLeft = layout->lineAt(0).x();
    const std::vector<std::pair<int, int>> words = LongWords(block.text());

    QTextOption atWords = layout->textOption();
    atWords.setWrapMode(document->defaultTextOption().wrapMode());
    if (atWords.wrapMode() == QTextOption::ManualWrap || atWords.wrapMode() == QTextOption::NoWrap)
        atWords.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTextOption anywhere = atWords;
    anywhere.setWrapMode(QTextOption::WrapAnywhere);

    layout->beginLayout();
    qreal y = 0;
    size_t word = 0;
    for (bool first = true;; first = false) {
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        const int from = line.textStart();
        while (word < words.size() && words[word].second <= from)
            ++word;
        const bool inLongWord = word < words.size() && words[word].first <= from &&
                                words[word].second - from > TWebView::MaxWordChars;
        const qreal rowWidth = std::max<qreal>(1, first ? width - indent : width);
        layout->setTextOption(inLongWord ? anywhere : atWords);
        line.setLineWidth(rowWidth);
        if (line.naturalTextWidth() > rowWidth) {
            // A word too long for the row that is no long word (or the row before a long word's first):
            // the document cuts it at the row's width too.
            layout->setTextOption(anywhere);
            line.setLineWidth(rowWidth);
        }
        line.setPosition(QPointF(first ? firstLeft : firstLeft - indent, y));
        y += format.lineHeight(std::ceil(line.ascent() + line.descent() + line.leading()), 1);
    }
    layout->endLayout();
    // Not the document's one-line mode: these rows are laid out.
    layout->setTextOption(atWords);
}

// Tells the page that `block`, whose rows were laid out here, changed its height, `block` not being the last
// paragraph: the paragraphs after it are moved, none laid out again. A change of contents, however short, lays
// out again the paragraph it touches, here the next: one of a long word would cost its word once more and need
// its rows again, and the next after it, and so on down the page. The change given is one of no characters that
// ends before it begins, between `block` and the next, so that it touches no paragraph; the layout measures the
// page from the last point it noted before `block`.
void MoveAfter(QAbstractTextDocumentLayout* layout, const QTextBlock& block)
{
    struct TChanges : QAbstractTextDocumentLayout
    {
        using QAbstractTextDocumentLayout::documentChanged;
    };
    (layout->*&TChanges::documentChanged)(block.next().position(), 0, -1);
}

// Whether any paragraph format of the document carries the marks: a page of a thousand rows without one is
// not walked for every edit of a flood.
bool MayHoldMarks(const QTextDocument* document)
{
    const QList<QTextFormat> formats = document->allFormats();
    return std::any_of(formats.begin(), formats.end(),
                       [](const QTextFormat& f) { return f.isBlockFormat() && f.boolProperty(LongWordProperty); });
}

bool NeedsRows(const QTextBlock& block)
{
    const QTextLayout* layout = block.layout();
    return TLongWordRows::IsMarked(block) && layout && layout->lineCount() > 0 &&
           layout->textOption().wrapMode() == QTextOption::ManualWrap;
}

// The property that tells a scroll bar shown here from one the view's owner asked for.
const char* const HeldBarProperty = "longWordRowsHeldBar";

} // namespace

void TLongWordRows::HoldScrollBar(QTextEdit* view, bool hold)
{
    const bool held = view->property(HeldBarProperty).toBool();
    if (hold && !held && view->verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded) {
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        view->setProperty(HeldBarProperty, true);
    } else if (!hold && held) {
        view->setProperty(HeldBarProperty, QVariant());
        if (view->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
            view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
}

namespace {

// Markdown of plain text: each line a paragraph, every ASCII punctuation character escaped, so that none reads
// as markup, and the blanks that begin a line written as entities, so that none reads as an indent.
QByteArray PlainMarkdown(const QString& plain)
{
    QString text;
    text.reserve(plain.size() + plain.size() / 8);
    const QStringList lines = plain.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += QStringLiteral("\n\n");
        bool leading = true;
        for (const QChar c : lines[i]) {
            leading = leading && c == QLatin1Char(' ');
            if (leading) {
                text += QStringLiteral("&#32;");
            } else {
                if (c.unicode() < 128 && std::ispunct(c.unicode()))
                    text += QLatin1Char('\\');
                text += c;
            }
        }
    }
    return text.toUtf8();
}

// A copy, each flavour made when a program asks for it.
class TSelectionMimeData : public QMimeData
{
public:
    explicit TSelectionMimeData(QTextDocumentFragment fragment) : FFragment(std::move(fragment)) {}

    QStringList formats() const override
    {
        if (FFragment.isEmpty())
            return {};
        return {QStringLiteral("text/plain"), QStringLiteral("text/html"), QStringLiteral("text/markdown"),
                QStringLiteral("application/vnd.oasis.opendocument.text")};
    }
    bool hasFormat(const QString& format) const override { return formats().contains(format); }

protected:
    QVariant retrieveData(const QString& format, QMetaType) const override
    {
        if (FFragment.isEmpty())
            return {};
        if (format == QLatin1String("text/plain"))
            return FFragment.toPlainText();
        if (format == QLatin1String("text/html"))
            return FFragment.toHtml().toUtf8();
        if (format == QLatin1String("text/markdown"))
            return PlainMarkdown(FFragment.toPlainText());
        if (format == QLatin1String("application/vnd.oasis.opendocument.text")) {
            QBuffer buffer;
            QTextDocumentWriter writer(&buffer, "ODF");
            writer.write(FFragment);
            return buffer.data();
        }
        return {};
    }

private:
    QTextDocumentFragment FFragment;
};

} // namespace

TLongWordRows::TLongWordRows(QTextEdit* view) : QObject(view), FView(view)
{
    setObjectName(QStringLiteral("LongWordRows"));
    // Every layout of the document (a page shown, a row put in, the view resized, a font chosen) may lay a
    // marked paragraph out as one line again.
    connect(view->document()->documentLayout(), &QAbstractTextDocumentLayout::update, this, [this] {
        if (!FFitting)
            Fit(FView);
    });
}

void TLongWordRows::Attach(QTextEdit* view)
{
    if (!view->findChild<TLongWordRows*>(QStringLiteral("LongWordRows"), Qt::FindDirectChildrenOnly))
        new TLongWordRows(view);
}

void TLongWordRows::Mark(QTextBlockFormat& format)
{
    format.setNonBreakableLines(true);
    format.setProperty(LongWordProperty, true);
}

bool TLongWordRows::IsMarked(const QTextBlock& block)
{
    return block.blockFormat().boolProperty(LongWordProperty);
}

void TLongWordRows::MarkBlocks(QTextEdit* view)
{
    Attach(view);
    QTextDocument* document = view->document();
    int nested = 0;
    bool ordinary = false;
    std::vector<bool> longWords;
    longWords.reserve(document->blockCount());
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const int longest = TWebView::LongestWord(block.text());
        const bool root = InRootFrame(document, block);
        if (!root)
            nested = std::max(nested, longest);
        longWords.push_back(root && longest > TWebView::MaxWordChars);
        ordinary = ordinary || !longWords.back();
    }
    // A paragraph laid out as one line shortens the page until its rows are laid out: a scroll bar shown and
    // hidden by turns would change the view's width and lay the page out again each time.
    HoldScrollBar(view, ordinary && std::find(longWords.begin(), longWords.end(), true) != longWords.end());
    // A view of long words only wraps anywhere with its paragraphs marked but laid out by the document: none is
    // laid out as one line only to be laid out again.
    if (!ordinary)
        TWebView::FitWrap(view, TWebView::MaxWordChars + 1);
    QTextCursor edit(document);
    bool editing = false;
    size_t i = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next(), ++i) {
        const bool marked = IsMarked(block), oneLine = block.blockFormat().nonBreakableLines();
        if (marked == longWords[i] && (!marked || oneLine == ordinary))
            continue;
        if (!editing)
            edit.beginEditBlock();
        editing = true;
        QTextBlockFormat format = block.blockFormat();
        format.clearProperty(LongWordProperty);
        format.clearProperty(QTextFormat::BlockNonBreakableLines);
        if (longWords[i]) {
            format.setProperty(LongWordProperty, true);
            if (ordinary)
                format.setNonBreakableLines(true);
        }
        QTextCursor at(block);
        at.setBlockFormat(format);
    }
    // The new wrap is taken after the edit: taken inside it, the layout moved paragraphs it had not laid out yet
    // and left them blank.
    if (editing)
        edit.endEditBlock();
    // Marked while the view still wrapped anywhere: the new wrap lays the marked paragraphs out as one line.
    if (ordinary) {
        TWebView::FitWrap(view, nested);
        Fit(view);
    }
}

void TLongWordRows::MarkNew(QTextEdit* view, QTextBlockFormat& format)
{
    format.setProperty(LongWordProperty, true);
    const QTextDocument* document = view->document();
    bool longOnly = document->isEmpty();
    if (!longOnly && view->wordWrapMode() == QTextOption::WrapAnywhere && MayHoldMarks(document)) {
        longOnly = true;
        for (QTextBlock block = document->begin(); block.isValid() && longOnly; block = block.next())
            longOnly = IsMarked(block) && !block.blockFormat().nonBreakableLines();
    }
    if (longOnly) {
        TWebView::FitWrap(view, TWebView::MaxWordChars + 1);
    } else {
        format.setNonBreakableLines(true);
        // Laid out as one line, then in its rows: the page's height changes by turns (see MarkBlocks).
        HoldScrollBar(view, true);
    }
}

void TLongWordRows::Settle(QTextEdit* view)
{
    if (!MayHoldMarks(view->document())) {
        HoldScrollBar(view, false);
        // A view cleared of its long words that wrapped anywhere for them wraps at words again.
        if (view->wordWrapMode() == QTextOption::WrapAnywhere && view->document()->rootFrame()->childFrames().isEmpty())
            TWebView::FitWrap(view, 0);
        return;
    }
    bool oneLine = false, plain = false, loose = false;
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
        const bool marked = IsMarked(block);
        plain = plain || !marked;
        loose = loose || (marked && !block.blockFormat().nonBreakableLines());
        oneLine = oneLine || (marked && block.blockFormat().nonBreakableLines());
    }
    if (oneLine && !plain)
        WrapAnywhere(view);
    else if (loose && plain)
        MarkBlocks(view);
}

void TLongWordRows::Fit(QTextEdit* view)
{
    QTextDocument* document = view->document();
    TLongWordRows* rows = view->findChild<TLongWordRows*>(QStringLiteral("LongWordRows"), Qt::FindDirectChildrenOnly);
    if (!rows || rows->FFitting || document->pageSize().width() <= 0 || !MayHoldMarks(document))
        return;
    bool any = false, plain = false, loose = false;
    for (QTextBlock block = document->begin(); block.isValid() && !(any && plain && loose); block = block.next()) {
        const bool marked = IsMarked(block);
        any = any || marked;
        plain = plain || !marked;
        loose = loose || (marked && !block.blockFormat().nonBreakableLines());
    }
    if (!any)
        return;
    if (loose && plain) {
        // A view that wrapped anywhere for its paragraphs of long words took an ordinary one: they take their
        // own rows again.
        QTimer::singleShot(0, rows, [view] { Settle(view); });
        return;
    }
    rows->FFitting = true;
    // The rows of every paragraph the document laid out as one line; the page then moves what follows the first
    // of them in one pass, laying out none again. A page that took a scroll bar for its new height was laid out
    // again at its new width: its paragraphs of long words take their rows in another round.
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    bool laid = false;
    for (int round = 0; round <= document->blockCount(); ++round) {
        layout->documentSize();
        QTextBlock first;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            if (!NeedsRows(block))
                continue;
            LayOutRows(document, block);
            if (!first.isValid())
                first = block;
        }
        if (!first.isValid())
            break;
        laid = true;
        if (first.next().isValid()) {
            MoveAfter(layout, first);
            continue;
        }
        // The last paragraph: an ordinary paragraph before it, laid out again, moves it and measures the page.
        QTextBlock before = first.previous();
        while (before.isValid() && IsMarked(before))
            before = before.previous();
        if (!before.isValid())
            break;
        document->markContentsDirty(before.position() + before.length() - 1, 0);
    }
    rows->FFitting = false;
    // Every paragraph holds a long word: the view wraps anywhere, as a page of such words needs.
    if (laid && !plain)
        QTimer::singleShot(0, rows, [view] { Settle(view); });
}

void TLongWordRows::WrapAnywhere(QTextEdit* view)
{
    QTextDocument* document = view->document();
    HoldScrollBar(view, false);
    TWebView::FitWrap(view, TWebView::MaxWordChars + 1);
    QTextCursor edit(document);
    edit.beginEditBlock();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (!IsMarked(block) || !block.blockFormat().nonBreakableLines())
            continue;
        QTextBlockFormat format = block.blockFormat();
        format.clearProperty(QTextFormat::BlockNonBreakableLines);
        QTextCursor(block).setBlockFormat(format);
    }
    edit.endEditBlock();
}

QMimeData* TLongWordRows::Copy(const QTextCursor& selection)
{
    QTextDocumentFragment fragment = selection.selection();
    bool marked = false;
    if (const QTextDocument* document = selection.document()) {
        const QTextBlock last = document->findBlock(selection.selectionEnd());
        for (QTextBlock block = document->findBlock(selection.selectionStart()); block.isValid() && !marked;
             block = block.next()) {
            marked = IsMarked(block);
            if (block == last)
                break;
        }
    }
    if (marked) {
        QTextDocument plain;
        QTextCursor(&plain).insertFragment(fragment);
        QTextCursor edit(&plain);
        edit.beginEditBlock();
        for (QTextBlock block = plain.begin(); block.isValid(); block = block.next()) {
            if (!IsMarked(block))
                continue;
            QTextBlockFormat format = block.blockFormat();
            format.clearProperty(LongWordProperty);
            format.clearProperty(QTextFormat::BlockNonBreakableLines);
            QTextCursor(block).setBlockFormat(format);
        }
        edit.endEditBlock();
        fragment = QTextDocumentFragment(&plain);
    }
    return new TSelectionMimeData(fragment);
}

void TLongWordRows::SetPlainText(QTextEdit* view, const QString& text)
{
    Attach(view);
    // Taken wrapping anywhere: no layout reads a long word row by row before its paragraph is marked.
    const int longest = TWebView::LongestWord(text);
    if (longest > TWebView::MaxWordChars)
        TWebView::FitWrap(view, longest);
    view->setPlainText(text);
    if (longest > TWebView::MaxWordChars)
        MarkBlocks(view);
    else {
        HoldScrollBar(view, false);
        TWebView::FitWrap(view, 0);
    }
}

TServerTextView::TServerTextView(QWidget* parent) : QTextEdit(parent)
{
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    TLongWordRows::Attach(this);
}

QMimeData* TServerTextView::createMimeDataFromSelection() const
{
    return TLongWordRows::Copy(textCursor());
}
