/*
 * Draws shapes, gradients and images through one shared step that puts the current shadow beneath
 * them. Shadow and line style live in a state stack kept in step with the painter's own, so saves
 * and restores must be paired here. With a shadow on, the shape is drawn twice: first into a
 * scratch bitmap whose blurred alpha becomes the shadow, then on the real painter. Gradients cover
 * the whole clip, or the whole device without one.
 */
#include "art/Canvas.h"

#include "art/Blur.h"
#include "art/Colors.h"

#include <QPaintDevice>

#include <algorithm>
#include <cmath>

namespace {

// The other platform's default limit of 10 is the miter's full length over the line width;
// Qt measures from the join point, which is half of that.
constexpr double miterLimit = 5.0;

QPainterPath windingCopy(const QPainterPath& path)
{
    if (path.fillRule() == Qt::WindingFill)
        return path;
    QPainterPath copy = path;
    copy.setFillRule(Qt::WindingFill);
    return copy;
}

// An image already reports its size in pixels. For other devices the scaled size is rounded up so
// that a partial pixel is covered: a width of 101 at ratio 1.5 gives 152.
QSize devicePixels(const QPaintDevice* device)
{
    if (device->devType() == QInternal::Image)
        return static_cast<const QImage*>(device)->size();
    const double ratio = device->devicePixelRatioF();
    return QSize(static_cast<int>(std::ceil(device->width() * ratio)),
                 static_cast<int>(std::ceil(device->height() * ratio)));
}

} // namespace

void setDashes(QPen& pen, std::span<const double> lengths, double phase)
{
    double total = 0;
    bool valid = !lengths.empty();
    for (double l : lengths) {
        valid = valid && std::isfinite(l) && l >= 0;
        total += l;
    }
    // A list that is empty, sums to zero or holds a negative or non-finite length gives a solid
    // line.
    if (!valid || !(total > 0)) {
        pen.setStyle(Qt::SolidLine);
        return;
    }
    // Lengths 4 and 2 with a pen of width 2 become 2 and 1, and a phase of 2 becomes 1. A
    // zero-width pen uses 1 to avoid dividing by zero.
    const double unit = pen.widthF() > 0 ? pen.widthF() : 1.0;
    QList<qreal> pattern;
    // An odd list repeats with on and off swapped, as dash lists do elsewhere; Qt wants pairs.
    const int repeats = lengths.size() % 2 ? 2 : 1;
    for (int r = 0; r < repeats; ++r)
        for (double l : lengths)
            pattern.append(l / unit);
    pen.setDashPattern(pattern);
    pen.setDashOffset(std::isfinite(phase) ? phase / unit : 0.0);
}

Canvas::Canvas(QPainter& painter)
    : p(painter)
{
}

void Canvas::save()
{
    saved.push_back(state);
    p.save();
}

void Canvas::restore()
{
    // An unmatched restore is ignored. Passing it on could undo a save that the painter's owner
    // made outside this class.
    if (saved.empty())
        return;
    state = std::move(saved.back());
    saved.pop_back();
    p.restore();
}

void Canvas::shadow(double dx, double dy, double blur, const RGBA& color, double scale)
{
    state.shadowOn = true;
    state.shadowDx = dx * scale;
    state.shadowDy = dy * scale;
    // A blur of 8 at scale 2 gives sigma 8, and an offset of 3 becomes 6 device pixels.
    state.shadowSigma = std::max(0.0, blur * scale / 2.0);
    state.shadowColor = color;
    if (!std::isfinite(state.shadowDx) || !std::isfinite(state.shadowDy) ||
        !std::isfinite(state.shadowSigma))
        state.shadowOn = false;
}

void Canvas::clearShadow()
{
    state.shadowOn = false;
}

bool Canvas::hasShadow() const
{
    // A fully transparent colour counts as no shadow, which skips the scratch bitmap.
    return state.shadowOn && state.shadowColor.a > 0;
}

void Canvas::setLineCap(Qt::PenCapStyle cap)
{
    state.cap = cap;
}

void Canvas::setLineJoin(Qt::PenJoinStyle join)
{
    state.join = join;
}

