/*
 * Builds painter paths from points and simple shapes, or by moving the points of an existing path.
 * The initializer_list overloads wrap their list in a span and forward it, so the geometry is
 * written once. The builders set winding fill themselves because a new QPainterPath starts as
 * odd-even, while warp keeps the rule of its input.
 */
#include "art/Paths.h"

QPainterPath polygon(std::span<const Vec2> pts)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    if (pts.empty())
        return path;
    path.moveTo(pts[0].point());
    for (std::size_t i = 1; i < pts.size(); ++i)
        path.lineTo(pts[i].point());
    path.closeSubpath();
    return path;
}

QPainterPath polygon(std::initializer_list<Vec2> pts)
{
    return polygon(std::span<const Vec2>(pts.begin(), pts.size()));
}

QPainterPath ellipse(Vec2 c, double rx, double ry)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addEllipse(QRectF(c.x - rx, c.y - ry, 2 * rx, 2 * ry));
    return path;
}

QPainterPath roundedRect(const QRectF& rect, double radius)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QPainterPath warp(const QPainterPath& path, const std::function<Vec2(Vec2)>& f)
{
    // Moving the points in place keeps every element, its kind and the fill rule.
    QPainterPath out = path;
    for (int i = 0; i < out.elementCount(); ++i) {
        const QPainterPath::Element e = out.elementAt(i);
        const Vec2 q = f(Vec2(e.x, e.y));
        out.setElementPositionAt(i, q.x, q.y);
    }
    return out;
}

QPainterPath catmullRom(std::span<const Vec2> pts)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    const std::size_t n = pts.size();
    if (n < 2)
        return path;
    // Repeats the end points, so the first and last segments also have a neighbour on each side.
    const auto at = [&](std::ptrdiff_t i) {
        if (i < 0)
            return pts[0];
        if (i > static_cast<std::ptrdiff_t>(n) - 1)
            return pts[n - 1];
        return pts[static_cast<std::size_t>(i)];
    };
    path.moveTo(pts[0].point());
    for (std::ptrdiff_t i = 0; i + 1 < static_cast<std::ptrdiff_t>(n); ++i) {
        // The tangent at a point is half the step between its neighbours, and a cubic's control
        // lies a third along it, hence the sixth. For (0, 0), (6, 0), (12, 6) the first segment
        // gets controls (1, 0) and (4, -1).
        const Vec2 c1 = at(i) + (at(i + 1) - at(i - 1)) / 6.0;
        const Vec2 c2 = at(i + 1) - (at(i + 2) - at(i)) / 6.0;
        path.cubicTo(c1.point(), c2.point(), at(i + 1).point());
    }
    return path;
}

QPainterPath catmullRom(std::initializer_list<Vec2> pts)
{
    return catmullRom(std::span<const Vec2>(pts.begin(), pts.size()));
}
