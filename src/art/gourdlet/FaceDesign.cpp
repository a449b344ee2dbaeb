/*
 * Draws a carved face from the random generator and turns it into outlines, with x to the right
 * and y down. The constructor makes all the random draws; paths works from the stored values
 * alone, so it returns the same face each time. paths sizes and places the parts, then calls eye
 * once per side, nosePath, which may give nothing, and mouthPath. Teeth and crescents are made by
 * cutting one path out of another with subtracted.
 */
#include "art/gourdlet/FaceDesign.h"

#include "art/Paths.h"
#include "art/RNG.h"

#include <QTransform>

#include <cmath>

namespace {

// Repeated entries act as weights, since pick chooses among positions evenly: a classic face has
// triangle eyes half the time, and angry or diamond eyes a quarter each. The tables are static, so
// the returned references stay valid.
const std::vector<EyeKind>& eyeTable(CarveStyle carve)
{
    using E = EyeKind;
    static const std::vector<EyeKind> classic{E::triangle, E::triangle, E::angry, E::diamond};
    static const std::vector<EyeKind> spooky{E::angry, E::cat, E::angry, E::triangle};
    static const std::vector<EyeKind> cute{E::round, E::crescent, E::round, E::diamond};
    static const std::vector<EyeKind> mixed{E::triangle, E::angry,   E::round,
                                            E::crescent, E::diamond, E::cat};
    switch (carve) {
    case CarveStyle::classic:
        return classic;
    case CarveStyle::spooky:
        return spooky;
    case CarveStyle::cute:
        return cute;
    case CarveStyle::mixed:
        break;
    }
    return mixed;
}

// Weighted by repetition like the eyes: grin fills three of the four classic places and two of the
// six mixed ones.
const std::vector<MouthKind>& mouthTable(CarveStyle carve)
{
    using M = MouthKind;
    static const std::vector<MouthKind> classic{M::grin, M::grin, M::jagged, M::grin};
    static const std::vector<MouthKind> spooky{M::fangs, M::saw, M::jagged, M::fangs};
    static const std::vector<MouthKind> cute{M::smile, M::oh, M::grin, M::smile};
    static const std::vector<MouthKind> mixed{M::grin, M::jagged, M::fangs,
                                              M::saw,  M::grin,   M::smile};
    switch (carve) {
    case CarveStyle::classic:
        return classic;
    case CarveStyle::spooky:
        return spooky;
    case CarveStyle::cute:
        return cute;
    case CarveStyle::mixed:
        break;
    }
    return mixed;
}

const std::vector<NoseKind>& noseTable(CarveStyle carve)
{
    using N = NoseKind;
    static const std::vector<NoseKind> cute{N::round, N::none, N::inverted};
    static const std::vector<NoseKind> other{N::triangle, N::triangle, N::inverted, N::none};
    return carve == CarveStyle::cute ? cute : other;
}

// Boolean path operations flatten curves with a fixed tolerance in path units; the face is
// about one unit across, so the operation runs on a copy scaled up and the result is scaled
// back, keeping the outline smooth at any drawing size.
QPainterPath subtracted(QPainterPath a, QPainterPath b)
{
    constexpr double zoom = 1024.0;
    // The fill rule decides what counts as inside, so it is set before the subtraction.
    a.setFillRule(Qt::WindingFill);
    b.setFillRule(Qt::WindingFill);
    const QTransform up = QTransform::fromScale(zoom, zoom);
    const QTransform down = QTransform::fromScale(1.0 / zoom, 1.0 / zoom);
    QPainterPath result = down.map(up.map(a).subtracted(up.map(b)));
    result.setFillRule(Qt::WindingFill);
    return result;
}

QPainterPath rect(double x, double y, double w, double h)
{
    return polygon({Vec2(x, y), Vec2(x + w, y), Vec2(x + w, y + h), Vec2(x, y + h)});
}

// Lower and upper edge of a crescent-shaped mouth, each a quadratic sagging to its depth.
QPainterPath crescentMouth(double cx, double hw, double l, double lowerDepth, double upperDepth)
{
    QPainterPath p;
    p.moveTo(cx - hw, l);
    // A quadratic's middle lies halfway to its control point, so the depth is doubled: with l = 0
    // and a depth of 0.3 the control sits at 0.6 and the curve's lowest point at 0.3.
    p.quadTo(cx, l + 2 * lowerDepth, cx + hw, l);
    p.quadTo(cx, l + 2 * upperDepth, cx - hw, l);
    p.closeSubpath();
    return p;
}

} // namespace

// Each of the nine draws takes one generator step, whatever the style. Their order is part of the
// look: adding or moving one changes the values after it for the same seed.
FaceDesign::FaceDesign(RNG& rng, CarveStyle carve)
{
    eyes = rng.pick(eyeTable(carve));
    mouth = rng.pick(mouthTable(carve));
    nose = rng.pick(noseTable(carve));
    // In radians, about -9 to 17 degrees; a positive tilt lowers the outer end of both eyes.
    eyeTilt = rng.d(-0.15, 0.3);
    eyeSize = rng.d(0.92, 1.12);
    eyeSpacing = rng.d(0.94, 1.08);
    mouthWidth = rng.d(0.92, 1.08);
    mouthCurve = rng.d(0.9, 1.2);
    teeth = int(rng.i(2, 3));
}

