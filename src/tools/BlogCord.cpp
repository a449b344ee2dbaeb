/*
 * Simulates a pushed cord with a gourd on its end and draws the moment it has reached, with the
 * model's parts marked on top. cord() measures the rendered gourd, passes the distance from its
 * pivot to its centre to simulate(), and hangs the drawing on the particles that come back. Each
 * time step first moves the particles freely and then corrects their distances over several
 * passes. Particle 0 is the fixed anchor, the next ones form the cord, and the gourd comes last.
 */
#include "tools/BlogCord.h"

#include "art/Canvas.h"
#include "art/Image.h"
#include "art/Paths.h"
#include "art/gourdlet/GourdletRenderer.h"
#include "art/previews/Previews.h"
#include "model/CordStyle.h"
#include "model/Finish.h"
#include "tools/BlogArt.h"
#include "tools/NightSky.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace BlogCord {

namespace {

constexpr double dt = 1.0 / 480;
constexpr Vec2 gravityStep{0, 2400 * dt* dt};
// 0.55 of the velocity is kept per second.
constexpr double retention = 0.9987552815538556;
// 95% of the 9 points that two straight links span, so a straight or gently curved cord feels no
// bending force.
constexpr double bendDistance = 8.55;
constexpr double bendStiffness = 0.35;
// Correcting one pair disturbs its neighbours, so the passes are repeated to let the distances
// settle.
constexpr int iterations = 14;
// Makes the gourd 12.5 times as heavy as a cord particle, whose inverse mass is 1.
constexpr double gourdInverseMass = 0.08;
constexpr double keepAway = 0.985;
constexpr double keepAwayCorrection = 0.5;
// Keeps the division in relax() finite when two particles coincide; their difference is zero then,
// so neither moves.
constexpr double minLength = 1e-6;

// Moves particles a and b along their difference so that it approaches `rest`, each by its
// share of the inverse mass, scaled by `stiffness`.
void relax(P& a, P& b, double rest, double stiffness)
{
    const Vec2 d = b.p - a.p;
    const double L = std::max(d.len(), minLength);
    if (!(a.w + b.w > 0))
        return;
    // With a fixed end a (w = 0), b (w = 1), a length of 5 and a rest of 4.5, k is 0.1 and b alone
    // moves the full 0.5 back. Between a cord particle and the gourd, the cord takes 1 / 1.08 of
    // the correction, about 93%.
    const double k = (L - rest) / L / (a.w + b.w) * stiffness;
    a.p += d * a.w * k;
    b.p -= d * b.w * k;
}

} // namespace

std::vector<P> simulate(double after, double h)
{
    std::vector<P> ps(gourdIndex + 1);
    for (int i = 0; i < cordCount; ++i) {
        const Vec2 at(anchor.x, anchor.y + link * i);
        // Equal positions p and q mean a start at rest. The zero inverse mass pins the anchor
        // against every correction.
        ps[size_t(i)] = {at, at, i == 0 ? 0.0 : 1.0};
    }
    const double endY = anchor.y + link * (cordCount - 1);
    // The push is stored as a previous position 13/12 of a point to the left, which at 480 steps a
    // second is 520 points per second to the right.
    ps[gourdIndex] = {{anchor.x, endY + h}, {anchor.x - 13.0 / 12, endY + h}, gourdInverseMass};

    P& gourd = ps[gourdIndex];
    // A fraction of a step is dropped, so 0.001 seconds still gives the starting state.
    const int steps = static_cast<int>(after / dt);
    for (int step = 0; step < steps; ++step) {
        // Starts at 1 so that gravity never moves the anchor; the gourd is included.
        for (size_t i = 1; i < ps.size(); ++i) {
            const Vec2 old = ps[i].p;
            // The velocity is just the last displacement, so whatever the corrections below do to
            // p carries over into the next step's motion.
            ps[i].p = old + (old - ps[i].q) * retention + gravityStep;
            ps[i].q = old;
        }
        for (int pass = 0; pass < iterations; ++pass) {
            for (int i = 0; i + 1 < cordCount; ++i)
                relax(ps[size_t(i)], ps[size_t(i) + 1], link, 1);
            relax(ps[cordCount - 1], gourd, h, 1);
            // One-sided springs: a pair is pushed apart when too close but never pulled together.
            // The loop ends within the cord, and the gourd's own pair follows separately.
            for (int i = 0; i + 2 < cordCount; ++i) {
                P& a = ps[size_t(i)];
                P& b = ps[size_t(i) + 2];
                if ((b.p - a.p).len() < bendDistance)
                    relax(a, b, bendDistance, bendStiffness);
            }
            // The gourd and the particle before the cord's last one are h + link apart when
            // straight. Holding them at 98.5% of that or more keeps the gourd nearly in line with
            // the last link.
            P& neighbour = ps[cordCount - 2];
            const double E = keepAway * (h + link);
            if ((gourd.p - neighbour.p).len() < E)
                relax(neighbour, gourd, E, keepAwayCorrection);
        }
    }
    return ps;
}

} // namespace BlogCord

