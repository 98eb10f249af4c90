// The hint box: its markup split into aligned display lines, style runs, and rows wrapped and cut to the box.
#include "forms/HintBox.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// One markup line, with the segments SetLines should split it into and each segment's alignment
// code (0 left, 1 centre, 2 right, as the cases use them); Name becomes the test's name.
struct ParseCase
{
    const char* Name;
    const char* Line;
    QStringList Segments;
    QVector<int> Alignments;
};

// Tags are matched in either case, as "<center>" and "<br>" show, and only alignment and break
// tags split a line.
const ParseCase ParseCases[] = {
    {"PlainLine", "hello", {"hello"}, {0}},
    {"CentredWordBetweenPlainWords", "one<CENTER>two</CENTER>three", {"one", "two", "three"}, {0, 1, 0}},
    {"RightAtStartTakesNoEmptySegment", "<RIGHT>12.5", {"12.5"}, {2}},
    {"BreakAtEndLeavesAnEmptySegment", "word<BR>", {"word", ""}, {0, 0}},
    {"BreakKeepsTheAlignment", "<center>a<br>b", {"a", "b"}, {1, 1}},
    {"ClosingAtEndAddsNothingMore", "<RIGHT>x</RIGHT>", {"x"}, {2}},
    {"BlanksAfterATagAreDropped", "a<BR>   b", {"a", "b"}, {0, 0}},
    {"StyleAndUnknownTagsStayInTheText", "<B>bold</B> <font x=1>", {"<B>bold</B> <font x=1>"}, {0}},
    {"CloseBeforeOpenIsSkipped", "a>b<c", {"a>b<c"}, {0}},
    {"EmptyLine", "", {""}, {0}},
};

class HintParse : public testing::TestWithParam<ParseCase>
{
};

// Each case gets a fresh box holding its one line, so no style or alignment is carried over from
// another case.
TEST_P(HintParse, SplitsIntoAlignedSegments)
{
    const ParseCase& c = GetParam();
    THintBox box;
    box.SetLines({QString::fromUtf8(c.Line)});
    EXPECT_EQ(box.Segments(), c.Segments);
    EXPECT_EQ(box.Alignments(), c.Alignments);
}

// The generator names each case by its Name field; googletest needs these names to be unique and
// made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Markup, HintParse, testing::ValuesIn(ParseCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Positions are 1-based and 0 means not found: "b" searched from 1 in "abcabc" is at 2, and from 3
// it is at 5; a start past the end gives 0.
TEST(HintBox, FindNextAndOnlyContainsTags)
{
    EXPECT_EQ(THintBox::FindNext("abcabc", "b", 1), 2);
    EXPECT_EQ(THintBox::FindNext("abcabc", "b", 3), 5);
    EXPECT_EQ(THintBox::FindNext("abc", "x", 1), 0);
    EXPECT_EQ(THintBox::FindNext("abc", "a", 4), 0);
    // A lone unknown tag "<x>" is false while "<i><x>" is true; an empty string and an unclosed
    // "<B" are false.
    EXPECT_TRUE(THintBox::OnlyContainsTags("<B>"));
    EXPECT_TRUE(THintBox::OnlyContainsTags("<i><x>"));
    EXPECT_FALSE(THintBox::OnlyContainsTags("<x>"));
    EXPECT_FALSE(THintBox::OnlyContainsTags("<B>a"));
    EXPECT_FALSE(THintBox::OnlyContainsTags("<B"));
    EXPECT_FALSE(THintBox::OnlyContainsTags(""));
}

// Paints the box onto an image and returns what was drawn.
QVector<THintRun> Paint(THintBox& box)
{
    // The image only gives the painter a target; the result is read from DrawnRuns, not from the
    // pixels.
    QImage image(box.size(), QImage::Format_ARGB32);
    QPainter painter(&image);
    box.PaintBox(painter);
    return box.DrawnRuns();
}

TEST(HintBox, StyleTagsSwitchRunsAndCarryToFollowingLines)
{
    THintBox box;
    box.resize(300, 200);
    box.SetLines({"<b>bold</B> plain <x a=1>", "<B>", "next", "<U><STRIKE>s</strike></u><i>i"});
    const auto runs = Paint(box);
    ASSERT_EQ(runs.size(), 5);
    EXPECT_EQ(runs[0].Text, "bold");
    EXPECT_EQ(runs[0].Style, hsBold);
    EXPECT_EQ(runs[1].Text, " plain <x a=1>");
    EXPECT_EQ(runs[1].Style, 0);
    // The line holding only <B> takes no row and makes the next line bold.
    EXPECT_EQ(runs[2].Text, "next");
    EXPECT_EQ(runs[2].Style, hsBold);
    // The rows are one bold row apart, so the line that holds only "<B>" added no row of its own.
    EXPECT_EQ(runs[2].Y - runs[0].Y, box.TextExtentEx("next", hsBold).height());
    EXPECT_EQ(runs[3].Text, "s");
    // Bold carries from the second line on because nothing closes it; "</strike></u>" ends those
    // two styles before "i".
    EXPECT_EQ(runs[3].Style, hsBold | hsUnderline | hsStrikeOut);
    EXPECT_EQ(runs[4].Text, "i");
    EXPECT_EQ(runs[4].Style, hsBold | hsItalic);
    // "s" starts at the 4 px inset: the tags before it take no width.
    EXPECT_EQ(runs[3].X, 4);
}