void Canvas::setDash(std::span<const double> lengths, double phase)
{
    state.dashes.assign(lengths.begin(), lengths.end());
    state.dashPhase = phase;
}

QPen Canvas::pen(const RGBA& color, double width) const
{
    QPen pen(toQColor(color), width, Qt::SolidLine, state.cap, state.join);
    pen.setMiterLimit(miterLimit);
    // The dashes are converted with the pen's width, so the width has to be set by now.
    if (!state.dashes.empty())
        setDashes(pen, state.dashes, state.dashPhase);
    return pen;
}

void Canvas::fill(const QPainterPath& path, const RGBA& color)
{
    fill(path, QBrush(toQColor(color)));
}

void Canvas::fill(const QPainterPath& path, const QBrush& brush)
{
    const QPainterPath winding = windingCopy(path);
    // The control point rectangle encloses the curves without computing their exact extent; bounds
    // may be too large but must not be too small.
    shadowed(winding.controlPointRect(),
             [&](QPainter& painter) { painter.fillPath(winding, brush); });
}

void Canvas::stroke(const QPainterPath& path, const RGBA& color, double width)
{
    const QPen strokePen = pen(color, width);
    // Allows for half the line width plus the longest miter: a width of 2 reaches 11 on each side.
    // Thinner lines are treated as width 1.
    const double reach = std::max(width, 1.0) * (0.5 + miterLimit);
    const QRectF bounds = path.controlPointRect().adjusted(-reach, -reach, reach, reach);
    shadowed(bounds, [&](QPainter& painter) { painter.strokePath(path, strokePen); });
}

void Canvas::clip(const QPainterPath& path)
{
    // Intersecting means a clip can only shrink; restore() brings back the wider one.
    p.setClipPath(windingCopy(path), Qt::IntersectClip);
}

QRectF Canvas::coverage() const
{
    if (p.hasClipping())
        return p.clipBoundingRect();
    bool invertible = false;
    const QTransform toLogical = p.deviceTransform().inverted(&invertible);
    if (!invertible)
        return QRectF();
    return toLogical.mapRect(QRectF(QPointF(0, 0), devicePixels(p.device())));
}

void Canvas::radial(const Gradient& g, Vec2 c, double r, double sx, double sy)
{
    // Written as !(r > 0) so that NaN is rejected too. A zero scale would flatten the frame and
    // leave it without an inverse.
    if (!(r > 0) || !std::isfinite(r) || sx == 0 || sy == 0)
        return;
    p.save();
    p.translate(c.point());
    p.scale(sx, sy);
    QRadialGradient radial(QPointF(0, 0), r);
    radial.setStops(g.stops);
    radial.setSpread(QGradient::PadSpread);
    radial.setInterpolationMode(QGradient::ComponentInterpolation);
    const QBrush brush(radial);
    // Must follow the translate and scale, since the area is measured in the current coordinates.
    // With r 10, sx 2 and sy 1 the gradient ends 20 across and 10 down from c.
    const QRectF area = coverage();
    if (!area.isEmpty())
        shadowed(area, [&](QPainter& painter) { painter.fillRect(area, brush); });
    p.restore();
}

void Canvas::linear(const Gradient& g, Vec2 a, Vec2 b)
{
    // Equal ends give the gradient no direction, so nothing is drawn.
    if (a == b)
        return;
    QLinearGradient linear(a.point(), b.point());
    linear.setStops(g.stops);
    linear.setSpread(QGradient::PadSpread);
    linear.setInterpolationMode(QGradient::ComponentInterpolation);
    const QBrush brush(linear);
    const QRectF area = coverage();
    if (!area.isEmpty())
        shadowed(area, [&](QPainter& painter) { painter.fillRect(area, brush); });
}

void Canvas::draw(const QImage& image, const QRectF& target)
{
    shadowed(target, [&](QPainter& painter) { painter.drawImage(target, image); });
}

