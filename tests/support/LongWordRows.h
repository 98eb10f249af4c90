#pragma once
// How a view lays out one long word of a server line: the rows it takes, read from the document's own layout.
// A word wraps at the page's width only when every row it fills but its last reaches that width (its next
// character would not fit in the row), and the document holds the word whole and in order: the breaks of its
// rows are the layout's, no characters of the text.
#include "forms/WebView.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

inline ::testing::AssertionResult WrapsAtPageWidthOnly(QTextDocument* document, const QString& word)
{
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        const qsizetype start = text.indexOf(word);
        if (start < 0)
            continue;
        if (text.indexOf(word, start + 1) >= 0)
            return ::testing::AssertionFailure() << "the word is shown twice";
        document->documentLayout()->blockBoundingRect(block); // laid out now, were it not in view yet
        QTextLayout* layout = block.layout();
        if (!layout || layout->lineCount() == 0)
            return ::testing::AssertionFailure() << "the word's paragraph is not laid out";
        const int firstRow = layout->lineForTextPosition(static_cast<int>(start)).lineNumber();
        const int lastRow = layout->lineForTextPosition(static_cast<int>(start + word.size() - 1)).lineNumber();
        if (lastRow <= firstRow)
            return ::testing::AssertionFailure() << "the word stands in one row";
        // The row the page gives a paragraph: its width less the page's and the paragraph's margins (a table
        // cell's row is the cell's).
        const QTextBlockFormat format = block.blockFormat();
        const qreal room = document->textWidth() - 2 * document->documentMargin() - format.leftMargin() -
                           format.rightMargin() - format.textIndent();
        for (int row = firstRow; row < lastRow; ++row) {
            const QTextLine line = layout->lineAt(row);
            if (document->frameAt(block.position()) == document->rootFrame() && line.width() < room - 1)
                return ::testing::AssertionFailure() << "row " << row - firstRow << " is given " << line.width()
                                                     << " px of the page's " << room;
            const int next = line.textStart() + line.textLength();
            if (next >= text.size())
                return ::testing::AssertionFailure() << "row " << row << " ends the paragraph";
            // The font of the character that begins the next row, as the document resolves it.
            QTextCursor cursor(block);
            cursor.setPosition(block.position() + next + 1);
            const QFont font = cursor.charFormat().font().resolve(document->defaultFont());
            // The layout reserves a glyph's overhang past its advance (a negative right bearing) at a row's end.
            const QFontMetricsF metrics(font);
            const qreal overhang = -std::min<qreal>(0, metrics.rightBearing(text.at(next)));
            const qreal lastOverhang = -std::min<qreal>(0, metrics.rightBearing(text.at(next - 1)));
            const qreal advance = metrics.horizontalAdvance(text.at(next));
            if (line.naturalTextWidth() - lastOverhang + advance + overhang <= line.width())
                return ::testing::AssertionFailure()
                       << "row " << row - firstRow << " of the word is " << line.naturalTextWidth() << " px of "
                       << line.width() << " (" << (lastRow - firstRow + 1) << " rows)";
        }
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the word is not shown whole";
}

// Wherever `sentence` stands in the view, every word of it lies in one row of its paragraph (the view wraps at
// the words), and no row of it is wider than the row the view gives it.
inline ::testing::AssertionResult WordsStayWhole(QTextDocument* document, const QString& sentence)
{
    int found = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        // A large document is laid out a part at a time, as it is scrolled into view: this paragraph now.
        if (text.contains(sentence))
            document->documentLayout()->blockBoundingRect(block);
        QTextLayout* layout = block.layout();
        for (qsizetype start = text.indexOf(sentence); start >= 0; start = text.indexOf(sentence, start + 1)) {
            ++found;
            if (!layout || layout->lineCount() == 0)
                return ::testing::AssertionFailure() << "the sentence's paragraph is not laid out";
            const qsizetype end = start + sentence.size();
            for (qsizetype word = start; word < end;) {
                qsizetype next = text.indexOf(QLatin1Char(' '), word);
                if (next < 0 || next > end)
                    next = end;
                if (next > word) {
                    const QTextLine first = layout->lineForTextPosition(static_cast<int>(word));
                    const QTextLine last = layout->lineForTextPosition(static_cast<int>(next - 1));
                    if (first.lineNumber() != last.lineNumber())
                        return ::testing::AssertionFailure()
                               << "\"" << text.mid(word, next - word).toStdString() << "\" is broken: \""
                               << text.mid(word, first.textStart() + first.textLength() - word).toStdString()
                               << "\" / \"" << text.mid(last.textStart(), next - last.textStart()).toStdString() << "\"";
                    if (first.naturalTextWidth() > first.width() + 0.5)
                        return ::testing::AssertionFailure() << "a row of the sentence runs past the view's width";
                }
                word = next + 1;
            }
        }
    }
    if (found == 0)
        return ::testing::AssertionFailure() << "the sentence is not shown";
    return ::testing::AssertionSuccess() << found << " shown";
}

// Sentences of ordinary words, English and Russian, as a trader writes them; each wraps over a few rows.
struct TPlainSentence
{
    const char* Name;
    QString Text;
};
inline std::vector<TPlainSentence> PlainSentences()
{
    const QString english = QStringLiteral(
        "An ordinary sentence of plain words that should wrap at its word boundaries like any other text here.");
    const QString russian = QStringLiteral("Обычное предложение из простых слов, которое должно переноситься по "
                                           "границам слов, как любой другой текст здесь.");
    return {{"English words", english + QLatin1Char(' ') + english + QLatin1Char(' ') + english},
            {"Russian words", russian + QLatin1Char(' ') + russian + QLatin1Char(' ') + russian}};
}

// Where the long word stands: none in the view, a line of its own before the sentence, or inside the sentence's
// own line between two of its words; and how long it is: the longest word a view still wraps as a word (cut at
// the row's width by the layout's own wrap), one character more (laid out in rows of the view's own), the 2,000
// a room line once held, and ten times that.
enum class TLongWordPlace { None, OwnLine, InTheLine };
struct TLongWordCase
{
    const char* Name;
    TLongWordPlace Place;
    int Length = 0;
    // A run of hexadecimal digits of that length, no smiley token or word in it, after a letter of its length's
    // own (no word of another length is found inside it).
    QString Word() const
    {
        QString word(1, QLatin1Char('g' + Length % 13));
        word.reserve(Length);
        for (int i = 1; i < Length; ++i)
            word += QLatin1Char("0123456789abcdef"[(i * 7 + i / 16) % 16]);
        return word;
    }
};
inline std::vector<TLongWordCase> LongWordCases()
{
    std::vector<TLongWordCase> cases {{"no long word", TLongWordPlace::None}};
    for (const int length : {TWebView::MaxWordChars, TWebView::MaxWordChars + 1, 2000, 20000}) {
        cases.push_back({"a long word on a line before", TLongWordPlace::OwnLine, length});
        cases.push_back({"a long word inside the line", TLongWordPlace::InTheLine, length});
    }
    return cases;
}

// The lines a case sends before a sentence's plain line: `wordLine` (the long word as its line shows it) on a
// line of its own, then the sentence's line, with `wordLine` at its start where the word stands inside it.
inline QStringList LongWordLines(const TLongWordCase& place, const QString& wordLine, const QString& sentence)
{
    QStringList lines;
    if (place.Place == TLongWordPlace::OwnLine)
        lines << wordLine;
    lines << (place.Place == TLongWordPlace::InTheLine ? wordLine + QLatin1Char(' ') : QString()) + sentence;
    return lines;
}
