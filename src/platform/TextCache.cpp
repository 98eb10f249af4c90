/*
 * Keeps laid-out texts per font key and resolution in one process-wide map, and hands each
 * TTextCache a pointer to the right table. The constructor remembers the last table chosen in
 * statics, so widgets sharing a font skip building the key. Get lays out a text on a miss. Draw
 * uses the stored layout when it fits and falls back to QPainter otherwise. The cache is deleted
 * at application exit, and its Generation lets the constructor notice that a new one replaced it.
 */
#include "platform/TextCache.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

#include <map>

namespace {

struct TCache
{
    // A map keeps each font's texts in place as other fonts come: a cache in use holds them by pointer.
    std::map<QString, QHash<QString, TTextCache::TText>> Texts;
    // Each new cache gets a higher number; the constructor compares it, so a pointer into a
    // deleted cache is never reused.
    int Generation = 0;
};

// The laid-out texts hold font engines: they go before the application does.
TCache& Cache()
{
    static TCache* cache = nullptr;
    static int generation = 0;
    if (!cache) {
        cache = new TCache;
        cache->Generation = ++generation;
        // Runs when the application object is destroyed; the next Cache() call then makes a fresh
        // cache with the next generation.
        qAddPostRoutine([] {
            delete cache;
            cache = nullptr;
        });
    }
    return *cache;
}

} // namespace

TTextCache::TTextCache(const QFont& font, const QPaintDevice* device) : FFont(font)
{
    const int type = device ? device->devType() : 0;
    // A null device gives type 0, so no table: FTexts stays null and Get lays each text out into
    // FOne.
    if (type != QInternal::Image && type != QInternal::Widget && type != QInternal::Pixmap)
        return;
    // The windows share a font or two: the last one's texts are found without making its key.
    static QFont lastFont;
    static int lastDpi = 0;
    static int lastGeneration = 0;
    static QHash<QString, TText>* last = nullptr;
    TCache& cache = Cache();
    const int dpi = device->logicalDpiY();
    // Two widgets with the same font at 96 dpi reuse the same pointer; the key is rebuilt only
    // when the font, the dpi or the cache changes.
    if (!last || lastGeneration != cache.Generation || dpi != lastDpi || !(font == lastFont)) {
        last = &cache.Texts[font.key() + QLatin1Char('/') + QString::number(dpi)];
        lastFont = font;
        lastDpi = dpi;
        lastGeneration = cache.Generation;
    }
    // The limit is checked only here, so the table can pass MostTexts while one TTextCache draws.
    if (last->size() > MostTexts)
        last->clear();
    FTexts = last;
}

const TTextCache::TText& TTextCache::Get(const QString& text)
{
    const auto make = [this](const QString& s, TText& t) {
        t.Static.setText(s);
        t.Static.setTextFormat(Qt::PlainText);
        t.Static.prepare(QTransform(), FFont);
        t.Advance = QFontMetrics(FFont).horizontalAdvance(s);
    };
    if (!FTexts) {
        // FOne is overwritten by each uncached Get, so its reference holds only until the next
        // call.
        FOne = TText();
        make(text, FOne);
        return FOne;
    }
    auto it = FTexts->find(text);
    if (it == FTexts->end()) {
        TText t;
        make(text, t);
        it = FTexts->insert(text, t);
    }
    return *it;
}

void TTextCache::Draw(QPainter& p, const QRect& r, int flags, const QString& text)
{
    if (!FTexts) {
        p.drawText(r, flags, text);
        return;
    }
    const TText& t = Get(text);
    const QSizeF size = t.Static.size();
    if (size.width() > r.width() || size.height() > r.height()) {
        p.drawText(r, flags, text);
        return;
    }
    // Only AlignHCenter and AlignVCenter are looked at; anything else is drawn at the left or top.
    // A rectangle 100 wide with a text 40 wide gives x = left + 30.
    const qreal x = flags & Qt::AlignHCenter ? r.left() + (r.width() - size.width()) / 2 : r.left();
    const qreal y = flags & Qt::AlignVCenter ? r.top() + (r.height() - size.height()) / 2 : r.top();
    p.drawStaticText(QPointF(x, y), t.Static);
}

void TTextCache::Draw(QPainter& p, const QPoint& baseline, const QString& text)
{
    if (!FTexts) {
        p.drawText(baseline, text);
        return;
    }
    // drawStaticText places the text's top-left corner, so the ascent is taken off the baseline:
    // baseline y 20 with ascent 12 gives top 8.
    p.drawStaticText(QPointF(baseline.x(), baseline.y() - QFontMetricsF(FFont).ascent()), Get(text).Static);
}
