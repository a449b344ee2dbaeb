#include "scene/CordPhysics.h"

#include "art/Math.h"
#include "art/gourdlet/GourdletSprites.h"

#include <algorithm>
#include <cmath>

CordPhysics::CordPhysics(double cordLen, double anchorX, double topY)
    : anchorX(anchorX)
    , topY(topY)
{
    cordN = std::max(int(cordLen / 4.5), 6);
    cordSeg = cordLen / cordN;
    pts.resize(size_t(cordN) + 1);
    pts[0] = Pt{Vec2(anchorX, topY), Vec2(anchorX, topY), 0};
    for (int i = 1; i <= cordN; ++i) {
        const Vec2 p(anchorX, topY + cordSeg * i);
        pts[size_t(i)] = Pt{p, p, 1 / 0.12};
    }
}

void CordPhysics::addBody(double hangIn, double endWeight, double bodyWeight)
{
    hang = hangIn;
    pts.back().w = endWeight;
    const Vec2 b = pts.back().p + Vec2(0, hang);
    pts.push_back(Pt{b, b, bodyWeight});
    bodyI = int(pts.size()) - 1;
}

void CordPhysics::makeKnob(double endWeight)
{
    knobI = cordN;
    pts.back().w = endWeight;
}

void CordPhysics::liftTo(double y)
{
    anchorY = y;
    for (size_t i = 0; i < pts.size(); ++i) {
        pts[i].p.y += anchorY - topY;
        if (i >= 1)
            pts[i].p.x += (i % 2) ? -0.3 : 0.3;
        pts[i].q = pts[i].p;
    }
}

bool CordPhysics::advance(double dt, double target, bool hidden, bool cameDown, double latchTarget)
{
    anchorV += dt * ((target - anchorY) * 70 - anchorV * 12);
    anchorY += dt * anchorV;
    const double ride = dt * anchorV;
    if (ride != 0 && dragI < 0) {
        for (size_t i = 1; i < pts.size(); ++i) {
            pts[i].p.y += ride;
            pts[i].q.y += ride;
        }
    }

    if (cameDown) {
        for (int i = 0; i <= cordN; ++i)
            pts[size_t(i)].p = Vec2(anchorX, anchorY + cordSeg * i);
        if (bodyI >= 0)
            pts[size_t(bodyI)].p = pts[size_t(cordN)].p + Vec2(0, hang);
        for (Pt& pt : pts)
            pt.q = pt.p;
        twist = 0;
        twistV = 0;
        pts[size_t(bodyI >= 0 ? bodyI : knobI)].q.x += 0.12;
    }

    if (dragI < 0)
        pullOut += std::min(22 * dt, 1.0) * (0 - pullOut);
    latch += std::min(14 * dt, 1.0) * (latchTarget - latch);

    const bool settled =
        dragI < 0 && hidden && std::abs(anchorY - target) < 0.05 && std::abs(anchorV) < 0.05;
    if (settled) {
        twist = 0;
        twistV = 0;
    } else {
        simulate(dt);
    }

    const double s = smoothstep(0.03, 0, std::abs(twist) + 0.3 * std::abs(twistV));
    twistV += dt * (-5 * twist - twistV * (2.5 * s + 0.5));
    twist = clamp(twist + dt * twistV, -GourdletSprites::maxYaw, GourdletSprites::maxYaw);
    return settled;
}

void CordPhysics::measureMotion(bool settled)
{
    double motion = 0;
    if (!settled)
        for (size_t i = 1; i < pts.size(); ++i)
            motion = std::max(motion, (pts[i].p - pts[i].q).len());
    lastMotion = motion;
}

bool CordPhysics::isStill(double anchorTarget, double latchTarget) const
{
    return std::abs(anchorY - anchorTarget) < 0.02 && std::abs(anchorV) < 0.05 &&
           lastMotion < 0.003 && std::abs(twist) < 0.002 && std::abs(twistV) < 0.002 &&
           pullOut < 0.02 && std::abs(latch - latchTarget) < 0.02;
}