void Canvas::shadowed(const QRectF& bounds, const std::function<void(QPainter&)>& paint)
{
    if (!hasShadow()) {
        paint(p);
        return;
    }

    // The shape is painted alone into a scratch bitmap in device pixels, its coverage blurred,
    // tinted and laid under the shape at the shadow offset, outside any transform.
    const QTransform toDevice = p.deviceTransform();
    const double ox = state.shadowDx;
    const double oy = state.shadowDy;
    // The offset is split so the bitmap lands on whole pixels and is not resampled. An offset of
    // 2.3 paints the scratch shifted by 0.3 and places it 2 further; -1.25 splits into 0.75 and
    // -2.
    const double ix = std::floor(ox);
    const double iy = std::floor(oy);
    // Three sigmas hold nearly all of the Gaussian, and 2 more pixels cover rounding and the
    // fractional shift. A sigma of 4 gives 14.
    const double margin = std::ceil(3.0 * state.shadowSigma) + 2.0;

    QRectF landing(QPointF(0, 0), devicePixels(p.device()));
    if (p.hasClipping())
        landing &= toDevice.mapRect(p.clipBoundingRect());
    // Works backwards from the pixels where the shadow may show to the source pixels that can
    // affect them, then keeps those near the shape. This bounds the bitmap when the shape is far
    // larger than the clip.
    const QRectF needed = landing.translated(-ox, -oy).adjusted(-margin, -margin, margin, margin) &
                          toDevice.mapRect(bounds).adjusted(-margin, -margin, margin, margin);
    const QRect region = needed.toAlignedRect();

    if (!region.isEmpty()) {
        QImage scratch(region.size(), QImage::Format_ARGB32_Premultiplied);
        if (!scratch.isNull()) {
            scratch.fill(Qt::transparent);
            {
                QPainter sp(&scratch);
                sp.setRenderHints(p.renderHints());
                sp.setTransform(toDevice * QTransform::fromTranslate(-region.x() + (ox - ix),
                                                                     -region.y() + (oy - iy)));
                paint(sp);
            }

            const int w = region.width();
            const int h = region.height();
            std::vector<float> alpha(static_cast<std::size_t>(w) * h);
            for (int y = 0; y < h; ++y) {
                const auto* row = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
                for (int x = 0; x < w; ++x)
                    alpha[static_cast<std::size_t>(y) * w + x] =
                        static_cast<float>(qAlpha(row[x])) / 255.0f;
            }
            blurPlane(alpha, w, h, 1, state.shadowSigma);

            const RGBA& c = state.shadowColor;
            const float ca = static_cast<float>(std::clamp(c.a, 0.0, 1.0));
            // The bitmap is premultiplied, so each channel carries the alpha. White at alpha 0.5
            // over coverage 0.5 stores 64 in all four bytes.
            const float cr = static_cast<float>(std::clamp(c.r, 0.0, 1.0)) * ca;
            const float cg = static_cast<float>(std::clamp(c.g, 0.0, 1.0)) * ca;
            const float cb = static_cast<float>(std::clamp(c.b, 0.0, 1.0)) * ca;
            const auto byte = [](float v) {
                return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
            };
            for (int y = 0; y < h; ++y) {
                auto* row = reinterpret_cast<QRgb*>(scratch.scanLine(y));
                for (int x = 0; x < w; ++x) {
                    const float a = alpha[static_cast<std::size_t>(y) * w + x];
                    row[x] = qRgba(byte(cr * a), byte(cg * a), byte(cb * a), byte(ca * a));
                }
            }

            bool invertible = false;
            // Leaves only what the painter applies after its world transform. Using the inverse as
            // the world transform cancels that, so bitmap pixels map one to one onto device
            // pixels. If no inverse exists, the shadow is left out and the shape is still painted.
            const QTransform base = p.worldTransform().inverted(&invertible) * toDevice;
            const QTransform deviceToWorld = base.inverted(&invertible);
            if (invertible) {
                p.save();
                p.setWorldTransform(deviceToWorld);
                p.drawImage(QPointF(region.x() + ix, region.y() + iy), scratch);
                p.restore();
            }
        }
    }
    // Painted last so that the shape covers its own shadow.
    paint(p);
}
