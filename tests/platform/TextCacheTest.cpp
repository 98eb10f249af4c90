// The texts laid out once per font: those a window holds stay valid while other fonts come, a font keeps a
// bounded number of them, and a device that keeps none still gets its text for as long as its cache lives.
#include "platform/TextCache.h"

#include <QImage>
#include <QPainter>
#include <QPicture>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

QFont SizedFont(int pixels)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    return font;
}

} // namespace

TEST(TextCache, AFontsTextsStayValidWhileOtherFontsCome)
{
    QImage screen(16, 16, QImage::Format_ARGB32_Premultiplied);
    TTextCache held(SizedFont(13), &screen);
    const TTextCache::TText& figure = held.Get(QStringLiteral("1.0860"));
    const int advance = figure.Advance;
    ASSERT_GT(advance, 0);
    // Enough fonts for any table of fonts to grow and move what it holds.
    for (int pixels = 6; pixels < 300; ++pixels) {
        QFont other = SizedFont(pixels);
        other.setBold(pixels % 2 == 0);
        TTextCache(other, &screen).Get(QStringLiteral("1.0861"));
    }
    EXPECT_EQ(figure.Static.text(), QStringLiteral("1.0860"));
    EXPECT_EQ(figure.Advance, advance);
    // The cache made before them still finds and keeps its font's texts.
    EXPECT_EQ(&held.Get(QStringLiteral("1.0860")), &figure);
    EXPECT_EQ(held.Get(QStringLiteral("1.0862")).Static.text(), QStringLiteral("1.0862"));
    EXPECT_EQ(TTextCache(SizedFont(13), &screen).Advance(QStringLiteral("1.0860")), advance);
}

TEST(TextCache, AFontKeepsABoundedNumberOfTexts)
{
    QImage screen(16, 16, QImage::Format_ARGB32_Premultiplied);
    const QFont font = SizedFont(11);
    int most = 0;
    bool laidAfresh = false;
    for (int i = 0; i < 2 * TTextCache::MostTexts + 10; ++i) {
        TTextCache cache(font, &screen);
        laidAfresh = laidAfresh || (i > 0 && cache.Kept() == 0);
        EXPECT_EQ(cache.Get(QString::number(100000 + i)).Static.text(), QString::number(100000 + i));
        most = std::max(most, cache.Kept());
    }
    EXPECT_LE(most, TTextCache::MostTexts + 1);
    EXPECT_TRUE(laidAfresh);
}

TEST(TextCache, ADeviceThatKeepsNoTextsStillGetsThem)
{
    QPicture picture;
    QPainter painter(&picture);
    TTextCache cache(SizedFont(12), painter.device());
    EXPECT_EQ(cache.Kept(), 0);
    const TTextCache::TText& text = cache.Get(QStringLiteral("42.5"));
    EXPECT_EQ(text.Static.text(), QStringLiteral("42.5"));
    EXPECT_GT(text.Advance, 0);
    EXPECT_EQ(cache.Kept(), 0);
}