// Gives the left eye, the right eye, the nose if there is one and the mouth, each as its own path.
std::vector<QPainterPath> FaceDesign::paths() const
{
    const double s = 0.27 * eyeSize;
    const double X = 0.36 * eyeSpacing;
    std::vector<QPainterPath> out;
    out.push_back(eye(eyes, Vec2(-X, -0.2), s, -1, eyeTilt));
    out.push_back(eye(eyes, Vec2(X, -0.2), s, 1, eyeTilt));
    // The nose hangs from the eye line by a distance that grows with the eyes: at eyeSize 1, s is
    // 0.27 and the nose centre lies at 0.2565 - 0.2 = 0.0565.
    if (auto n = nosePath(nose, Vec2(0, 0.95 * s - 0.2), s))
        out.push_back(*n);
    const double W = 1.12 * mouthWidth;
    // The height follows the width, so a wider mouth is also deeper: with both factors at 1, W is
    // 1.12 and H 0.3584.
    const double H = mouthCurve * 0.32 * W;
    out.push_back(mouthPath(Vec2(0, 0.36), W, H));
    return out;
}

// Shapes are given around the origin at unit size, with positive x pointing away from the nose;
// side is -1 for the left eye and 1 for the right.
QPainterPath FaceDesign::eye(EyeKind kind, Vec2 c, double s, double side, double tilt)
{
    // Flipping both x and the angle makes the eyes mirror images. Untilted with s = 0.27, the
    // corner (0.64, 0.44) lands at x = 0.36 + 0.1728 = 0.5328 on the right and at -0.5328 on the
    // left.
    const auto tilted = [=](Vec2 p) { return c + Vec2(side * p.x, p.y).rotated(side * tilt) * s; };
    const auto tiltedPolygon = [&](std::initializer_list<Vec2> pts) {
        std::vector<Vec2> mapped;
        for (const Vec2& p : pts)
            mapped.push_back(tilted(p));
        return polygon(mapped);
    };
    switch (kind) {
    case EyeKind::triangle:
        return tiltedPolygon({Vec2(0.05, -0.62), Vec2(0.64, 0.44), Vec2(-0.62, 0.4)});
    case EyeKind::angry:
        return tiltedPolygon(
            {Vec2(-0.58, -0.02), Vec2(0.72, -0.56), Vec2(0.42, 0.46), Vec2(-0.3, 0.42)});
    case EyeKind::diamond:
        return tiltedPolygon({Vec2(0, -0.66), Vec2(0.48, 0), Vec2(0, 0.6), Vec2(-0.48, 0)});
    case EyeKind::round:
        // Round eyes ignore the tilt. Mirroring, scaling and shifting are affine, so moving the
        // curve controls alone gives the exact curve.
        return warp(ellipse(Vec2(0, 0), 0.46, 0.54),
                    [=](Vec2 p) { return c + Vec2(side * p.x, p.y) * s; });
    case EyeKind::crescent: {
        // Keeps what the lower ellipse leaves of the upper one. Their tops lie at -0.37 and 0, so
        // the arch is 0.37 thick in the middle and thins towards tips that point down.
        const QPainterPath arch =
            subtracted(ellipse(Vec2(0, 0.25), 0.62, 0.62), ellipse(Vec2(0, 0.62), 0.66, 0.62));
        QPainterPath mapped =
            warp(arch, [=](Vec2 p) { return c + Vec2(side * p.x, p.y - 0.1) * s; });
        mapped.setFillRule(Qt::WindingFill);
        return mapped;
    }
    case EyeKind::cat: {
        QPainterPath p;
        p.moveTo(-0.72, 0.12);
        p.cubicTo(-0.4, -0.55, 0.35, -0.6, 0.72, -0.22);
        p.cubicTo(0.45, 0.4, -0.3, 0.45, -0.72, 0.12);
        p.closeSubpath();
        return warp(p, tilted);
    }
    }
    return {};
}

// Sizes are fractions of the eye size s, so the nose grows with the eyes. An empty result tells
// paths to add nothing.
std::optional<QPainterPath> FaceDesign::nosePath(NoseKind kind, Vec2 c, double s)
{
    const double cx = c.x;
    const double cy = c.y;
    switch (kind) {
    case NoseKind::triangle:
        return polygon({Vec2(cx, cy - 0.34 * s), Vec2(cx + 0.3 * s, cy + 0.24 * s),
                        Vec2(cx - 0.3 * s, cy + 0.24 * s)});
    case NoseKind::inverted:
        return polygon({Vec2(cx - 0.3 * s, cy - 0.2 * s), Vec2(cx + 0.3 * s, cy - 0.2 * s),
                        Vec2(cx, cy + 0.32 * s)});
    case NoseKind::round:
        return ellipse(c, 0.18 * s, 0.21 * s);
    case NoseKind::none:
        break;
    }
    return std::nullopt;
}

