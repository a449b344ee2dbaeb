#include "scene/layers/LayerRenderer.h"

#include "scene/layers/DevicePixels.h"

#include <QPaintEngine>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Where a drawing goes: the painter, its transform when the drawing began (the root's
// superlayer's coordinates to the painter's) and the rest of the way to the device's pixels.
struct Target {
    QPainter& p;
    QTransform base;
    QTransform pixels;
    // In a repaint, the device pixels still clear: a layer drawn as one picture there replaces
    // them, which is the same as blending it over nothing and much cheaper.
    QRegion* fresh = nullptr;
    // The pixels the repaint may touch at all.
    QRect area;
    // In a repaint that clears, the pixels not cleared yet: each is cleared just before the
    // first drawing that may touch it, unless that drawing replaces it anyway, and the rest at
    // the end.
    QRegion* uncleared = nullptr;
    // What the repaints on this device remember from one to the next.
    LayerRenderer::RepaintMemory* memory = nullptr;
};

// A drawing changes `pixels`: they are no longer known to be clear.
void drawnOver(const Target& target, const QRegion& pixels)
{
    if (target.memory)
        target.memory->clear -= pixels;
}

// Makes `region` (device pixels) transparent, but for the pixels known to be: straight in the
// pixels of a plain image, else with the painter.
void clearPixels(const Target& target, QRegion region)
{
    if (target.memory) {
        const QRegion known = target.memory->clear;
        target.memory->clear += region;
        region -= known;
        if (region.isEmpty())
            return;
    }
    QPainter& painter = target.p;
    QPaintDevice* device = painter.device();
    if (device && device->devType() == QInternal::Image &&
        painter.paintEngine()->systemClip().isEmpty()) {
        const auto* image = static_cast<const QImage*>(device);
        if (image->format() == QImage::Format_ARGB32_Premultiplied) {
            for (const QRect& r : region) {
                const QRect part = r & image->rect();
                // The pixels the painter draws on: scanLine() could detach them from it.
                for (int y = part.top(); y <= part.bottom(); ++y)
                    std::memset(const_cast<uchar*>(image->constScanLine(y)) + part.left() * 4, 0,
                                size_t(part.width()) * 4);
            }
            return;
        }
    }
    painter.save();
    DevicePixels::use(painter);
    painter.setClipRegion(region, Qt::ReplaceClip);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(region.boundingRect(), Qt::transparent);
    painter.restore();
}

// Before a drawing that may touch `pixels`: clears those of them not cleared yet, but for the
// ones the drawing replaces whole (and touches alone then); the pixels drawn are no longer known
// to be clear.
void beforeDrawing(const Target& target, const QRect& pixels, const QRect& replaced = QRect())
{
    if (target.uncleared && !target.uncleared->isEmpty()) {
        QRegion now = target.uncleared->intersected(pixels);
        *target.uncleared -= pixels;
        if (!replaced.isEmpty()) {
            now -= replaced;
            *target.uncleared -= replaced;
        }
        if (!now.isEmpty())
            clearPixels(target, now);
    }
    drawnOver(target, replaced.isEmpty() ? QRegion(pixels) : QRegion(replaced));
}

// The device pixels a drawing over `onDevice` may touch in this repaint, inside `clip` (root
// coordinates, null for none).
QRect touched(const Target& target, const QRectF& onDevice, const QRectF& clip)
{
    QRect pixels = onDevice.toAlignedRect().adjusted(-1, -1, 1, 1) & target.area;
    if (!clip.isNull())
        pixels &= (target.base * target.pixels).mapRect(clip).toAlignedRect();
    return pixels;
}

// Marks the pixels drawn; whether they were all still clear until now.
bool stillClear(const Target& target, const QRect& pixels)
{
    const bool clear = (QRegion(pixels) - *target.fresh).isEmpty();
    *target.fresh -= pixels;
    return clear;
}

void drawTree(const Target& target, Layer& layer, const QTransform& parentToRoot,
              const QRectF& clip, float parentOpacity, double now);
void paintedTree(const Layer& layer, const QTransform& parentToRoot, const QRectF& clip,
                 float parentOpacity, double now, bool onlyLive, bool inLive, QRectF& out);

