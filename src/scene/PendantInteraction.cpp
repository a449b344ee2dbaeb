// The lamp in the hand: grabbing and dragging it, the click that switches it and kicks it
// aside, the pull-cord switch, spinning the Gourdlet, letting go, and the context menu.
#include "scene/Pendant.h"

#include "art/Math.h"
#include "art/fixtures/BulbGeo.h"
#include "model/L10n.h"
#include "scene/Surroundings.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <cmath>

namespace {

// A pull further than `pullSwitch` beyond the cord switches the lamp; easing back under
// `pullRearm` lets the same drag switch it again. No pull goes further than `pullSlack`.
constexpr double pullSwitch = 12;
constexpr double pullRearm = 4;
constexpr double pullSlack = 20;

} // namespace

// Pointer.

Vec2 Pendant::knobGrabPoint() const
{
    const int knobI = physics_.knobI;
    return physics_.pts[size_t(knobI)].p + handleGeo.grab.rotated(physics_.angleAt(knobI));
}

HitArea Pendant::hitArea() const
{
    const CordPhysics& c = physics_;
    // Nothing above the clip line, and nothing of a lamp more than half tucked away.
    HitArea area(c.topY - 2);
    if (c.anchorY <= c.topY - 0.5 * extent())
        return area;
    switch (look.kind) {
    case PendantLook::Kind::handle:
        area.add(HitArea::disc(knobGrabPoint(), handleGeo.grabRadius + 3, c.knobI));
        break;
    case PendantLook::Kind::bulb: {
        area.add(HitArea::disc(glassCenter(), BulbGeo::r * k + 2, c.bodyI));
        const Vec2 socket = c.pts[size_t(c.cordN)].p + Vec2(0, 18 * k).rotated(bodyAngle());
        area.add(HitArea::disc(socket, 16 * k, c.bodyI));
        break;
    }
    case PendantLook::Kind::gourdlet: {
        const Vec2 center = c.pts[size_t(c.bodyI)].p;
        area.add(HitArea::ellipse(center, gourdletR, 0.82 * gourdletR, c.bodyI));
        // The twine and the stem, above the body.
        const Vec2 end = c.pts[size_t(c.cordN)].p;
        area.add(HitArea::box(Vec2(end.x - 9, end.y - 3), Vec2(end.x + 9, center.y), c.bodyI));
        break;
    }
    }
    return area;
}

int Pendant::hit(Vec2 p) const
{
    return hitArea().grabbed(p);
}

bool Pendant::wantsMouse(Vec2 p)
{
    return hit(p) >= 0;
}

void Pendant::mouseDown(Vec2 p)
{
    now = world->now();
    const int i = hit(p);
    if (i < 0)
        return;
    clearRest();
    if (wake)
        wake();
    CordPhysics& c = physics_;
    c.dragI = i;
    grip.offset = c.pts[size_t(i)].p - p;
    c.dragTarget = c.pts[size_t(i)].p;
    grip.downPos = p;
    grip.lastPos = p;
    grip.lastTime = world->now();
    grip.velocity = Vec2();
    grip.litAtStart = lit();
    grip.downTime = now;
    grip.maxMove = 0;
    // A lamp caught while it is still tucking away comes back down.
    setHidden(false);
    tucking_.keepNear(now);
}

