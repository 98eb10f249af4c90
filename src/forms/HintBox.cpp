/*
 * Draws a hint box: an optional filled rectangle with a black border over a shadow offset by the
 * shadow size, and inside it the lines, either plain or with markup. With markup on, changing the
 * lines and every paint run Parse, which splits each line at CENTER, RIGHT and BR tags into
 * segments, each with an alignment (0 left, 1 centre, 2 right). DrawLines then measures each
 * segment, wraps it to the box width and draws it through TextOutEx, where B, I, U and STRIKE tags
 * switch the font style. The style carries from one segment to the next and restarts plain on each
 * paint, and every drawn piece is recorded in FRuns with its position and style.
 */
#include "forms/HintBox.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

// The style bit a tag switches, and whether it switches it on; 0 for any other tag.
int StyleBit(const QString& upperTag, bool* on)
{
    // A leading slash makes a closing tag, so "/B" gives hsBold with on false; the caller passes
    // the tag already uppercased, which makes "b" and "B" the same tag.
    const bool closing = upperTag.startsWith(u'/');
    const QString name = closing ? upperTag.mid(1) : upperTag;
    if (on)
        *on = !closing;
    if (name == u"B")
        return hsBold;
    if (name == u"I")
        return hsItalic;
    if (name == u"U")
        return hsUnderline;
    if (name == u"STRIKE")
        return hsStrikeOut;
    return 0;
}

// Walks a piece tag by tag: fn(text, style) for every run of text (other tags stay in the text), style tags
// switch their bit. Returns the style at the end.
template <typename Fn>
int WalkStyled(const QString& text, int style, Fn&& fn)
{
    qsizetype pos = 0;
    for (;;) {
        const qsizetype lt = text.indexOf(u'<', pos);
        if (lt < 0)
            break;
        const qsizetype gt = text.indexOf(u'>', lt + 1);
        if (gt < 0)
            break;
        bool on = false;
        // The '>' is searched only after this '<', so a piece with a '<' but no later '>' ends the
        // walk and its rest goes out as plain text.
        const int bit = StyleBit(text.mid(lt + 1, gt - lt - 1).toUpper(), &on);
        if (bit) {
            fn(text.mid(pos, lt - pos), style);
            style = on ? (style | bit) : (style & ~bit);
        } else {
            // An unknown tag such as "<X>" stays in the piece and is drawn as text, with the text
            // before it.
            fn(text.mid(pos, gt + 1 - pos), style);
        }
        pos = gt + 1;
    }
    // The tail is always emitted, even when empty, so fn sees at least one piece for any text.
    fn(text.mid(pos), style);
    return style;
}

QString TrimLeading(const QString& text)
{
    qsizetype i = 0;
    // Control characters count as blanks here too, since everything at or below the space code is
    // skipped.
    while (i < text.size() && text[i].unicode() <= u' ')
        ++i;
    return text.mid(i);
}

} // namespace

THintBox::THintBox(QWidget* parent) : QWidget(parent)
{
    resize(200, 200);
}

void THintBox::SetColor(TColor value)
{
    if (value == FColor)
        return;
    FColor = value;
    update();
}

void THintBox::SetShadowColor(TColor value)
{
    if (value == FShadowColor)
        return;
    FShadowColor = value;
    update();
}

void THintBox::SetLines(const QStringList& value)
{
    FLines = value;
    if (FHTMLFormatting)
        Parse();
    update();
}

void THintBox::SetShadowSize(int value)
{
    if (value == FShadowSize || value < 0)
        return;
    // The widget grows or shrinks by the change, so the box keeps its size and only the shadow
    // strip changes; a negative size is ignored.
    const int grow = value - FShadowSize;
    resize(width() + grow, height() + grow);
    FShadowSize = value;
    update();
}

void THintBox::SetHTMLFormatting(bool value)
{
    if (value == FHTMLFormatting)
        return;
    FHTMLFormatting = value;
    if (value)
        Parse();
    update();
}

void THintBox::SetDrawHintBox(bool value)
{
    if (value == FDrawHintBox)
        return;
    FDrawHintBox = value;
    update();
}

void THintBox::UpdateBox()
{
    if (FHTMLFormatting)
        Parse();
    update();
}

void THintBox::Parse()
{
    // Both lists are rebuilt together, so FAlignments[n] always holds the alignment of
    // FSegments[n].
    FSegments.clear();
    FAlignments.clear();
    for (const QString& line : std::as_const(FLines))
        ParseLine(line);
}

