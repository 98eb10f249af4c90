#pragma once
// How a view lays out one long word of a server line: the rows it takes, read from the document's own layout.
// A word wraps at the page's width only when every row it fills but its last reaches that width (its next
// character would not fit in the row), and the document holds the word whole and in order: the breaks of its
// rows are the layout's, no characters of the text.
#include <QFontMetricsF>
#include <QString>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <gtest/gtest.h>

inline ::testing::AssertionResult WrapsAtPageWidthOnly(QTextDocument* document, const QString& word)
{
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        const qsizetype start = text.indexOf(word);
        if (start < 0)
            continue;
        if (text.indexOf(word, start + 1) >= 0)
            return ::testing::AssertionFailure() << "the word is shown twice";
        QTextLayout* layout = block.layout();
        if (!layout || layout->lineCount() == 0)
            return ::testing::AssertionFailure() << "the word's paragraph is not laid out";
        const int firstRow = layout->lineForTextPosition(static_cast<int>(start)).lineNumber();
        const int lastRow = layout->lineForTextPosition(static_cast<int>(start + word.size() - 1)).lineNumber();
        if (lastRow <= firstRow)
            return ::testing::AssertionFailure() << "the word stands in one row";
        for (int row = firstRow; row < lastRow; ++row) {
            const QTextLine line = layout->lineAt(row);
            const int next = line.textStart() + line.textLength();
            if (next >= text.size())
                return ::testing::AssertionFailure() << "row " << row << " ends the paragraph";
            // The font of the character that begins the next row, as the document resolves it.
            QTextCursor cursor(block);
            cursor.setPosition(block.position() + next + 1);
            const QFont font = cursor.charFormat().font().resolve(document->defaultFont());
            const qreal advance = QFontMetricsF(font).horizontalAdvance(text.at(next));
            if (line.naturalTextWidth() + advance <= line.width())
                return ::testing::AssertionFailure()
                       << "row " << row - firstRow << " of the word is " << line.naturalTextWidth() << " px of "
                       << line.width() << " (" << (lastRow - firstRow + 1) << " rows)";
        }
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the word is not shown whole";
}
