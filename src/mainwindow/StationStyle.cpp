#include "mainwindow/StationStyle.h"

#include <QApplication>
#include <QIcon>
#include <QMainWindow>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>
#include <QStyleFactory>

namespace {

class TStationStyle : public QProxyStyle
{
public:
    explicit TStationStyle(QStyle* base) : QProxyStyle(base) {}

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override
    {
        if (which == SP_ToolBarHorizontalExtensionButton)
            return Chevron(FRight, Qt::Horizontal);
        if (which == SP_ToolBarVerticalExtensionButton)
            return Chevron(FDown, Qt::Vertical);
        return QProxyStyle::standardIcon(which, option, widget);
    }

    // Menu bar titles a little closer together (5 pixels either side of a title, no gap between them): the
    // twelve Russian menus fit a main window of 800 pixels instead of sending the last ones behind "»".
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                           const QWidget* widget) const override
    {
        QSize size = QProxyStyle::sizeFromContents(type, option, contents, widget);
        if (type == CT_MenuBarItem && !contents.isEmpty())
            size.setWidth(contents.width() + 10);
        return size;
    }
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_MenuBarItemSpacing)
            return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    // A toolbar's panel: flat, with a light line on its outer edge and a shadow on its inner one. The
    // platform style strokes those lines a pixel at a time and hands long runs of pixels to worker threads
    // it starts on the window's first paint, which then waits for them.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        // Only the main window's toolbars have a panel; those inside child windows are left as they were.
        if (element != CE_ToolBar || !widget || !qobject_cast<const QMainWindow*>(widget->parentWidget())) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        const QRect r = option->rect;
        const QColor face = option->palette.window().color();
        painter->fillRect(r, face.lighter(102));
        const QColor light = face.lighter(110), shadow = face.darker(115);
        if (option->state & State_Horizontal) {
            painter->fillRect(QRect(r.left(), r.top(), r.width(), 1), light);
            painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), shadow);
        } else {
            painter->fillRect(QRect(r.left(), r.top(), 1, r.height()), light);
            painter->fillRect(QRect(r.right(), r.top(), 1, r.height()), shadow);
        }
    }

private:
    // Two arrow heads, », pointing right for a horizontal bar and down for a vertical one.
    static const QIcon& Chevron(QIcon& kept, Qt::Orientation orientation)
    {
        if (!kept.isNull())
            return kept;
        QPixmap pix(8, 8);
        pix.fill(Qt::transparent);
        QPainter p(&pix);
        p.setPen(Qt::black);
        for (int head = 0; head < 2; ++head)
            for (int i = 0; i < 4; ++i) {
                const int along = head * 4 + i, across = 3 - i;
                if (orientation == Qt::Horizontal)
                    p.drawLine(along, 4 - across - 1, along, 4 + across - 1);
                else
                    p.drawLine(4 - across - 1, along, 4 + across - 1, along);
            }
        p.end();
        kept = QIcon(pix);
        return kept;
    }

    mutable QIcon FRight, FDown;
};

} // namespace

void InstallStationStyle()
{
    static QPointer<QStyle> installed;
    if (installed && QApplication::style() == installed)
        return;
    QStyle* base = QStyleFactory::create(QApplication::style()->name());
    auto* style = new TStationStyle(base ? base : QStyleFactory::create(QStringLiteral("Fusion")));
    installed = style;
    QApplication::setStyle(style);
}
