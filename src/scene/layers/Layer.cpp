/*
 * Keeps a layer's tree links and keyed animations, works out its opacity and transform at a clock
 * time, and paints its image. A parent owns its sublayers through shared pointers while they point
 * back with a raw one, so adding, removing and destroying update both sides. Animated values
 * override the stored opacity and scale without being written to them. Drawing and the reported
 * contents rectangle both start from the image's visible part, which is found once and remembered
 * under the image's cacheKey.
 */
#include "scene/layers/Layer.h"

#include "scene/layers/DevicePixels.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>

namespace {

QRect scanOpaque(const QImage& img)
{
    // The scan below reads each pixel as a 32-bit QRgb, so an image in another format counts as
    // visible throughout.
    if (img.format() != QImage::Format_ARGB32_Premultiplied &&
        img.format() != QImage::Format_ARGB32)
        return img.rect();
    // The limits start inverted so the first visible pixel sets them all, and bottom stays -1 if
    // there is none.
    int top = img.height(), bottom = -1, left = img.width(), right = -1;
    for (int y = 0; y < img.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        int first = -1;
        int last = -1;
        for (int x = 0; x < img.width(); ++x) {
            if (qAlpha(row[x])) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        if (first < 0)
            continue;
        top = std::min(top, y);
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    if (bottom < 0)
        return QRect();
    // One pixel of margin keeps the filtered edge of the picture.
    return QRect(QPoint(left, top), QPoint(right, bottom)).adjusted(-1, -1, 1, 1) & img.rect();
}

// Images are shared between layers and swapped back and forth (sprite frames): each is
// scanned once.
QRect cachedOpaque(const QImage& img)
{
    static std::mutex lock;
    static std::unordered_map<qint64, QRect> known;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (auto it = known.find(img.cacheKey()); it != known.end())
            return it->second;
    }
    // The scan runs with the lock released, so a large image holds up no other thread. Two threads
    // may then scan the same image, which is harmless: both get the same rectangle and emplace
    // keeps the first.
    const QRect r = scanOpaque(img);
    std::lock_guard<std::mutex> guard(lock);
    // Bounds the memory taken by images long gone; dropping everything costs only new scans.
    if (known.size() > 1024)
        known.clear();
    known.emplace(img.cacheKey(), r);
    return r;
}

} // namespace

Layer::~Layer()
{
    // A sublayer can outlive its parent when someone else shares it, and would otherwise keep a
    // dangling pointer.
    for (auto& sub : sublayers_)
        sub->superlayer_ = nullptr;
}

void Layer::setContents(const QImage& image)
{
    contents = image.format() == QImage::Format_ARGB32_Premultiplied || image.isNull()
                   ? image
                   : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QRectF Layer::frame() const
{
    const QSizeF size = bounds.size();
    // With position (100, 100), anchor (0.5, 0.5) and size 40 x 20, the frame starts at (80, 90).
    return QRectF(position.x() - anchorPoint.x() * size.width(),
                  position.y() - anchorPoint.y() * size.height(), size.width(), size.height());
}

void Layer::setFrame(const QRectF& f)
{
    // The origin of the bounds stays, so the layer's inner coordinates don't shift.
    bounds.setSize(f.size());
    position = QPointF(f.x() + anchorPoint.x() * f.width(), f.y() + anchorPoint.y() * f.height());
}

void Layer::addSublayer(const Ptr& layer)
{
    if (!layer || layer.get() == this)
        return;
    // The argument may be a reference into the old parent's own list, which the removal changes;
    // this copy keeps the layer alive meanwhile. Adding a layer again to the same parent moves it
    // to the end.
    const Ptr keep = layer;
    keep->removeFromSuperlayer();
    keep->superlayer_ = this;
    sublayers_.push_back(keep);
}

void Layer::removeFromSuperlayer()
{
    if (!superlayer_)
        return;
    auto& list = superlayer_->sublayers_;
    // Cleared before the erase, which may release the last owner and destroy this layer; from then
    // on no member may be touched.
    superlayer_ = nullptr;
    list.erase(
        std::remove_if(list.begin(), list.end(), [this](const Ptr& p) { return p.get() == this; }),
        list.end());
}

void Layer::addAnimation(const std::string& key, KeyframeAnimation animation)
{
    for (auto& [k, a] : animations_) {
        if (k == key) {
            // Replaced in place, so the animation keeps its turn in the order: among those on one
            // property, the later overrides.
            a = std::move(animation);
            return;
        }
    }
    animations_.emplace_back(key, std::move(animation));
}

void Layer::removeAnimation(const std::string& key)
{
    animations_.erase(std::remove_if(animations_.begin(), animations_.end(),
                                     [&](const auto& e) { return e.first == key; }),
                      animations_.end());
}

const KeyframeAnimation* Layer::animation(const std::string& key) const
{
    for (const auto& [k, a] : animations_)
        if (k == key)
            return &a;
    return nullptr;
}

float Layer::presentationOpacity(double now) const
{
    float value = opacity;
    for (const auto& [k, a] : animations_)
        if (a.keyPath == "opacity")
            if (auto v = a.valueAt(now))
                value = float(*v);
    return value;
}

QTransform Layer::presentationTransform(double now) const
{
    QTransform t = transform;
    for (const auto& [k, a] : animations_) {
        if (a.keyPath != "transform.scale")
            continue;
        if (auto v = a.valueAt(now)) {
            // Replace the scale of a rotation-and-uniform-scale transform, keeping its turn.
            const double current = std::hypot(t.m11(), t.m12());
            // For a stored scale of 2 and an animated 3, f is 1.5: the animated scale replaces the
            // stored one rather than multiplying it. The result carries no translation. A scale
            // near zero has no turn left to recover, hence the plain scale.
            const double f = current > 1e-12 ? *v / current : 0;
            if (current > 1e-12)
                t = QTransform(t.m11() * f, t.m12() * f, t.m21() * f, t.m22() * f, 0, 0);
            else
                t = QTransform::fromScale(*v, *v);
        }
    }
    return t;
}

QTransform Layer::toSuperlayer(double now) const
{
    const QPointF anchor(bounds.x() + anchorPoint.x() * bounds.width(),
                         bounds.y() + anchorPoint.y() * bounds.height());
    const QTransform t = presentationTransform(now);
    // Layer point -> relative to the anchor -> transformed -> placed at `position`.
    return QTransform::fromTranslate(-anchor.x(), -anchor.y()) * t *
           QTransform::fromTranslate(position.x(), position.y());
}

QRect Layer::opaqueArea() const
{
    // Writing to an image or assigning another changes its key, so direct changes to `contents`
    // are noticed too.
    if (opaqueKey != contents.cacheKey()) {
        opaque = cachedOpaque(contents);
        opaqueKey = contents.cacheKey();
    }
    return opaque;
}

void Layer::drawContents(QPainter& painter, double /*now*/)
{
    if (contents.isNull() || bounds.isEmpty())
        return;
    if (contentsGravity == Gravity::resize) {
        const QRect source = opaqueArea();
        if (source.isEmpty())
            return;
        const double sx = bounds.width() / contents.width();
        const double sy = bounds.height() / contents.height();
        const QRectF target(bounds.x() + source.x() * sx, bounds.y() + source.y() * sy,
                            source.width() * sx, source.height() * sy);
        const QTransform device = painter.deviceTransform();
        // A turn so slight that no corner moves by half a pixel is drawn as none.
        const double shear = std::max(std::abs(device.m21() * target.top()),
                                      std::abs(device.m21() * target.bottom())) +
                             std::max(std::abs(device.m12() * target.left()),
                                      std::abs(device.m12() * target.right()));
        // Mirrored pictures fail the sign tests, and sheared or perspective ones the type tests;
        // they go to the painter below.
        if (device.m11() > 0 && device.m22() > 0 &&
            (device.type() <= QTransform::TxScale ||
             (device.type() <= QTransform::TxRotate && shear < 0.5))) {
            const QTransform axis(device.m11(), 0, 0, device.m22(), device.dx(), device.dy());
            const QRectF onDevice = axis.mapRect(target);
            // Within a pixel of the picture's own size: a plain copy at the nearest pixel, the
            // painter's fastest path.
            if (std::abs(onDevice.width() - source.width()) < 1 &&
                std::abs(onDevice.height() - source.height()) < 1) {
                painter.save();
                DevicePixels::use(painter);
                painter.drawImage(
                    QPoint(int(std::lround(onDevice.x())), int(std::lround(onDevice.y()))),
                    contents, source);
                painter.restore();
                return;
            }
            // At another size: drawn once into a picture of whole device pixels, where it falls
            // within them, and copied while neither the contents nor that place change.
            const QPoint at(int(std::floor(onDevice.x())), int(std::floor(onDevice.y())));
            const QRectF within = onDevice.translated(-at);
            if (resampledKey != contents.cacheKey() || resampledFrom != source ||
                resampledWithin != within || resampledHints != painter.renderHints()) {
                resampled = QImage(int(std::ceil(within.right())), int(std::ceil(within.bottom())),
                                   QImage::Format_ARGB32_Premultiplied);
                resampled.fill(Qt::transparent);
                // Ends with this block, so painting on the picture is finished before it is
                // copied.
                QPainter into(&resampled);
                into.setRenderHints(painter.renderHints());
                into.drawImage(within, contents, QRectF(source));
                resampledKey = contents.cacheKey();
                resampledFrom = source;
                resampledWithin = within;
                resampledHints = painter.renderHints();
            }
            painter.save();
            DevicePixels::use(painter);
            painter.drawImage(at, resampled);
            painter.restore();
            return;
        }
        painter.drawImage(target, contents, QRectF(source));
        return;
    }
    // Centred contents keep their own size, whatever the bounds: 200 pixels at a ratio of 2 cover
    // 100 units.
    const double dpr = contents.devicePixelRatio();
    const QSizeF size(contents.width() / dpr, contents.height() / dpr);
    const QRectF target(bounds.center().x() - size.width() / 2,
                        bounds.center().y() - size.height() / 2, size.width(), size.height());
    painter.drawImage(target, contents);
}

QRectF Layer::contentsRect(double /*now*/) const
{
    // Follows the same cases and arithmetic as drawContents; a change to one belongs in the other.
    if (contents.isNull() || bounds.isEmpty())
        return {};
    if (contentsGravity == Gravity::resize) {
        const QRect source = opaqueArea();
        if (source.isEmpty())
            return {};
        const double sx = bounds.width() / contents.width();
        const double sy = bounds.height() / contents.height();
        return QRectF(bounds.x() + source.x() * sx, bounds.y() + source.y() * sy,
                      source.width() * sx, source.height() * sy);
    }
    const double dpr = contents.devicePixelRatio();
    const QSizeF size(contents.width() / dpr, contents.height() / dpr);
    return QRectF(bounds.center().x() - size.width() / 2, bounds.center().y() - size.height() / 2,
                  size.width(), size.height());
}

double Layer::liveRate(double now) const
{
    // One redraw serves all animations, so the fastest sets the pace: 15 and 30 give 30, not 45.
    // One yet to begin counts already.
    double rate = 0;
    for (const auto& [k, a] : animations_)
        if (a.runningAt(now))
            rate = std::max(rate, a.preferredFps);
    return rate;
}
