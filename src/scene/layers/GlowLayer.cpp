#include "scene/layers/GlowLayer.h"

#include "scene/layers/DevicePixels.h"

#include <QPaintEngine>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Alpha levels of the glow by squared distance from its centre: fine enough that a level is
// off by less than half a step outside the innermost twentieth of the radius.
constexpr int levelCount = 8192;

// An alpha below half a level is drawn as nothing.
constexpr double shows = 0.5 / 255;

} // namespace

void GlowLayer::setGradient(const Gradient& gradient)
{
    gradient_ = gradient;
    at.clear();
    alphas.clear();
    oneColour = !gradient.stops.isEmpty();
    for (const QGradientStop& stop : gradient.stops) {
        at.push_back(stop.first);
        alphas.push_back(stop.second.alphaF());
        if ((stop.second.rgb() & 0xffffff) != (gradient.stops.first().second.rgb() & 0xffffff))
            oneColour = false;
    }
    colour = oneColour ? gradient.stops.first().second.rgb() : 0;
}

double GlowLayer::visibleRadius(double opacity) const
{
    if (at.empty() || !(opacity > 0))
        return 0;
    const double threshold = shows / opacity;
    // Padded past the edge: the glow fills the corners of its bounds.
    if (alphas.back() >= threshold)
        return M_SQRT2;
    for (size_t i = at.size() - 1; i-- > 0;) {
        if (alphas[i] >= threshold) {
            // Where the segment from stop i to stop i + 1 falls below the threshold.
            const double fall = alphas[i] - alphas[i + 1];
            const double f = fall > 0 ? (alphas[i] - threshold) / fall : 1;
            return std::clamp(at[i] + (at[i + 1] - at[i]) * f, 0.0, M_SQRT2);
        }
    }
    return 0;
}

QRectF GlowLayer::contentsRect(double /*now*/) const
{
    if (bounds.isEmpty())
        return {};
    const double r = std::min(bounds.width(), bounds.height()) / 2 * visibleRadius(1);
    const QPointF c = bounds.center();
    return QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r).intersected(bounds);
}

void GlowLayer::drawWithPainter(QPainter& painter) const
{
    const double r = std::min(bounds.width(), bounds.height()) / 2;
    QRadialGradient radial(bounds.center(), r);
    radial.setStops(gradient_.stops);
    radial.setSpread(QGradient::PadSpread);
    radial.setInterpolationMode(QGradient::ComponentInterpolation);
    painter.fillRect(contentsRect(0), QBrush(radial));
}

GlowLayer::Plan GlowLayer::plan(QPainter& painter) const
{
    Plan out;
    if (bounds.isEmpty() || at.empty())
        return out;
    const QTransform device = painter.deviceTransform();
    const double sx = std::hypot(device.m11(), device.m12());
    const double sy = std::hypot(device.m21(), device.m22());
    const bool round =
        std::abs(sx - sy) <= 1e-9 * sx &&
        std::abs(device.m11() * device.m21() + device.m12() * device.m22()) <= 1e-9 * sx * sy;
    const QPainter::CompositionMode mode = painter.compositionMode();
    if (!oneColour || !round || device.type() > QTransform::TxRotate ||
        (mode != QPainter::CompositionMode_SourceOver &&
         mode != QPainter::CompositionMode_Source)) {
        out.withPainter = true;
        return out;
    }
    out.opacity = std::min(painter.opacity(), 1.0);
    const double visible = visibleRadius(out.opacity);
    if (visible <= 0)
        return out;

    // On the device: the centre snapped to the nearest pixel corner, so the glow is the same in
    // its four quarters (moved by half a pixel at most, as any picture copied pixel for pixel).
    const QPointF c = device.map(bounds.center());
    out.cx = int(std::lround(c.x()));
    out.cy = int(std::lround(c.y()));
    out.radius = std::min(bounds.width(), bounds.height()) / 2 * sx;
    out.reach = out.radius * visible;
    out.r = int(std::ceil(out.reach));
    QRect area(out.cx - out.r, out.cy - out.r, 2 * out.r, 2 * out.r);
    area &= device.mapRect(bounds).toAlignedRect();
    if (painter.hasClipping())
        area &= device.mapRect(painter.clipBoundingRect()).toAlignedRect();
    area &= DevicePixels::bounds(painter);
    if (area.isEmpty())
        return out;

    // Replacing the pixels of a plain image inside one clipping rectangle, the rows go
    // straight to it: the copy the painter would make of them, without the strips.
    painter.save();
    DevicePixels::use(painter);
    if (mode == QPainter::CompositionMode_Source && painter.device() &&
        painter.device()->devType() == QInternal::Image &&
        painter.deviceTransform().type() == QTransform::TxNone &&
        painter.paintEngine()->systemClip().isEmpty()) {
        auto* image = static_cast<QImage*>(painter.device());
        const QRegion clip = painter.hasClipping() ? painter.clipRegion() : QRegion(image->rect());
        if (image->format() == QImage::Format_ARGB32_Premultiplied && clip.rectCount() == 1) {
            area &= clip.boundingRect() & image->rect();
            out.straight = image;
        }
    }
    painter.restore();
    out.area = area;
    return out;
}

