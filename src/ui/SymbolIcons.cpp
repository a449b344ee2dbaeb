/*
 * Draws a few named symbols as vector paths on a 24 x 24 grid and wraps them in icons that are
 * rendered on demand. icon() uses path() to check that the name is known, then gives the icon
 * engine the name alone. Each paint looks the path up again, takes its ink from the application
 * palette of that moment and scales the grid to the target rectangle. A further symbol needs its
 * own branch in path() and, if it is to be filled, a change to the test that sets the flag there.
 */
#include "ui/SymbolIcons.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>

#include <cmath>
#include <numbers>

namespace {

QPainterPath flame()
{
    QPainterPath p;
    p.moveTo(12, 2.5);
    p.cubicTo(13.5, 7, 18.5, 9.5, 18.5, 15);
    p.cubicTo(18.5, 19, 15.5, 21.5, 12, 21.5);
    p.cubicTo(8.5, 21.5, 5.5, 19, 5.5, 15);
    p.cubicTo(5.5, 11.5, 8, 10, 9, 7.5);
    p.cubicTo(10, 9.5, 10.5, 10.5, 11.5, 11);
    p.cubicTo(12.2, 8, 12.5, 5.5, 12, 2.5);
    p.closeSubpath();
    // The inner tongue of the flame.
    p.moveTo(12, 13);
    p.cubicTo(13.5, 15, 15, 16.2, 15, 18);
    p.cubicTo(15, 19.4, 13.6, 20, 12, 20);
    p.cubicTo(10.4, 20, 9, 19.4, 9, 18);
    p.cubicTo(9, 16.2, 10.5, 15, 12, 13);
    p.closeSubpath();
    return p;
}

QPainterPath lightbulb()
{
    QPainterPath p;
    p.moveTo(9.2, 16);
    p.cubicTo(9.2, 13.8, 5.5, 12.5, 5.5, 8.8);
    p.cubicTo(5.5, 5.2, 8.4, 2.5, 12, 2.5);
    p.cubicTo(15.6, 2.5, 18.5, 5.2, 18.5, 8.8);
    p.cubicTo(18.5, 12.5, 14.8, 13.8, 14.8, 16);
    p.closeSubpath();
    // The two bars under the glass are open lines with no area, so they show only because this
    // symbol is stroked.
    p.moveTo(9.2, 18.5);
    p.lineTo(14.8, 18.5);
    p.moveTo(10.2, 21);
    p.lineTo(13.8, 21);
    return p;
}

QPainterPath pointingHand()
{
    QPainterPath palm;
    palm.addRoundedRect(QRectF(5.5, 2.5, 12, 10), 3.5, 3.5);
    QPainterPath finger;
    finger.addRoundedRect(QRectF(9.6, 8, 3.8, 13.5), 1.9, 1.9);
    QPainterPath thumb;
    thumb.addRoundedRect(QRectF(14.5, 6.5, 5, 3.4), 1.7, 1.7);
    // Uniting the overlapping shapes leaves one outer contour; stroked as separate rectangles,
    // their edges would cross inside the hand.
    return palm.united(finger).united(thumb);
}

QPainterPath gear()
{
    constexpr int teeth = 8;
    QPainterPath p;
    for (int i = 0; i < teeth * 2; ++i) {
        // Each tooth is a pair of points on the outer radius, each gap a pair on the inner.
        const bool tooth = i % 2 == 0;
        const double r = tooth ? 10 : 7.6;
        for (double half : {-0.5, 0.5}) {
            // One step of i is pi / 8, or 22.5 degrees, and the last term puts i = 0 at the top. A
            // tooth covers 0.62 of a step, so the first runs from about -97 to -83 degrees; a gap
            // covers 0.9, and the rest becomes the sloping flanks.
            const double a =
                (i + half * (tooth ? 0.62 : 0.9)) * std::numbers::pi / teeth - std::numbers::pi / 2;
            const QPointF q(12 + r * std::cos(a), 12 + r * std::sin(a));
            if (p.elementCount() == 0)
                p.moveTo(q);
            else
                p.lineTo(q);
        }
    }
    p.closeSubpath();
    p.addEllipse(QPointF(12, 12), 3.2, 3.2);
    // With odd-even filling the circle inside the outline becomes the hole of the gear.
    p.setFillRule(Qt::OddEvenFill);
    return p;
}

class SymbolEngine : public QIconEngine {
public:
    explicit SymbolEngine(QString name)
        : name(std::move(name))
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        const QPalette palette = QGuiApplication::palette();
        const QColor ink = mode == QIcon::Disabled
                               ? palette.color(QPalette::Disabled, QPalette::WindowText)
                           : mode == QIcon::Selected ? palette.color(QPalette::HighlightedText)
                                                     : palette.color(QPalette::WindowText);
        bool filled = false;
        const QPainterPath path = SymbolIcons::path(name, &filled);
        // The shorter side sets the scale: in a 48 x 32 rectangle the grid is enlarged by 32 / 24.
        const double side = std::min(rect.width(), rect.height());
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.center().x() + 0.5 - side / 2, rect.center().y() + 0.5 - side / 2);
        painter->scale(side / 24, side / 24);
        if (filled) {
            painter->fillPath(path, ink);
        } else {
            // The pen is scaled with the painter, so the line keeps its proportion: at a side of
            // 48 it is 3.2 wide.
            painter->setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter->setBrush(Qt::NoBrush);
            painter->drawPath(path);
        }
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // `size` counts device pixels here; the drawing measures in points.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override
    {
        QPixmap pixmap(size);
        // A new pixmap's contents are undefined until filled, and the drawing covers only part of
        // it.
        pixmap.fill(Qt::transparent);
        pixmap.setDevicePixelRatio(scale);
        QPainter painter(&pixmap);
        // With the ratio set before the painter starts, coordinates are in points: 48 pixels at
        // scale 2 give a 24 x 24 rectangle.
        paint(&painter, QRect(QPoint(), (QSizeF(size) / scale).toSize()), mode, state);
        return pixmap;
    }

    QIconEngine* clone() const override { return new SymbolEngine(name); }

private:
    QString name;
};

} // namespace

namespace SymbolIcons {

QPainterPath path(const QString& name, bool* filled)
{
    if (filled)
        *filled = name == QLatin1String("gearshape");
    if (name == QLatin1String("flame"))
        return flame();
    if (name == QLatin1String("lightbulb"))
        return lightbulb();
    if (name == QLatin1String("hand.point.down"))
        return pointingHand();
    if (name == QLatin1String("gearshape"))
        return gear();
    return {};
}

QIcon icon(const QString& name)
{
    if (path(name).isEmpty())
        return {};
    return QIcon(new SymbolEngine(name));
}

} // namespace SymbolIcons