void Pendant::mouseDragged(Vec2 p)
{
    if (!dragging())
        return;
    CordPhysics& c = physics_;
    grip.maxMove = std::max(grip.maxMove, (p - grip.downPos).len());

    const double t = world->now();
    if (t - grip.lastTime > 0.0025) {
        grip.velocity = grip.velocity * 0.4 + (p - grip.lastPos) / (t - grip.lastTime) * 0.6;
        grip.lastPos = p;
        grip.lastTime = t;
    }

    double reach = c.cordN * c.cordSeg;
    if (c.dragI == c.bodyI)
        reach += c.hang;
    const Vec2 wanted = p + grip.offset;
    const Vec2 anchor(c.anchorX, c.anchorY);
    const Vec2 b = wanted - anchor;
    const Vec2 d = p - grip.downPos;
    double allowed = reach;
    if (d.y > 4 && std::abs(d.x) < 0.7 * d.y) {
        c.pullOut = clamp(b.len() - reach, 0.0, pullSlack);
        allowed += pullSlack;
    } else {
        c.pullOut = 0;
    }
    c.dragTarget = b.len() > allowed ? anchor + b * (allowed / b.len()) : wanted;

    if (c.pullOut > pullSwitch && grip.pullArmed) {
        grip.pullArmed = false;
        setLit(!lit(), true); // no haptics on this desktop
    }
    if (c.pullOut < pullRearm)
        grip.pullArmed = true;

    if (look.kind == PendantLook::Kind::gourdlet && c.dragI == c.bodyI) {
        // The spin is given once per frame: scaled to the frame time, a drag spins the lamp as
        // much at any refresh rate as at 60 frames per second.
        const double v = clamp(grip.velocity.x, -1200.0, 1200.0) * 0.0001 * (frameDt * 60);
        c.twistV += grip.offset.y <= 0 ? v : -v;
    }
}

void Pendant::mouseUp(Vec2 p)
{
    if (!dragging())
        return;
    CordPhysics& c = physics_;
    const int b = c.dragI;
    c.dragI = -1;
    clearRest();
    if (wake)
        wake();

    // Velocities become displacements per substep of the cord's simulation.
    const double h = CordPhysics::substep;
    Pt& pt = c.pts[size_t(b)];
    const Vec2 v(clamp(grip.velocity.x, -700.0, 700.0), clamp(grip.velocity.y, -700.0, 700.0));
    pt.q = pt.p - v * h;

    if (grip.maxMove < 5 && world->now() - grip.downTime < 0.4) {
        const double s = p.x >= pt.p.x ? 1 : -1;
        // Kicked away from the side that was clicked at 110 points per second.
        pt.q.x += s * 110 * h;
        c.twistV += -0.45 * s;
        setLit(!lit(), true);
    }
    grip.pullArmed = true;
    grip.velocity = Vec2();

    if (grip.toggledDuringDrag) {
        grip.toggledDuringDrag = false;
        if (lit() != grip.litAtStart && onToggle)
            onToggle(lit());
    }
}

std::unique_ptr<QMenu> Pendant::contextMenu(Vec2 p)
{
    if (hit(p) < 0)
        return nullptr;
    auto menu = std::make_unique<QMenu>();
    QString toggleText;
    switch (look.kind) {
    case PendantLook::Kind::gourdlet:
        toggleText = lit() ? L("吹灭", "Blow out") : L("点亮", "Light it");
        break;
    case PendantLook::Kind::bulb:
        toggleText = lit() ? L("关灯", "Turn off") : L("开灯", "Turn on");
        break;
    case PendantLook::Kind::handle:
        toggleText = lit() ? L("关掉（现在开着）", "Switch off (it's on)")
                           : L("打开（现在关着）", "Switch on (it's off)");
        break;
    }
    // The menu may outlive the lamp (a rebuild while it is open): its items check first.
    const std::weak_ptr<int> alive = life;
    QObject::connect(menu->addAction(toggleText), &QAction::triggered, [this, alive] {
        if (alive.lock())
            menuToggle();
    });
    QObject::connect(menu->addAction(L("收起来", "Tuck away")), &QAction::triggered, [this, alive] {
        if (alive.lock())
            menuHide();
    });
    // A host without a settings window gets no settings item rather than a dead one.
    if (onSettings) {
        menu->addSeparator();
        QObject::connect(menu->addAction(L("设置…", "Settings…")), &QAction::triggered,
                         [this, alive] {
                             if (alive.lock())
                                 menuSettings();
                         });
    }
    return menu;
}

void Pendant::menuToggle()
{
    setLit(!lit(), true);
}

void Pendant::menuHide()
{
    if (!dragging())
        setHidden(true);
}

void Pendant::menuSettings()
{
    if (onSettings)
        onSettings();
}