// In here f is a position across the mouth, -1 at the left corner and 1 at the right. A lip that
// sags by d follows l + d * (1 - f * f), the same curve crescentMouth draws, which is how teeth
// find the lip.
QPainterPath FaceDesign::mouthPath(Vec2 c, double W, double H) const
{
    const double cx = c.x;
    const double cy = c.y;
    const double hw = W / 2;
    // l is the height of the mouth's corners, m the sag of the upper lip and tw the width of a
    // grin's tooth.
    const double l = cy - 0.35 * H;
    const double m = 0.3 * H;
    const double tw = 0.09 * W;

    switch (mouth) {
    case MouthKind::grin: {
        QPainterPath p = crescentMouth(cx, hw, l, 0.98 * H, m);
        const std::vector<double> upper =
            teeth == 3 ? std::vector<double>{-0.34, 0, 0.34} : std::vector<double>{-0.24, 0.24};
        for (size_t i = 0; i < upper.size(); ++i) {
            const double f = upper[i];
            // The tooth starts 0.05 above the lip and its height adds that back, so the cut
            // crosses the edge and leaves no sliver.
            const double top = l + m * (1 - f * f) - 0.05;
            const double height = (i % 2 == 0 ? 0.36 * H : 0.3 * H) + 0.05;
            p = subtracted(p, rect(cx + f * hw - tw / 2, top, tw, height));
        }
        // The lower tooth stands between upper ones: in the centre for two, or at 0.17, midway
        // between 0 and 0.34, for three.
        const double f = teeth == 2 ? 0.0 : 0.17;
        const double top = l + 0.98 * H * (1 - f * f) - m;
        return subtracted(p, rect(cx + f * hw - tw / 2, top, tw, m + 0.05));
    }
    case MouthKind::smile:
        return crescentMouth(cx, hw, l, 0.88 * H, 0.45 * H);
    case MouthKind::oh:
        return ellipse(Vec2(cx, cy + 0.05 * H), 0.17 * W, 0.6 * H);
    case MouthKind::jagged:
    case MouthKind::saw: {
        const bool jagged = mouth == MouthKind::jagged;
        // An odd count ends the zigzag on a lowered point: even points lie on the lip and odd ones
        // hang a tooth's length below it.
        const int n = jagged ? 7 : 9;
        const double tooth = jagged ? 0.42 * H : 0.34 * H;
        QPainterPath p;
        QPointF first;
        for (int i = 0; i <= n; ++i) {
            const double u = cx - hw + W * i / n;
            const double f = (u - cx) / hw;
            const double w = l + m * (1 - f * f) + (i % 2 == 1 ? tooth : 0.0);
            if (i == 0) {
                first = QPointF(u, w);
                p.moveTo(first);
            } else
                p.lineTo(u, w);
        }
        if (jagged) {
            // One curve forms the whole lower edge, passing 1.155 * H below l in the middle.
            p.quadTo(QPointF(cx, l + 2.1 * H), first);
        } else {
            // Only saw gets here, so 9 equals n and must change with it. The walk back raises the
            // even points, so lower teeth rise between the hanging upper ones.
            for (int i = 9; i >= 0; --i) {
                const double u = cx - hw + W * i / n;
                const double f = (u - cx) / hw;
                p.lineTo(u, l + H * (1 - f * f) - (i % 2 == 0 ? 0.3 * H : 0.0));
            }
        }
        p.closeSubpath();
        return p;
    }
    case MouthKind::fangs: {
        const double o = cy + 0.12 * H;
        const double rx = 0.46 * W;
        const double r = 0.62 * H;
        // The half-width 0.46 * W is 0.92 * hw, so this gives the ellipse's height at f as a share
        // of r. It needs f within 0.92, or the root is NaN; k(0.42) is about 0.89.
        const auto k = [](double f) { return std::sqrt(1 - (f / 0.92) * (f / 0.92)); };
        QPainterPath p = ellipse(Vec2(cx, o), rx, r);
        for (double f : {-0.42, 0.42}) {
            const double U = cx + f * hw;
            const double kk = k(0.42);
            // The base lies 0.05 outside the rim for a clean cut, and the tip exactly r below the
            // rim, just under the centre.
            const double base = o - r * kk - 0.05;
            p = subtracted(p, polygon({Vec2(U - 0.081 * W, base), Vec2(U + 0.081 * W, base),
                                       Vec2(U, o + r * (1 - kk))}));
        }
        // Two shorter fangs rise 0.42 * H from the lower rim, placed unevenly between the upper
        // pair.
        for (double f : {-0.12, 0.2}) {
            const double U = cx + f * hw;
            const double kk = k(std::fabs(f));
            const double base = o + r * kk + 0.05;
            p = subtracted(p, polygon({Vec2(U - 0.063 * W, base), Vec2(U + 0.063 * W, base),
                                       Vec2(U, o + r * kk - 0.42 * H)}));
        }
        return p;
    }
    }
    return {};
}
