#pragma once
// Texts laid out once per font: the windows that follow quotes draw the same few figures over and over, and
// shaping a text costs more than drawing it.
#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QString>

class QPaintDevice;
class QPainter;
class QPoint;
class QRect;

class TTextCache
{
public:
    struct TText
    {
        QStaticText Static;
        int Advance = 0; // QFontMetrics::horizontalAdvance
    };

    // The texts of a font on a device. Only devices at the screen's resolution keep them: a printer's page
    // lays its texts out afresh.
    TTextCache(const QFont& font, const QPaintDevice* device);

    // A font's texts are laid out afresh once they pass this many: a price wandering far keeps making new
    // figures. A laid-out text holds its glyphs: a thousand cover the figures a full quote table and a chart
    // show, where four thousand of every font grew the heap by some 14 MB while prices wandered.
    static constexpr int MostTexts = 1024;

    const TText& Get(const QString& text);
    int Advance(const QString& text) { return Get(text).Advance; }
    // As QPainter::drawText in a rectangle with these flags (left or centred across, centred down or at the
    // top); a text larger than the rectangle is drawn by QPainter itself.
    void Draw(QPainter& p, const QRect& r, int flags, const QString& text);
    // As QPainter::drawText at a baseline.
    void Draw(QPainter& p, const QPoint& baseline, const QString& text);
    // The texts kept for this font on this device; 0 where the device keeps none.
    int Kept() const { return FTexts ? static_cast<int>(FTexts->size()) : 0; }

private:
    QFont FFont;
    QHash<QString, TText>* FTexts = nullptr;
    TText FOne;
};