namespace BlogArt {

namespace {

// A callout: a leader line and its caption.
struct Callout {
    // The end beside the caption; `to` is the end at the particle, derived from the simulated
    // positions so that it follows them for any `after`.
    Vec2 from;
    Vec2 to;
    RGBA lineColour;
    QString text;
    RGBA textColour;
    QRectF rect;
};

} // namespace

QImage cord(double after)
{
    using namespace BlogCord;
    constexpr double size = 104;
    const GourdletRenders::Render& gourd = render(0.05f, size);
    const GourdletFrame& frame = gourd.frame;
    const GourdletLayout& lay = gourd.layout;
    const QImage twine = GourdletRenderer::twine(gourd.model, size, CordStyle::jute, sc);
    // The simulated gourd is a point at the model's centre, so its link is as long as the way from
    // the pivot down to there.
    const double h = lay.center.y - lay.pivot.y;

    const std::vector<P> ps = simulate(after, h);
    std::vector<Vec2> points;
    for (int i = 0; i < cordCount; ++i)
        points.push_back(ps[size_t(i)].p);
    const Vec2 end = points.back();
    const Vec2 body = ps[gourdIndex].p;
    // Measured from straight down, positive to the right. The painter turns clockwise for positive
    // angles, hence the minus sign at rotate().
    const double angle = std::atan2(body.x - end.x, body.y - end.y);

    constexpr double H = 290;
    return makeImage(W, H, sc, [&](Canvas& ctx) {
        NightSky::backdrop(ctx, W, H, false);

        const CordStyle jute = CordStyle::jute;
        // A faint copy of the rest pose: 30 links of 4.5 points below the anchor put the cord's
        // end, and so the pivot, at y = 145. The line runs 3 points further, into the gourd.
        ctx.painter().setOpacity(0.14);
        Previews::cordLine(ctx, anchor, {anchor.x, 148}, jute);
        ctx.draw(frame.unlit, QRectF(anchor.x - lay.pivot.x, 145 - lay.pivot.y, lay.w, lay.h));
        ctx.painter().setOpacity(1);

        std::vector<Vec2> curve = points;
        // Carries the curve 3 points past the last particle in the gourd's direction, so that no
        // gap shows where the twine takes over.
        curve.push_back(end + 3 * Vec2(std::sin(angle), std::cos(angle)));
        Previews::cord(ctx, catmullRom(curve), jute);

        ctx.save();
        // These apply to the drawing in reverse order: the pivot moves to the origin, the gourd
        // turns about it, and then it goes to the cord's end.
        ctx.painter().translate(end.point());
        ctx.painter().rotate(-angle * 180 / std::numbers::pi);
        ctx.painter().translate(-lay.pivot.point());
        const QRectF canvas(0, 0, lay.w, lay.h);
        ctx.draw(frame.unlit, canvas);
        ctx.draw(twine, canvas);
        ctx.restore();

        Previews::drawCanopy(ctx, Finish::black, anchor.x);

        // Only the pairs from 9-11 to 18-20 are drawn. The control point sits 6 points off the
        // middle, so each arc bulges by 3, and odd and even pairs bulge to opposite sides because
        // they overlap along the cord.
        for (int i = 9; i <= 18; ++i) {
            const Vec2 a = points[size_t(i)];
            const Vec2 b = points[size_t(i) + 2];
            const Vec2 normal = Vec2(-(b - a).y, (b - a).x).normalized();
            const Vec2 control = (a + b) / 2 + normal * (i % 2 ? -6.0 : 6.0);
            QPainterPath spring;
            spring.moveTo(a.point());
            spring.quadTo(control.point(), b.point());
            ctx.stroke(spring, RGBA(0.45, 0.82, 1, 0.8), 0.8);
        }

        for (int i = 1; i < cordCount; ++i)
            ctx.fill(ellipse(points[size_t(i)], 1.5, 1.5), RGBA::white.alpha(0.95));
        ctx.fill(ellipse(body, 3.4, 3.4), RGBA(1, 0.8, 0.45, 1));
        ctx.stroke(ellipse(body, 6.5, 6.5), RGBA(1, 0.8, 0.45, 0.7), 0.9);

        const Callout callouts[] = {
            {{402, 49},
             points[5] + Vec2(5, 0),
             ink.alpha(0.4),
             QStringLiteral("A particle every 4.5 points"),
             ink,
             {410, 40, 254, 18}},
            {{402, 113},
             points[14] + Vec2(7, 0),
             RGBA(0.62, 0.86, 1, 0.4),
             QStringLiteral("Every other pair is pushed apart if it gets too close, so the cord "
                            "bends instead of folding"),
             RGBA(0.62, 0.86, 1, 0.85),
             {410, 104, 254, 54}},
            {{402, 231},
             body + Vec2(9, 0),
             ink.alpha(0.4),
             QStringLiteral("The gourdlet is one heavy particle on a rigid link"),
             ink,
             {410, 222, 254, 36}},
        };
        for (const Callout& c : callouts) {
            ctx.stroke(line(c.from, c.to), c.lineColour, 0.7);
            text(ctx, c.text, c.rect, 12.5, ToolFonts::Weight::medium, c.textColour, Qt::AlignLeft);
        }
    });
}

} // namespace BlogArt
