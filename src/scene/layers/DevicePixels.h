// Drawing in the device's own pixels: a painter's coordinates made those of its device, whatever
// its transform and the device's pixel ratio (a window on a HiDPI screen scales every drawing by
// its ratio, after the painter's own transform).
#pragma once

#include <QPaintDevice>
#include <QPainter>
#include <QRect>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace DevicePixels {

// Makes the painter's coordinates the device's pixels, for pictures copied pixel for pixel at
// whole pixels; call it between save() and restore(). Smoothing is switched off: for an
// unscaled copy it changes nothing but sends the painter down a path several times slower.
inline void use(QPainter& painter)
{
    painter.resetTransform();
    painter.setWorldTransform(painter.deviceTransform().inverted());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setRenderHint(QPainter::Antialiasing, false);
}

// The device's whole area in its pixels (a null rectangle without a device).
inline QRect bounds(const QPainter& painter)
{
    const QPaintDevice* d = painter.device();
    if (!d)
        return {};
    // Windows measure themselves in points; images and pixmaps in their pixels.
    const double f = d->devType() == QInternal::Widget ? d->devicePixelRatio() : 1;
    return QRect(0, 0, int(std::ceil(d->width() * f)), int(std::ceil(d->height() * f)));
}

// Runs `draw` once for each band of `rows` device pixel rows across `area` (device pixels), the
// painter clipped to the band. The painter hands a blend of many spans (one or more per row) to
// its thread pool and waits for it, which costs more than the blend itself for the lamps' small
// pictures; in bands of fewer than 96 spans it blends them on the calling thread, with the same
// pixels.
template <typename Draw>
void inBands(QPainter& painter, const QRect& area, int rows, Draw draw)
{
    if (area.height() <= rows) {
        draw();
        return;
    }
    const QTransform world = painter.worldTransform();
    const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    for (int top = area.top(); top <= area.bottom(); top += rows) {
        painter.save();
        use(painter);
        painter.setClipRect(
            QRect(area.left(), top, area.width(), std::min(rows, area.bottom() + 1 - top)),
            Qt::IntersectClip);
        painter.setWorldTransform(world);
        painter.setRenderHint(QPainter::Antialiasing, antialiased);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
        draw();
        painter.restore();
    }
}

} // namespace DevicePixels
