#pragma once
// How a drawing of the icon set becomes a picture. The icons' engine draws with it at run time and the build
// draws the toolbar size with it ahead of time (tools/iconbake): both give the same pixels.
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QRectF>
#include <QSvgRenderer>

// A disabled command's picture is drawn faded.
inline void PaintIconDrawing(QSvgRenderer& renderer, QPainter& painter, const QRectF& rect, QIcon::Mode mode)
{
    if (mode == QIcon::Disabled)
        painter.setOpacity(painter.opacity() * 0.35);
    renderer.render(&painter, rect);
    if (mode == QIcon::Disabled)
        painter.setOpacity(1.0);
}

inline QPixmap DrawIconPixmap(QSvgRenderer& renderer, const QSize& size, QIcon::Mode mode)
{
    QPixmap picture(size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    PaintIconDrawing(renderer, painter, QRectF(QPointF(0, 0), QSizeF(size)), mode);
    return picture;
}
