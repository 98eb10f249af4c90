#include "forms/StationIcons.h"

#include <QDir>
#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <map>
#include <memory>

namespace {

// The drawing read at its first paint: the pictures of hidden toolbars and of menus not yet opened cost
// nothing at start. Copies of an icon share it.
struct TDrawing
{
    explicit TDrawing(QString file) : File(std::move(file)) {}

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
        QSvgRenderer* renderer = FDrawing->Renderer();
        if (!renderer)
            return;
        if (mode == QIcon::Disabled)
            painter->setOpacity(painter->opacity() * 0.35);
        renderer->render(painter, QRectF(rect));
        if (mode == QIcon::Disabled)
            painter->setOpacity(1.0);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap picture(size);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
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
    if (QFile::exists(file))
        icon = QIcon(new TSvgIconEngine(std::make_shared<TDrawing>(file)));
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
    case miChat: return StationIcon(QStringLiteral("chat"));
    case miChatUnread: return StationIcon(QStringLiteral("chat-unread"));
    default: return {};
    }
}