// A turned layer drawn upright into its buffer, then turned as one picture.
bool drawRasterized(const Target& target, Layer& layer, const QTransform& toRoot, float opacity,
                    double now)
{
    const QTransform toDevice = toRoot * target.base * target.pixels;
    if (toDevice.type() < QTransform::TxRotate)
        return false;
    QRectF local = layer.contentsRect(now);
    for (const auto& sub : layer.sublayers())
        paintedTree(*sub, QTransform(), QRectF(), 1, now, false, false, local);
    if (local.isEmpty())
        return true;
    // So slight a turn that the plain drawing shows it as none: no need for the buffer.
    const double shear =
        std::max(std::abs(toDevice.m21() * local.top()),
                 std::abs(toDevice.m21() * local.bottom())) +
        std::max(std::abs(toDevice.m12() * local.left()), std::abs(toDevice.m12() * local.right()));
    if (shear < 0.5)
        return false;
    const double scale = std::sqrt(std::abs(toDevice.determinant()));
    const QRect pixels =
        QRectF(local.x() * scale, local.y() * scale, local.width() * scale, local.height() * scale)
            .toAlignedRect()
            .adjusted(-1, -1, 1, 1);
    QImage& buffer = layer.rasterBuffer;
    if (buffer.width() < pixels.width() || buffer.height() < pixels.height())
        buffer =
            QImage(pixels.width() + 16, pixels.height() + 16, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter bp(&buffer);
        bp.setCompositionMode(QPainter::CompositionMode_Source);
        bp.fillRect(QRect(QPoint(0, 0), pixels.size()), Qt::transparent);
        bp.setCompositionMode(QPainter::CompositionMode_SourceOver);
        bp.setRenderHint(QPainter::Antialiasing, true);
        bp.setRenderHint(QPainter::SmoothPixmapTransform, true);
        const QTransform inner = QTransform::fromScale(scale, scale) *
                                 QTransform::fromTranslate(-pixels.x(), -pixels.y());
        // The buffer is clear: its first pictures may replace what is there, unless the layer
        // draws contents of its own beneath them.
        QRegion clear(QRect(QPoint(0, 0), pixels.size()));
        const bool own = !layer.contentsRect(now).isEmpty();
        if (own) {
            bp.setWorldTransform(inner);
            layer.drawContents(bp, now);
        }
        const Target upright{bp, inner, QTransform(), own ? nullptr : &clear, clear.boundingRect()};
        for (const auto& sub : layer.sublayers())
            drawTree(upright, *sub, QTransform(), QRectF(), 1, now);
    }
    // Buffer pixel (u, v) shows the layer point ((u + x) / scale, (v + y) / scale).
    QPainter& p = target.p;
    p.setWorldTransform(QTransform::fromTranslate(pixels.x(), pixels.y()) *
                        QTransform::fromScale(1 / scale, 1 / scale) * toRoot * target.base);
    p.setOpacity(std::min(opacity, 1.0f));
    // The buffer's clear margin gives the turned edge its softness: no antialiasing needed,
    // which would cost twice the filtering.
    p.setRenderHint(QPainter::Antialiasing, false);
    const QRectF picture(QPoint(0, 0), pixels.size());
    const QRect onDevice = (p.deviceTransform().mapRect(picture)).toAlignedRect();
    DevicePixels::inBands(p, onDevice, 64, [&] { p.drawImage(QPointF(0, 0), buffer, picture); });
    p.setRenderHint(QPainter::Antialiasing, true);
    return true;
}

void drawTree(const Target& target, Layer& layer, const QTransform& parentToRoot,
              const QRectF& clip, float parentOpacity, double now)
{
    QPainter& p = target.p;
    const QTransform& base = target.base;
    if (layer.hidden)
        return;
    const float op = parentOpacity * layer.presentationOpacity(now);
    if (!(op > 0))
        return;
    const QTransform toRoot = layer.toSuperlayer(now) * parentToRoot;
    if (layer.rasterizeWhenTurned && !layer.masksToBounds) {
        QRectF area;
        paintedTree(layer, parentToRoot, QRectF(), parentOpacity, now, false, false, area);
        if (area.isEmpty() || (!clip.isNull() && !area.intersects(clip)))
            return;
        const QRect pixels = touched(target, (base * target.pixels).mapRect(area), clip);
        if (target.fresh)
            stillClear(target, pixels);
        beforeDrawing(target, pixels);
        if (drawRasterized(target, layer, toRoot, op, now))
            return;
    }
    const QRectF own = layer.contentsRect(now);
    if (!own.isEmpty()) {
        const QRectF onRoot = toRoot.mapRect(own);
        if (clip.isNull() || onRoot.intersects(clip)) {
            p.setWorldTransform(toRoot * base);
            p.setOpacity(std::min(op, 1.0f));
            const QRect pixels =
                target.fresh || target.uncleared || target.memory
                    ? touched(target, (toRoot * base * target.pixels).mapRect(own), clip)
                    : QRect();
            const bool clear = target.fresh && stillClear(target, pixels);
            const bool replace = clear && layer.drawsOnePicture();
            if (replace)
                p.setCompositionMode(QPainter::CompositionMode_Source);
            const QRect replaced = replace ? layer.replacedPixels(p, now) : QRect();
            beforeDrawing(target, pixels, replaced);
            layer.drawContents(p, now);
            if (replace)
                p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
    }
    if (layer.sublayers().empty())
        return;
    if (!layer.masksToBounds) {
        for (const auto& sub : layer.sublayers())
            drawTree(target, *sub, toRoot, clip, op, now);
        return;
    }
    const QRectF maskOnRoot = toRoot.mapRect(layer.bounds);
    const QRectF inner = clip.isNull() ? maskOnRoot : clip.intersected(maskOnRoot);
    if (inner.isEmpty())
        return;
    p.save();
    p.setWorldTransform(toRoot * base);
    p.setClipRect(layer.bounds, Qt::IntersectClip);
    for (const auto& sub : layer.sublayers())
        drawTree(target, *sub, toRoot, inner, op, now);
    p.restore();
}

// Union of what the subtree draws, in root coordinates; `clip` null means unclipped.
void paintedTree(const Layer& layer, const QTransform& parentToRoot, const QRectF& clip,
                 float parentOpacity, double now, bool onlyLive, bool inLive, QRectF& out)
{
    if (layer.hidden)
        return;
    const float op = parentOpacity * layer.presentationOpacity(now);
    const bool live = inLive || (onlyLive && layer.liveRate(now) > 0);
    // A live layer may brighten from zero at any moment: its area counts even while invisible.
    if (!(op > 0) && !live)
        return;
    const QTransform toRoot = layer.toSuperlayer(now) * parentToRoot;
    if (!onlyLive || live) {
        const QRectF own = layer.contentsRect(now);
        if (!own.isEmpty()) {
            QRectF r = toRoot.mapRect(own);
            if (!clip.isNull())
                r = r.intersected(clip);
            if (!r.isEmpty())
                out = out.isNull() ? r : out.united(r);
        }
    }
    QRectF inner = clip;
    if (layer.masksToBounds) {
        const QRectF m = toRoot.mapRect(layer.bounds);
        inner = clip.isNull() ? m : clip.intersected(m);
        if (inner.isEmpty())
            return;
    }
    for (const auto& sub : layer.sublayers())
        paintedTree(*sub, toRoot, inner, op, now, onlyLive, live, out);
}

double liveTree(const Layer& layer, double now)
{
    if (layer.hidden)
        return 0;
    double rate = layer.liveRate(now);
    for (const auto& sub : layer.sublayers())
        rate = std::max(rate, liveTree(*sub, now));
    return rate;
}

} // namespace

