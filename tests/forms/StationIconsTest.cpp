#include "forms/BakedIcons.h"
#include "forms/IconPainting.h"
#include "forms/StationIcons.h"

#include <QFile>
#include <QImage>
#include <QSvgRenderer>
#include <gtest/gtest.h>

namespace {

// Alpha summed over the picture: how much of it is ink.
int Ink(const QImage& image)
{
    int alpha = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            alpha += qAlpha(image.pixel(x, y));
    return alpha;
}

QImage Pixels(const QPixmap& picture)
{
    return picture.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

// The toolbar size is copied from pictures drawn while building; every other size is drawn when asked for.
// Either way a picture is what its drawing gives, faded when disabled.
TEST(StationIcons, EveryPictureIsWhatItsDrawingGivesAtEverySize)
{
    const QStringList names = StationIconNames();
    ASSERT_GE(names.size(), 45);
    EXPECT_EQ(BakedIconCount, names.size());
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile file(QStringLiteral(":/icons/%1.svg").arg(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QSvgRenderer drawing(file.readAll());
        ASSERT_TRUE(drawing.isValid());
        const QIcon icon = StationIcon(name);
        ASSERT_FALSE(icon.isNull());
        for (const int size : {BakedIconSize, 24}) {
            const QImage normal = Pixels(icon.pixmap(QSize(size, size), QIcon::Normal));
            const QImage disabled = Pixels(icon.pixmap(QSize(size, size), QIcon::Disabled));
            EXPECT_EQ(normal, Pixels(DrawIconPixmap(drawing, QSize(size, size), QIcon::Normal))) << size;
            EXPECT_EQ(disabled, Pixels(DrawIconPixmap(drawing, QSize(size, size), QIcon::Disabled))) << size;
            EXPECT_EQ(Pixels(icon.pixmap(QSize(size, size), QIcon::Active)), normal) << size;
            EXPECT_GT(Ink(normal), 255 * size / 2) << size;
            EXPECT_LT(Ink(disabled), Ink(normal) * 7 / 10) << size;
        }
    }
    EXPECT_TRUE(StationIcon(QStringLiteral("no-such-drawing")).isNull());
}