void THintBox::ParseLine(QString line)
{
    qsizetype pos = 0;
    int cur = 0, block = 0;
    auto append = [this](const QString& text, int alignment) {
        FSegments.append(text);
        FAlignments.append(alignment);
    };
    for (;;) {
        if (line.isEmpty())
            break;
        const qsizetype lt = line.indexOf(u'<', pos);
        if (lt < 0)
            break;
        // This '>' is searched from pos, not from the '<', so a stray '>' before the next '<' is
        // skipped by the branch below.
        const qsizetype gt = line.indexOf(u'>', pos);
        if (gt < 0)
            break;
        if (gt < lt) {
            pos = gt + 1;
            continue;
        }
        const QString tag = line.mid(lt + 1, gt - lt - 1).toUpper();
        const QString prefix = line.left(lt);
        const QString rest = TrimLeading(line.mid(gt + 1));
        // Text before the tag keeps the alignment already in force; what follows the tag, with its
        // leading blanks trimmed, takes the new one.
        if (tag == u"CENTER" || tag == u"RIGHT") {
            if (lt > 0)
                append(prefix, cur);
            block = tag == u"CENTER" ? 1 : 2;
            cur = block;
            line = rest;
            pos = 0;
        } else if (tag == u"BR") {
            // BR always ends a segment, even an empty one, which DrawLines shows as a blank row.
            append(prefix, cur);
            line = rest;
            pos = 0;
        } else if (tag == u"/CENTER" || tag == u"/RIGHT") {
            // The closing tag ends its segment with the alignment last opened, then returns to
            // left; for "a<CENTER>b</CENTER>c" this gives "a" at 0, "b" at 1 and "c" at 0.
            append(prefix, block);
            line = rest;
            cur = 0;
            pos = 0;
            // Returning here keeps a closing tag at the end of a line from adding an empty segment
            // and so a blank row.
            if (line.isEmpty())
                return;
        } else {
            // Any other tag stays in the segment for WalkStyled to deal with; searching resumes
            // just past its '<'.
            pos = lt + 1;
        }
    }
    append(line, cur);
}

int THintBox::FindNext(const QString& text, const QString& what, int from)
{
    // Positions here are 1-based and 0 means not found: FindNext("abc", "b", 1) searches from
    // index 0, finds 1 and returns 2.
    if (from < 1 || from > text.size())
        return 0;
    const qsizetype at = text.indexOf(what, from - 1);
    return at < 0 ? 0 : int(at) + 1;
}

bool THintBox::OnlyContainsTags(const QString& text)
{
    QString rest = text;
    bool style = false;
    while (!rest.isEmpty()) {
        if (!rest.startsWith(u'<'))
            return false;
        const qsizetype gt = rest.indexOf(u'>');
        if (gt < 0)
            return false;
        if (StyleBit(rest.mid(1, gt - 1).toUpper(), nullptr))
            style = true;
        rest = rest.mid(gt + 1);
    }
    // True only for a text made entirely of tags of which at least one is a style tag; empty text
    // gives false.
    return style;
}

QFont THintBox::StyledFont(int style) const
{
    QFont f = font();
    f.setBold(style & hsBold);
    f.setItalic(style & hsItalic);
    f.setUnderline(style & hsUnderline);
    f.setStrikeOut(style & hsStrikeOut);
    return f;
}

QSize THintBox::PlainExtent(const QString& text, int style) const
{
    const QFontMetrics fm(StyledFont(style));
    return {fm.horizontalAdvance(text), fm.height()};
}

QSize THintBox::TextExtentEx(const QString& text, int style) const
{
    int width = 0, height = 0;
    WalkStyled(text, style, [&](const QString& piece, int s) {
        const QSize e = PlainExtent(piece, s);
        width += e.width();
        height = std::max(height, e.height());
    });
    return {width, height};
}

void THintBox::TextOutEx(QPainter* painter, int x, int y, const QString& text)
{
    int drawn = 0;
    // FStyle carries across calls, so a <B> opened in one segment stays in force in the next until
    // its closing tag.
    FStyle = WalkStyled(text, FStyle, [&](const QString& piece, int s) {
        if (piece.isEmpty())
            return;
        const QFont f = StyledFont(s);
        const QFontMetrics fm(f);
        // A null painter only advances the style, as for a segment made only of tags.
        if (painter) {
            painter->setFont(f);
            painter->drawText(x + drawn, y + fm.ascent(), piece);
        }
        FRuns.append({x + drawn, y, piece, s});
        drawn += fm.horizontalAdvance(piece);
    });
}

void THintBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintBox(painter);
}

void THintBox::PaintBox(QPainter& painter)
{
    // Parsing again on each paint keeps the segments in step with the current lines and font.
    if (FHTMLFormatting)
        Parse();
    FRuns.clear();
    DrawLines(painter, FHTMLFormatting);
}

void THintBox::DrawLines(QPainter& painter, bool markup)
{
    const int w = width(), h = height(), ss = FShadowSize;
    // Text area, right and bottom exclusive.
    int left = 0, top = 0, right = w, bottom = h;
    if (FDrawHintBox) {
        // The shadow is the same rectangle moved ss pixels right and down, and the box covers all
        // of it but the strip at the right and bottom.
        painter.fillRect(QRect(ss, ss, w - ss, h - ss), ColorToQt(FShadowColor));
        const QRect box(0, 0, w - ss, h - ss);
        painter.fillRect(box, ColorToQt(FColor));
        painter.setPen(QPen(Qt::black, 1));
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        left = 4;
        top = 4;
        right = w - ss;
        bottom = h - ss;
    }
    painter.setPen(palette().color(QPalette::WindowText));

    const QStringList& items = markup ? FSegments : FLines;
    if (items.isEmpty())
        return;
    FStyle = 0;
    FRowHeight = QFontMetrics(font()).height();
    const int areaWidth = right - left;
    // The shadow size is taken off the width a second time, so text wraps ss pixels short of the
    // box's right edge.
    const int avail = areaWidth - ss;
    int row = 0;

    auto measure = [&](const QString& s) {
        const QSize e = markup ? TextExtentEx(s, FStyle) : PlainExtent(s, 0);
        FRowHeight = e.height();
        return e.width();
    };
    // Rows are placed as multiples of the last measured height: with top 4 and height 16, row 5
    // ends at 100 and fits a bottom of 100, row 6 does not.
    auto fits = [&] { return top + (row + 1) * FRowHeight <= bottom; };
    auto drawRow = [&](const QString& s, int alignment) {
        const int rw = measure(s);
        int x = left;
        // Centred text is shifted 4 pixels left: with left 4, an area 146 wide and a text 40 wide,
        // x = 4 + 53 - 4 = 53.
        if (alignment == 1)
            x = left + (areaWidth - rw) / 2 - 4;
        else if (alignment == 2)
            x = right - rw - 4;
        const int y = top + row * FRowHeight;
        if (markup) {
            TextOutEx(&painter, x, y, s);
        } else {
            painter.setFont(font());
            painter.drawText(x, y + QFontMetrics(font()).ascent(), s);
            FRuns.append({x, y, s, 0});
        }
    };

    for (qsizetype n = 0; n < items.size(); ++n) {
        const QString& s = items[n];
        const int alignment = markup ? FAlignments.value(n) : 0;
        // An empty segment still takes a row, as a blank line.
        if (s.isEmpty()) {
            ++row;
            continue;
        }
        // Such a segment only switches the style for what follows and takes no row.
        if (markup && OnlyContainsTags(s)) {
            TextOutEx(nullptr, -1, -1, s);
            continue;
        }
        if (measure(s) <= avail) {
            if (fits())
                drawRow(s, alignment);
            ++row;
            continue;
        }
        // Greedy wrap, measuring plainly: tags count as text here.
        qsizetype start = 0, brk = -1, i = 0;
        while (i < s.size()) {
            // Each step measures the candidate from start to i; when it passes avail, the row
            // breaks at the last space seen, and that space is dropped.
            const QSize e = PlainExtent(s.mid(start, i - start + 1), FStyle);
            FRowHeight = e.height();
            if (s[i] == u' ')
                brk = i;
            if (e.width() > avail) {
                qsizetype end = brk, next = brk + 1;
                if (brk < 0) {
                    end = next = i;
                    if (end == start) // a single character wider than the box still takes its row
                        end = next = i + 1;
                }
                // Once a wrapped row no longer fits, painting stops for all remaining lines, not
                // just this one.
                if (!fits())
                    return;
                drawRow(s.mid(start, end - start), alignment);
                ++row;
                start = next;
                i = start;
                brk = -1;
                continue;
            }
            ++i;
        }
        // The part left after the last break takes its own row if room remains.
        if (start < s.size() && fits())
            drawRow(s.mid(start), alignment);
        ++row;
    }
}