TEST(HintBox, AlignmentPlacesRows)
{
    THintBox box;
    box.resize(204, 204); // text area 4..200, 196 wide
    box.SetLines({"<CENTER>mid</CENTER>", "<RIGHT>end"});
    const auto runs = Paint(box);
    ASSERT_EQ(runs.size(), 2);
    const int wMid = box.TextExtentEx("mid", 0).width();
    const int wEnd = box.TextExtentEx("end", 0).width();
    // The rows are centred in the 196 px text area and then shifted by 4: for wMid = 20 this gives
    // 4 + 88 - 4 = 88, and with wEnd = 18 "end" starts at 200 - 18 - 4 = 178.
    EXPECT_EQ(runs[0].X, 4 + (196 - wMid) / 2 - 4);
    EXPECT_EQ(runs[1].X, 200 - wEnd - 4);
}

TEST(HintBox, LongLinesWrapAtBlanksOrTheLastFittingCharacter)
{
    THintBox box;
    const QFontMetrics fm(box.font());
    const QString word = "wwwwwwww";
    // Room for a bit more than one word: avail = width - 8 (box area) - 4 (shadow) - 4 (inset).
    box.resize(fm.horizontalAdvance(word + " w") + 12, 400);
    // Each word goes on its own row, broken at the blanks, and no run carries the blank.
    box.SetLines({word + " " + word + " " + word});
    auto runs = Paint(box);
    ASSERT_EQ(runs.size(), 3);
    for (const auto& r : runs)
        EXPECT_EQ(r.Text, word);
    EXPECT_LT(runs[0].Y, runs[1].Y);

    // A line without blanks is cut at the last character that fits; the runs joined back give the
    // whole line, so no character is lost or doubled.
    const QString solid(30, u'x');
    box.SetLines({solid});
    runs = Paint(box);
    ASSERT_GE(runs.size(), 2);
    QString joined;
    for (const auto& r : runs) {
        EXPECT_LE(fm.horizontalAdvance(r.Text), box.width() - 12);
        joined += r.Text;
    }
    EXPECT_EQ(joined, solid);
}

TEST(HintBox, RowsBelowTheBottomAreNotDrawn)
{
    THintBox box;
    const int h = QFontMetrics(box.font()).height();
    // The 4 px margins, two rows and half of a third: the third row cannot fit whole, so it is
    // left out instead of being clipped.
    box.resize(200, 4 + 2 * h + 4 + h / 2); // room for two rows
    box.SetLines({"one", "two", "three", "four"});
    const auto runs = Paint(box);
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[1].Text, "two");
    // The last row drawn ends above the shadow band.
    EXPECT_LE(runs[1].Y + h, box.height() - box.ShadowSize());
}

TEST(HintBox, ShadowSizeGrowsTheControlAndZeroMeansNoShadow)
{
    THintBox box;
    box.resize(100, 50);
    // Setting the shadow to 6 adds 2 px to each dimension of the control.
    box.SetShadowSize(6);
    EXPECT_EQ(box.size(), QSize(102, 52));
    // A negative size is ignored: the shadow and the control's size both stay as they were.
    box.SetShadowSize(-1);
    EXPECT_EQ(box.ShadowSize(), 6);
    EXPECT_EQ(box.size(), QSize(102, 52));

    box.SetShadowSize(0);
    box.SetColor(0x00FF00); // green in BBGGRR
    QImage image(box.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    box.PaintBox(painter);
    painter.end();
    // The box reaches the bottom-right corner: no shadow, only its one-pixel outline.
    EXPECT_EQ(image.pixelColor(box.width() - 1, box.height() - 1), QColor(Qt::black));
    // Two pixels in from the corner, the box's own fill colour shows.
    EXPECT_EQ(image.pixelColor(box.width() - 3, box.height() - 3), QColor(0, 255, 0));
}

TEST(HintBox, WithoutFormattingTagsAreDrawnAsText)
{
    THintBox box;
    box.resize(400, 100);
    // With formatting off, markup stays in the text as drawn characters and the style stays 0.
    box.SetHTMLFormatting(false);
    box.SetLines({"<B>x</B>"});
    const auto runs = Paint(box);
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].Text, "<B>x</B>");
    EXPECT_EQ(runs[0].Style, 0);
    EXPECT_FALSE(box.grab().isNull());
}

} // namespace