namespace LayerRenderer {

void advance(Layer& root, double now)
{
    root.advance(now);
    for (const auto& sub : root.sublayers())
        advance(*sub, now);
}

namespace {

void draw(QPainter& painter, Layer& root, double now, const QRectF& clip, QRegion* fresh,
          QRegion* uncleared = nullptr, LayerRenderer::RepaintMemory* memory = nullptr)
{
    advance(root, now);
    const QTransform base = painter.worldTransform();
    const double opacity = painter.opacity();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const Target target{painter, base, base.inverted() * painter.deviceTransform(), fresh,
                        fresh ? fresh->boundingRect() : QRect(), uncleared, memory};
    drawTree(target, root, QTransform(), clip, float(opacity), now);
    if (uncleared && !uncleared->isEmpty())
        clearPixels(target, *uncleared);
    painter.setWorldTransform(base);
    painter.setOpacity(opacity);
}

} // namespace

void render(QPainter& painter, Layer& root, double now, const QRectF& clip)
{
    draw(painter, root, now, clip, nullptr);
}

QRect repaint(QPainter& painter, Layer& root, double now, const QRectF& area, bool alreadyClear,
              RepaintMemory* memory)
{
    painter.save();
    const QTransform base = painter.worldTransform();
    QRect pixels = DevicePixels::bounds(painter);
    if (!area.isNull())
        pixels &= painter.deviceTransform().mapRect(area).toRect();
    // Clipped and cleared in whole device pixels, so every pixel drawn is known to be clear.
    DevicePixels::use(painter);
    painter.setClipRect(pixels, Qt::IntersectClip);
    painter.setWorldTransform(base);
    QRegion fresh(pixels);
    QRegion uncleared = alreadyClear ? QRegion() : QRegion(pixels);
    // A device cleared by someone else is not one whose pixels the memory knows.
    if (alreadyClear && memory)
        memory->forget();
    draw(painter, root, now, area, &fresh, alreadyClear ? nullptr : &uncleared,
         alreadyClear ? nullptr : memory);
    painter.restore();
    return pixels;
}

QImage snapshot(Layer& root, const QSizeF& size, double scale, double now)
{
    const int w = std::max(1, int(std::ceil(size.width() * scale - 1e-9)));
    const int h = std::max(1, int(std::ceil(size.height() * scale - 1e-9)));
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.scale(scale, scale);
    QRegion fresh(image.rect());
    draw(p, root, now, QRectF(), &fresh);
    p.end();
    return image;
}

QRectF paintedRect(const Layer& root, double now)
{
    QRectF out;
    paintedTree(root, QTransform(), QRectF(), 1, now, false, false, out);
    return out;
}

QRectF liveRect(const Layer& root, double now)
{
    QRectF out;
    paintedTree(root, QTransform(), QRectF(), 1, now, true, false, out);
    return out;
}

double liveRate(const Layer& root, double now)
{
    return liveTree(root, now);
}

} // namespace LayerRenderer
