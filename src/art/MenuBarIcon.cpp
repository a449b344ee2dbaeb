/*
 * Paints the gourd on a transparent bitmap in two steps, first the filled body and then the face
 * erased from it. Coordinates are in points and the painter's scale turns them into pixels.
 */
#include "art/MenuBarIcon.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace MenuBarIcon {

QImage image(double scale, const QColor& color)
{
    // Scale 1.5 gives 27 pixels; tiny scales still give one.
    const int px = std::max(1, int(std::ceil(18 * scale)));
    QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);

    QPainterPath body;
    // The ellipses overlap, and the default odd-even rule would leave holes there.
    body.setFillRule(Qt::WindingFill);
    body.addEllipse(QRectF(1.7, 4.6, 7.4, 11.6));
    body.addEllipse(QRectF(8.9, 4.6, 7.4, 11.6));
    body.addEllipse(QRectF(5, 4.6, 8, 11.6));
    body.moveTo(8.2, 5.4);
    body.lineTo(8.6, 1.6);
    body.quadTo(10, 0.6, 11.2, 1.2);
    body.lineTo(10.2, 2.4);
    body.lineTo(9.9, 5.4);
    body.closeSubpath();
    p.fillPath(body, color);

    QPainterPath face;
    face.setFillRule(Qt::WindingFill);
    face.moveTo(5.6, 10.2);
    face.lineTo(7.3, 7.6);
    face.lineTo(8.0, 10.2);
    face.closeSubpath();
    face.moveTo(10.0, 10.2);
    face.lineTo(10.7, 7.6);
    face.lineTo(12.4, 10.2);
    face.closeSubpath();
    face.moveTo(5.2, 11.8);
    face.quadTo(9, 16.4, 12.8, 11.8);
    face.quadTo(9, 13.6, 5.2, 11.8);
    face.closeSubpath();
    // Clear erases whatever the brush colour, so the black below never shows.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.fillPath(face, Qt::black);
    return img;
}

} // namespace MenuBarIcon
