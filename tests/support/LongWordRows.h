#pragma once
// How a view lays out one long word of a server line: the rows it takes, read from the document's own layout.
// A word wraps at the page's width only when every row it fills but its last reaches that width (its next
// character would not fit in the row), and the rows read the word whole and in order once the invisible
// breaks a view puts into long words are taken out.
#include <QFontMetricsF>
#include <QString>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <vector>

inline ::testing::AssertionResult WrapsAtPageWidthOnly(QTextDocument* document, const QString& word)
{
    constexpr QChar Break(0x200B);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        QString plain;
        std::vector<int> at; // the block position of each character of `plain`
        for (int i = 0; i < text.size(); ++i)
            if (text.at(i) != Break) {
                plain += text.at(i);
                at.push_back(i);
            }
        const qsizetype start = plain.indexOf(word);
        if (start < 0)
            continue;
        if (plain.indexOf(word, start + 1) >= 0)
            return ::testing::AssertionFailure() << "the word is shown twice";
        QTextLayout* layout = block.layout();
        if (!layout || layout->lineCount() == 0)
            return ::testing::AssertionFailure() << "the word's paragraph is not laid out";
        const int firstRow = layout->lineForTextPosition(at[static_cast<size_t>(start)]).lineNumber();
        const int lastRow = layout->lineForTextPosition(at[static_cast<size_t>(start + word.size() - 1)]).lineNumber();
        if (lastRow <= firstRow)
            return ::testing::AssertionFailure() << "the word stands in one row";
        for (int row = firstRow; row < lastRow; ++row) {
            const QTextLine line = layout->lineAt(row);
            int next = line.textStart() + line.textLength();
            while (next < text.size() && text.at(next) == Break)
                ++next;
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