void CordPhysics::snapToRest(double anchorTarget, double latchTarget)
{
    const double shift = anchorTarget - anchorY;
    for (size_t i = 1; i < pts.size(); ++i)
        pts[i].p.y += shift;
    anchorY = anchorTarget;
    anchorV = 0;
    for (Pt& pt : pts)
        pt.q = pt.p;
    twist = 0;
    twistV = 0;
    pullOut = 0;
    latch = latchTarget;
}

double CordPhysics::bodyAngle() const
{
    if (bodyI < 0)
        return 0;
    const Vec2 d = pts[size_t(bodyI)].p - pts[size_t(cordN)].p;
    return std::atan2(-d.x, d.y);
}

double CordPhysics::angleAt(int i) const
{
    const Vec2 d = pts[size_t(i)].p - pts[size_t(i - 1)].p;
    return std::atan2(-d.x, d.y);
}

void CordPhysics::constrain(int a, int b, double rest, double stiffness)
{
    Pt& A = pts[size_t(a)];
    Pt& B = pts[size_t(b)];
    const Vec2 d = B.p - A.p;
    const double len = d.len();
    const double wsum = A.w + B.w;
    if (len < 1e-6 || wsum == 0)
        return;
    const double c = (len - rest) / (len * wsum) * stiffness;
    A.p += d * (A.w * c);
    B.p -= d * (B.w * c);
}

void CordPhysics::pushApart(int a, int b, double dist, double stiffness)
{
    const Vec2 d = pts[size_t(b)].p - pts[size_t(a)].p;
    if (d.len() < dist)
        constrain(a, b, dist, stiffness);
}

// The cord moves in substeps of a fixed 1/240 s, as many as the step's time holds (the rest
// is carried to the next step): four per frame at 60 frames per second. Frame timers tick a
// millisecond or more early or late, and the hanging pose of the cord depends on the substep
// (gravity per substep against a fixed number of constraint passes), so substeps that
// followed the frame times would keep a hanging lamp trembling and it would never rest; they
// would also make every velocity handed to the cord in points per substep (the fling, the
// kick, the drop) stronger at higher refresh rates.
void CordPhysics::simulate(double dt)
{
    simCarry += dt;
    const int substeps = int(std::floor(simCarry / substep + 1e-9));
    simCarry -= substeps * substep;
    const double h = substep;
    const double r = std::pow(lerp(0.55, 0.04, smoothstep(0.02, 0.004, lastMotion)), h);
    const Vec2 g(0, gravity * h * h);
    const size_t n = pts.size();
    const double clearance = 0.985 * (cordSeg + hang);
    for (int sub = 0; sub < substeps; ++sub) {
        pts[0].p = pts[0].q = Vec2(anchorX, anchorY);
        for (size_t i = 1; i < n; ++i) {
            if (int(i) == dragI)
                continue;
            Pt& pt = pts[i];
            const Vec2 np = pt.p + (pt.p - pt.q) * r + g;
            pt.q = pt.p;
            pt.p = np;
        }
        if (dragI >= 0) {
            pts[size_t(dragI)].q = pts[size_t(dragI)].p;
            pts[size_t(dragI)].p = dragTarget;
        }
        for (int it = 0; it < 14; ++it) {
            constrain(0, 1, cordSeg + pullOut + latch, 1);
            for (int i = 1; i <= cordN - 1; ++i)
                constrain(i, i + 1, cordSeg, 1);
            if (bodyI >= 0)
                constrain(cordN, bodyI, hang, 1);
            for (int i = 0; i <= cordN - 2; ++i)
                pushApart(i, i + 2, 1.9 * cordSeg, 0.35);
            // Only a lamp with a body keeps the cord's last bend clear of it.
            if (bodyI >= 0)
                pushApart(cordN - 1, bodyI, clearance, 0.5);
            for (size_t i = 1; i < n; ++i)
                if (pts[i].p.y < anchorY)
                    pts[i].p.y = anchorY;
            if (dragI >= 0)
                pts[size_t(dragI)].p = dragTarget;
        }
    }
}
