// The lamp in the hand: grabbing and dragging it, the click that switches it and kicks it
// aside, the pull-cord switch, spinning the Gourdlet, letting go, and the context menu.
#include "scene/Pendant.h"

#include "art/Math.h"
#include "model/L10n.h"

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

void Pendant::mouseDown(Vec2 p)
{
    now = clock();
    const int i = hit(p);
    if (i < 0)
        return;
    clearRest();
    if (wake)
        wake();
    dragI = i;
    dragOff = pts[size_t(i)].p - p;
    dragTarget = pts[size_t(i)].p;
    downPos = p;
    lastDragPos = p;
    lastDragT = clock();
    dragVel = Vec2();
    litAtDragStart = lit_;
    downTime = now;
    maxMove = 0;
    // A lamp caught while it is still tucking away comes back down.
    setHidden(false);
    lastNear = now;
}

void Pendant::mouseDragged(Vec2 p)
{
    if (dragI < 0)
        return;
    maxMove = std::max(maxMove, (p - downPos).len());

    const double t = clock();
    if (t - lastDragT > 0.0025) {
        dragVel = dragVel * 0.4 + (p - lastDragPos) / (t - lastDragT) * 0.6;
        lastDragPos = p;
        lastDragT = t;
    }

    double reach = cordN * cordSeg;
    if (dragI == bodyI)
        reach += hang;
    const Vec2 wanted = p + dragOff;
    const Vec2 anchor(anchorX, anchorY);
    const Vec2 b = wanted - anchor;
    const Vec2 d = p - downPos;
    double allowed = reach;
    if (d.y > 4 && std::abs(d.x) < 0.7 * d.y) {
        pullOut = clamp(b.len() - reach, 0.0, pullSlack);
        allowed += pullSlack;
    } else {
        pullOut = 0;
    }
    dragTarget = b.len() > allowed ? anchor + b * (allowed / b.len()) : wanted;

    if (pullOut > pullSwitch && pullArmed) {
        pullArmed = false;
        setLit(!lit_, true); // no haptics on this desktop
    }
    if (pullOut < pullRearm)
        pullArmed = true;

    if (look.kind == PendantLook::Kind::gourdlet && dragI == bodyI) {
        // The spin is given once per frame: scaled to the frame time, a drag spins the lamp as
        // much at any refresh rate as at 60 frames per second.
        const double v = clamp(dragVel.x, -1200.0, 1200.0) * 0.0001 * (frameDt * 60);
        twistV += dragOff.y <= 0 ? v : -v;
    }
}

void Pendant::mouseUp(Vec2 p)
{
    if (dragI < 0)
        return;
    const int b = dragI;
    dragI = -1;
    clearRest();
    if (wake)
        wake();

    // Velocities become displacements per substep of the cord's simulation.
    const double h = substep;
    Pt& pt = pts[size_t(b)];
    const Vec2 v(clamp(dragVel.x, -700.0, 700.0), clamp(dragVel.y, -700.0, 700.0));
    pt.q = pt.p - v * h;

    if (maxMove < 5 && clock() - downTime < 0.4) {
        const double s = p.x >= pt.p.x ? 1 : -1;
        // Kicked away from the side that was clicked at 110 points per second.
        pt.q.x += s * 110 * h;
        twistV += -0.45 * s;
        setLit(!lit_, true);
    }
    pullArmed = true;
    dragVel = Vec2();

    if (toggledDuringDrag) {
        toggledDuringDrag = false;
        if (lit_ != litAtDragStart && onToggle)
            onToggle(lit_);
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
        toggleText = lit_ ? L("吹灭", "Blow out") : L("点亮", "Light it");
        break;
    case PendantLook::Kind::bulb:
        toggleText = lit_ ? L("关灯", "Turn off") : L("开灯", "Turn on");
        break;
    case PendantLook::Kind::handle:
        toggleText = lit_ ? L("关掉（现在开着）", "Switch off (it's on)")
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
    setLit(!lit_, true);
}

void Pendant::menuHide()
{
    if (dragI < 0)
        setHidden(true);
}

void Pendant::menuSettings()
{
    if (onSettings)
        onSettings();
}
