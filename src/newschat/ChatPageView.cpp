#include "newschat/ChatPageView.h"

#include "forms/LongWordRows.h"
#include "forms/WebView.h"
#include "platform/Codepage.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <algorithm>

TChatPageView::TChatPageView(TWebView* view) : FView(view)
{
    // The rows put in and taken out are no user's edits: nothing to undo, and no history that grows with
    // every message.
    FView->document()->setUndoRedoEnabled(false);
    // Chat lines are Latin and Cyrillic text: laid out without the shaper's features (scripts that need
    // them still get them), which took half of the time of a page of long lines.
    QFont font = FView->font();
    font.setStyleStrategy(QFont::PreferNoShaping);
    FView->setFont(font);
}

QString TChatPageView::RowBlock(const TPageRow& row)
{
    // The page's table keeps 2 pixels around each cell; the row's own style comes after, as in the cell.
    return QStringLiteral("<p style=\"margin-top:2px;margin-bottom:0px;margin-left:2px;margin-right:2px;") +
           AnsiToQt(row.Style) + QStringLiteral("\">") + AnsiToQt(row.Cell) + QStringLiteral("</p>");
}

void TChatPageView::Show(const QString& file, const std::vector<TPageRow>& all, int order)
{
    if (order != 0 && order != 1) {
        ShowWhole(file, {}, order);
        return;
    }
    // The row at the cut (older rows left out by the page's bound) stays at the oldest end: the rows line up
    // without it, and it is redone when its count changes.
    const bool cut = !all.empty() && all.front().Slot == TTraderChatManager::CutSlot;
    const std::vector<TPageRow> rows(all.begin() + (cut ? 1 : 0), all.end());
    if (!FShown || file != FFile || order != FOrder || rows.empty() || FRows.empty()) {
        ShowWhole(file, all, order);
        return;
    }
    // The rows shown line up with the new ones by their entries, not by their ring slots: a history after a
    // reconnection puts the entries shown into other slots, and a page of a thousand rows built whole for it
    // held the window for seconds. The oldest shown may have left the ring, the rest must follow on in the same
    // order, and the newest come after them. Two equal entries that line up wrongly cost edits, never a wrong
    // page: every row kept whose look differs is redone.
    size_t gone = 0;
    while (gone < FRows.size() && FRows[gone].Entry != rows.front().Entry)
        ++gone;
    size_t kept = 0;
    while (gone + kept < FRows.size() && kept < rows.size() && FRows[gone + kept].Entry == rows[kept].Entry)
        ++kept;
    if (gone + kept != FRows.size()) {
        // Rows left from the middle (the private page cleared, the ring refilled by a history).
        ShowWhole(file, all, order);
        return;
    }
    std::vector<size_t> changed;
    for (size_t i = 0; i < kept; ++i)
        if (!FRows[gone + i].SameLook(rows[i]))
            changed.push_back(i);
    const size_t edits = gone + changed.size() + (rows.size() - kept);
    if (edits * 2 > rows.size()) {
        // A new font size or mode changes every row: one whole page is cheaper than row by row.
        ShowWhole(file, all, order);
        return;
    }
    // The longest word of each row: a row of a very long word takes its own rows in the view.
    std::vector<int> words(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        words[i] = i < kept ? FRowWords[gone + i] : LongestWord(rows[i]);
    for (size_t i : changed)
        words[i] = LongestWord(rows[i]);
    // Places in the view: the oldest row is at the bottom with order 0, at the top with 1, the row at the cut
    // beyond it. `count` is the rows, `total` the paragraphs.
    int count = static_cast<int>(FRows.size());
    const int shift = FCutShown ? 1 : 0;
    auto place = [order, shift](int index, int n) { return order == 1 ? index + shift : n - 1 - index; };
    // The rows that left the ring lie together at one end: they go as one edit, so that a beat of a flood
    // moves the page once for them, not once for each.
    if (gone > 0) {
        QTextCursor drop(FView->document());
        drop.beginEditBlock();
        for (size_t i = 0; i < gone; ++i) {
            RemoveRow(place(0, count), count + shift);
            --count;
        }
        drop.endEditBlock();
    }
    // Each edit lays the page out and moves every row beyond it. The new rows and the rows that change next
    // to them (the last one loses its mark) go in as one edit, so a message moves the page once, not three
    // times; a row changed far from them stays an edit of its own, or the rows between would be laid out
    // again.
    constexpr int NearNewest = 8;
    QTextCursor edit(FView->document());
    bool grouped = false;
    const auto group = [&edit, &grouped] {
        if (!grouped)
            edit.beginEditBlock();
        grouped = true;
    };
    for (size_t i : changed) {
        const int at = place(static_cast<int>(i), count);
        if (count - 1 - static_cast<int>(i) < NearNewest)
            group();
        RemoveRow(at, count + shift);
        InsertRow(at, count + shift - 1, rows[i], words[i]);
    }
    group();
    for (size_t i = kept; i < rows.size(); ++i) {
        InsertRow(order == 1 ? count + shift : 0, count + shift, rows[i], words[i]);
        ++count;
    }
    edit.endEditBlock();
    const int cutAt = order == 1 ? 0 : count;
    if (FCutShown && (!cut || !FCut.SameLook(all.front())))
        RemoveRow(cutAt, count + 1);
    if (cut && (!FCutShown || !FCut.SameLook(all.front())))
        InsertRow(cutAt, count, all.front(), 0);
    TLongWordRows::Settle(FView);
    FCutShown = cut;
    FCut = cut ? all.front() : TPageRow();
    FRows = rows;
    FRowWords = std::move(words);
}

int TChatPageView::LongestWord(const TPageRow& row)
{
    int longest = 0;
    TWebView::BoundLayout(RowBlock(row), &longest);
    return longest;
}

void TChatPageView::ShowWhole(const QString& file, const std::vector<TPageRow>& rows, int order)
{
    QString html = QStringLiteral("<html><body>");
    if (order == 0)
        for (auto row = rows.rbegin(); row != rows.rend(); ++row)
            html += RowBlock(*row);
    else
        for (const TPageRow& row : rows)
            html += RowBlock(row);
    html += QStringLiteral("</body></html>");
    FView->ShowBuilt(file, html);
    FShown = true;
    FFile = file;
    FOrder = order;
    FCutShown = !rows.empty() && rows.front().Slot == TTraderChatManager::CutSlot;
    FCut = FCutShown ? rows.front() : TPageRow();
    FRows.assign(rows.begin() + (FCutShown ? 1 : 0), rows.end());
    FRowWords.clear();
    for (const TPageRow& row : FRows)
        FRowWords.push_back(LongestWord(row));
}

void TChatPageView::InsertRow(int at, int count, const TPageRow& row, int longestWord)
{
    // Read as the whole page reads it, then put in with the paragraph's own format: a fragment that goes
    // into a paragraph takes that paragraph's format and does not bring its own.
    QTextDocument parsed;
    parsed.setHtml(TWebView::BoundLayout(RowBlock(row)));
    QTextCursor all(&parsed);
    all.select(QTextCursor::Document);
    const QTextBlock source = parsed.begin();

    QTextDocument* doc = FView->document();
    QTextCursor c(doc);
    c.beginEditBlock();
    if (count > 0 && at < count) {
        const QTextBlock below = doc->findBlockByNumber(at);
        c.setPosition(below.position());
        c.insertBlock(below.blockFormat(), below.charFormat());
        c.movePosition(QTextCursor::PreviousBlock);
    } else if (count > 0) {
        c.movePosition(QTextCursor::End);
        c.insertBlock();
    }
    // A row of a very long word comes in marked, so that no layout reads the word row by row.
    QTextBlockFormat format = source.blockFormat();
    if (longestWord > TWebView::MaxWordChars)
        TLongWordRows::MarkNew(FView, format);
    c.setBlockFormat(format);
    c.setBlockCharFormat(source.charFormat());
    const int start = c.position();
    c.insertFragment(all.selection());
    // A fragment put in at the page's very start brings its first paragraph's format along: the mark would go.
    QTextCursor(doc->findBlock(start)).setBlockFormat(format);
    c.endEditBlock();
}

void TChatPageView::RemoveRow(int at, int count)
{
    QTextDocument* doc = FView->document();
    QTextCursor c(doc);
    c.beginEditBlock();
    const QTextBlock block = doc->findBlockByNumber(at);
    if (count <= 1) {
        c.select(QTextCursor::Document);
        c.removeSelectedText();
        c.setBlockFormat(QTextBlockFormat());
        c.setBlockCharFormat(QTextCharFormat());
    } else if (at < count - 1) {
        c.setPosition(block.position());
        c.setPosition(block.next().position(), QTextCursor::KeepAnchor);
        c.removeSelectedText();
    } else {
        // The last paragraph goes with the break before it.
        const QTextBlock above = block.previous();
        c.setPosition(above.position() + above.length() - 1);
        c.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }
    c.endEditBlock();
}
