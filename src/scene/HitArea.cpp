/*
 * Uses one list of shapes in two ways: grabbed() tests a point against them in turn, and pixels()
 * scans them row by row into a region. For each row, spanOf() gives the width a shape keeps over
 * the row's full height, which is rounded inward to whole pixels, merged with its neighbours and
 * stacked with equal rows into rectangles. Both ways have to agree on edges and on the clip line,
 * or the region would take presses that grab nothing.
 */
#include "scene/HitArea.h"

#include <QRect>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The x interval that a band of the plane from y0 to y1 shares with a shape, or none.
bool spanOf(const HitArea::Shape& s, double y0, double y1, double& lo, double& hi)
{
    using Kind = HitArea::Shape::Kind;
    switch (s.kind) {
    case Kind::box:
        // A row contains its top edge but not its bottom one, so y0 must lie strictly inside the
        // open box while y1 may touch its lower side.
        if (!(y0 > s.centre.y && y1 <= s.radius.y))
            return false;
        lo = s.centre.x;
        hi = s.radius.x;
        return true;
    case Kind::disc:
    case Kind::ellipse: {
        // A disc or an ellipse is narrowest at the band's edge farther from its centre.
        const double d = std::max(std::abs(y0 - s.centre.y), std::abs(y1 - s.centre.y));
        const double ry = s.kind == Kind::disc ? s.radius.x : s.radius.y;
        // The squared half-width as a share of the full one. With radius 10 and a band 5 to 6
        // below the centre, d is 6, t is 0.64 and w is 8. Zero or less means the band reaches the
        // tip or passes it.
        const double t = 1 - (d / ry) * (d / ry);
        if (!(t > 0))
            return false;
        const double w = s.radius.x * std::sqrt(t);
        lo = s.centre.x - w;
        hi = s.centre.x + w;
        return true;
    }
    }
    return false;
}

// The shape's top and bottom.
std::pair<double, double> heightOf(const HitArea::Shape& s)
{
    using Kind = HitArea::Shape::Kind;
    switch (s.kind) {
    case Kind::box:
        return {s.centre.y, s.radius.y};
    case Kind::disc:
        return {s.centre.y - s.radius.x, s.centre.y + s.radius.x};
    case Kind::ellipse:
        return {s.centre.y - s.radius.y, s.centre.y + s.radius.y};
    }
    return {0, 0};
}

} // namespace

HitArea::Shape HitArea::disc(Vec2 centre, double radius, int grabs)
{
    return {Shape::Kind::disc, centre, Vec2(radius, radius), grabs};
}

HitArea::Shape HitArea::ellipse(Vec2 centre, double rx, double ry, int grabs)
{
    return {Shape::Kind::ellipse, centre, Vec2(rx, ry), grabs};
}

HitArea::Shape HitArea::box(Vec2 topLeft, Vec2 bottomRight, int grabs)
{
    // A box stores its two corners in the fields for centre and radius, so readers must look at
    // the kind first.
    return {Shape::Kind::box, topLeft, bottomRight, grabs};
}

int HitArea::grabbed(Vec2 p) const
{
    // A point exactly on the clip line still counts, as does a row that starts on it in pixels().
    if (p.y < clipTop)
        return -1;
    // Where shapes overlap, the one added first wins.
    for (const Shape& s : shapes) {
        switch (s.kind) {
        case Shape::Kind::disc:
            if ((p - s.centre).len() < s.radius.x)
                return s.grabs;
            break;
        case Shape::Kind::ellipse: {
            const double ex = (p.x - s.centre.x) / s.radius.x;
            const double ey = (p.y - s.centre.y) / s.radius.y;
            if (ex * ex + ey * ey <= 1)
                return s.grabs;
            break;
        }
        case Shape::Kind::box:
            if (p.x > s.centre.x && p.x < s.radius.x && p.y > s.centre.y && p.y < s.radius.y)
                return s.grabs;
            break;
        }
    }
    return -1;
}

QRegion HitArea::pixels(double ratio) const
{
    // Written as a negation so that a NaN ratio is turned away too.
    if (shapes.empty() || !(ratio > 0))
        return {};
    double top = std::numeric_limits<double>::infinity();
    double bottom = -top;
    for (const Shape& s : shapes) {
        const auto [shapeTop, shapeBottom] = heightOf(s);
        top = std::min(top, shapeTop);
        bottom = std::max(bottom, shapeBottom);
    }
    top = std::max(top, clipTop);
    if (!(top < bottom))
        return {};

    // Row by row: each shape's whole pixels, merged into spans; rows with the same spans make
    // one band, as the X server's banded rectangles want.
    std::vector<QRect> rects;
    std::vector<std::pair<int, int>> spans, band;
    int bandTop = 0;
    // `bandBottom` is the first row after the band. An empty band adds no rectangle, so gaps
    // between shapes need no special case.
    auto closeBand = [&](int bandBottom) {
        for (const auto& [first, last] : band)
            rects.emplace_back(first, bandTop, last - first + 1, bandBottom - bandTop);
        band.clear();
    };
    const int firstRow = int(std::floor(top * ratio));
    const int lastRow = int(std::ceil(bottom * ratio));
    for (int j = firstRow; j <= lastRow; ++j) {
        const double y0 = j / ratio;
        const double y1 = (j + 1) / ratio;
        spans.clear();
        if (y0 >= clipTop) {
            for (const Shape& s : shapes) {
                double lo = 0, hi = 0;
                if (!spanOf(s, y0, y1, lo, hi))
                    continue;
                // Pixels i with lo < i / ratio and (i + 1) / ratio <= hi: the pointer may be
                // anywhere from i to just short of i + 1.
                const int first = int(std::floor(lo * ratio)) + 1;
                // At ratio 2, a span from 10.2 to 15.3 gives first 21 and last 29: pixel 21 starts
                // at 10.5 and pixel 29 ends at 15.
                const int last = int(std::floor(hi * ratio)) - 1;
                if (first <= last)
                    spans.emplace_back(first, last);
            }
            std::sort(spans.begin(), spans.end());
            size_t merged = 0;
            for (size_t k = 0; k < spans.size(); ++k) {
                // Ends are inclusive, so the plus one also joins spans that merely touch: 3 to 7
                // and 8 to 12 become 3 to 12. QRegion::setRects needs this, as rectangles side by
                // side in a band may not abut.
                if (merged > 0 && spans[k].first <= spans[merged - 1].second + 1)
                    spans[merged - 1].second = std::max(spans[merged - 1].second, spans[k].second);
                else
                    spans[merged++] = spans[k];
            }
            spans.resize(merged);
        }
        if (spans != band) {
            closeBand(j);
            band = spans;
            bandTop = j;
        }
    }
    closeBand(lastRow + 1);

    QRegion region;
    if (!rects.empty())
        region.setRects(rects.data(), int(rects.size()));
    return region;
}