QRect GlowLayer::replacedPixels(QPainter& painter, double /*now*/) const
{
    const Plan p = plan(painter);
    return p.straight ? p.area : QRect();
}

void GlowLayer::drawContents(QPainter& painter, double /*now*/)
{
    const Plan planned = plan(painter);
    if (planned.withPainter) {
        drawWithPainter(painter);
        return;
    }
    const QRect& area = planned.area;
    if (area.isEmpty())
        return;
    const int cx = planned.cx, cy = planned.cy, r = planned.r;
    const double radius = planned.radius, reach = planned.reach, opacity = planned.opacity;
    QImage* const straight = planned.straight;

    // Distances measured in half pixels, squared: a pixel i columns and j rows from the centre
    // corner lies at k = (2i + 1)^2 + (2j + 1)^2, and the glow reaches to k < kEnd.
    const double kEnd = 4 * reach * reach;
    const auto kMax = static_cast<std::int64_t>(std::ceil(kEnd));
    const std::uint64_t toLevel = (std::uint64_t(levelCount) << 32) / std::uint64_t(kMax);
    // The fraction of the radius at the middle of each level's span of squared distances.
    static const std::vector<double> roots = [] {
        std::vector<double> v(levelCount);
        for (int i = 0; i < levelCount; ++i)
            v[size_t(i)] = std::sqrt((i + 0.5) / levelCount);
        return v;
    }();
    QRgb palette[256];
    for (int q = 0; q < 256; ++q)
        palette[q] = qRgba((qRed(colour) * q + 127) / 255, (qGreen(colour) * q + 127) / 255,
                           (qBlue(colour) * q + 127) / 255, q);
    // Level by level, one segment of the gradient after the other: its alpha is linear in the
    // fraction of the radius there.
    levels.resize(levelCount);
    {
        const double reachT = std::sqrt(double(kMax) / 4) / radius;
        const double gain = 255 * opacity;
        QRgb* out = levels.data();
        auto level = [&](double v) { return palette[std::clamp(int(v), 0, 255)]; };
        size_t i = 0;
        auto upTo = [&](double t) {
            return size_t(std::upper_bound(roots.begin(), roots.end(), t / reachT) - roots.begin());
        };
        for (const size_t end = upTo(at.front()); i < end; ++i)
            out[i] = level(gain * alphas.front() + 0.5);
        for (size_t s = 1; s < at.size(); ++s) {
            const double span = at[s] - at[s - 1];
            const double slope = span > 0 ? (alphas[s] - alphas[s - 1]) / span : 0;
            const double c0 = gain * (alphas[s - 1] - slope * at[s - 1]) + 0.5;
            const double c1 = gain * slope * reachT;
            for (const size_t end = upTo(at[s]); i < end; ++i)
                out[i] = level(c0 + c1 * roots[i]);
        }
        for (; i < size_t(levelCount); ++i)
            out[i] = level(gain * alphas.back() + 0.5);
    }

    painter.save();
    DevicePixels::use(painter);
    painter.setOpacity(1);
    // Otherwise rows are made in two strips, the one going down from the centre and the one
    // going up, each put on the device when full: small enough to stay in the cache until then.
    const int width = area.width();
    const int stripRows = std::clamp(65536 / width, 16, 256);
    if (!straight)
        for (QImage* strip : {&below, &above})
            if (strip->width() < width || strip->height() < stripRows)
                *strip = QImage(width, stripRows, QImage::Format_ARGB32_Premultiplied);
    int belowTop = 0, belowRows = 0, aboveBottom = 0, aboveRows = 0;
    auto putBelow = [&] {
        if (belowRows && !straight)
            painter.drawImage(QPoint(area.left(), belowTop), below, QRect(0, 0, width, belowRows));
        belowRows = 0;
    };
    auto putAbove = [&] {
        if (aboveRows && !straight)
            painter.drawImage(QPoint(area.left(), aboveBottom - aboveRows + 1), above,
                              QRect(0, stripRows - aboveRows, width, aboveRows));
        aboveRows = 0;
    };

    // One row across the whole glow, pixel cx - r first: its right half is computed and
    // mirrored to its left, then the row is copied to the rows above and below the centre.
    row.assign(size_t(2 * r), 0u);
    QRgb* const middle = row.data() + r;
    const QRgb* const lut = levels.data();
    const int from = area.left() - (cx - r);
    const auto bytes = size_t(width) * sizeof(QRgb);
    int reached = r;
    for (int j = 0; j < r; ++j) {
        const int down = cy + j;
        const int up = cy - 1 - j;
        const bool downIn = down >= area.top() && down <= area.bottom();
        const bool upIn = up >= area.top() && up <= area.bottom();
        if (!downIn && !upIn)
            continue;
        // The pixels i of the half row with (2i + 1)^2 < kMax - kj.
        const std::int64_t kj = std::int64_t(2 * j + 1) * (2 * j + 1);
        int n = 0;
        if (kj < kMax) {
            n = std::clamp(int((std::sqrt(double(kMax - kj)) - 1) / 2), 0, r);
            while (n > 0 && kj + std::int64_t(2 * n - 1) * (2 * n - 1) >= kMax)
                --n;
            while (n < r && kj + std::int64_t(2 * n + 1) * (2 * n + 1) < kMax)
                ++n;
        }
        std::uint64_t k = std::uint64_t(kj) + 1;
        std::uint64_t step = 8;
        for (int i = 0; i < n; ++i, k += step, step += 8) {
            const QRgb v = lut[(k * toLevel) >> 32];
            middle[i] = v;
            middle[-1 - i] = v;
        }
        // The glow narrows row by row: what the wider row before left beyond it is cleared.
        if (n < reached) {
            std::fill(middle + n, middle + reached, 0u);
            std::fill(middle - reached, middle - n, 0u);
        }
        reached = n;
        if (straight) {
            // The pixels the painter draws on: scanLine() could detach them from it.
            const auto to = [&](int y) {
                return reinterpret_cast<QRgb*>(const_cast<uchar*>(straight->constScanLine(y))) +
                       area.left();
            };
            if (downIn)
                std::memcpy(to(down), row.data() + from, bytes);
            if (upIn)
                std::memcpy(to(up), row.data() + from, bytes);
            continue;
        }
        if (downIn) {
            if (!belowRows)
                belowTop = down;
            std::memcpy(below.scanLine(belowRows), row.data() + from, bytes);
            if (++belowRows == stripRows)
                putBelow();
        }
        if (upIn) {
            if (!aboveRows)
                aboveBottom = up;
            std::memcpy(above.scanLine(stripRows - 1 - aboveRows), row.data() + from, bytes);
            if (++aboveRows == stripRows)
                putAbove();
        }
    }
    putBelow();
    putAbove();
    painter.restore();
}
