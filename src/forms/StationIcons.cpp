#include "forms/StationIcons.h"

#include "forms/BakedIcons.h"
#include "forms/IconPainting.h"

#include <QDir>
#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

namespace {

// The drawing read at its first paint: the pictures of hidden toolbars and of menus not yet opened cost
// nothing at start. Copies of an icon share it.
struct TDrawing
{
    TDrawing(QString file, const quint32* baked) : File(std::move(file)), Baked(baked) {}

    QSvgRenderer* Renderer()
    {
        if (!Read) {
            Read = true;
            QFile file(File);
            if (file.open(QIODevice::ReadOnly)) {
                auto renderer = std::make_unique<QSvgRenderer>(file.readAll());
                if (renderer->isValid())
                    Loaded = std::move(renderer);
            }
        }
        return Loaded.get();
    }

    QString File;
    // The pictures drawn at the toolbar size while building, if the set had this drawing then.
    const quint32* Baked = nullptr;
    bool Read = false;
    std::unique_ptr<QSvgRenderer> Loaded;
};

// Renders the drawing at the size asked for instead of scaling one picture, so that a 16-pixel toolbar and
// a 32-pixel high-density one both get sharp lines. A disabled command's picture is drawn faded.
class TSvgIconEngine : public QIconEngine
{
public:
    explicit TSvgIconEngine(std::shared_ptr<TDrawing> drawing) : FDrawing(std::move(drawing)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        if (QSvgRenderer* renderer = FDrawing->Renderer())
            PaintIconDrawing(*renderer, *painter, QRectF(rect), mode);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        // The toolbar size was drawn while building, by the same code: the pixels are copied.
        if (FDrawing->Baked && size == QSize(BakedIconSize, BakedIconSize)) {
            const quint32* pixels = FDrawing->Baked + (mode == QIcon::Disabled ? BakedIconSize * BakedIconSize : 0);
            return QPixmap::fromImage(QImage(reinterpret_cast<const uchar*>(pixels), BakedIconSize, BakedIconSize,
                                             BakedIconSize * int(sizeof(quint32)), QImage::Format_ARGB32_Premultiplied));
        }
        if (QSvgRenderer* renderer = FDrawing->Renderer())
            return DrawIconPixmap(*renderer, size, mode);
        QPixmap picture(size);
        picture.fill(Qt::transparent);
        return picture;
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        QPixmap picture = pixmap(size * scale, mode, state);
        picture.setDevicePixelRatio(scale);
        return picture;
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine* clone() const override { return new TSvgIconEngine(FDrawing); }
    QString key() const override { return QStringLiteral("StationSvg"); }

private:
    std::shared_ptr<TDrawing> FDrawing;
};

} // namespace

QIcon StationIcon(const QString& name)
{
    static std::map<QString, QIcon> cache;
    if (auto found = cache.find(name); found != cache.end())
        return found->second;
    const QString file = QStringLiteral(":/icons/%1.svg").arg(name);
    QIcon icon;
    // A drawing drawn while building is one of the set: its file is not looked up in the resources.
    const QByteArray key = name.toUtf8();
    const TBakedIcon* end = BakedIconTable + BakedIconCount;
    const TBakedIcon* baked = std::lower_bound(BakedIconTable, end, key, [](const TBakedIcon& row, const QByteArray& k) {
        return std::strcmp(row.Name, k.constData()) < 0;
    });
    const quint32* pixels = baked != end && key == baked->Name ? baked->Pixels : nullptr;
    if (pixels || QFile::exists(file))
        icon = QIcon(new TSvgIconEngine(std::make_shared<TDrawing>(file, pixels)));
    cache.emplace(name, icon);
    return icon;
}

QStringList StationIconNames()
{
    QStringList names;
    for (const QString& file : QDir(QStringLiteral(":/icons")).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name))
        names << file.chopped(4);
    return names;
}

QIcon MainImage(int index)
{
    switch (index) {
    case miNews: return StationIcon(QStringLiteral("news"));
    case miNewsArrived: return StationIcon(QStringLiteral("news-arrived"));
    case miChat: return StationIcon(QStringLiteral("chat"));
    case miChatUnread: return StationIcon(QStringLiteral("chat-unread"));
    default: return {};
    }
}
