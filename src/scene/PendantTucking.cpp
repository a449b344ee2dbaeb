/*
 * Decides from the pointer, the panels and the clock whether the lamp shows. In each step, follow
 * tests the panels first, and one over the lamp tucks it away; then a tucked lamp waits for the
 * hover dwell, while a shown one renews or runs out its idle time. Visibility changes go through
 * setHidden, so onChange fires only on a real change. Panels are compared in screen coordinates,
 * the pointer in scene coordinates.
 */
#include "scene/PendantTucking.h"

#include "art/fixtures/FixtureArt.h"
#include "scene/Surroundings.h"

namespace {

constexpr double canopyH = FixtureArt::canopyH;

QRectF grown(const QRectF& r, double d)
{
    return r.adjusted(-d, -d, d, d);
}

bool contains(const QRectF& r, Vec2 p)
{
    return p.x >= r.left() && p.x <= r.right() && p.y >= r.top() && p.y <= r.bottom();
}

} // namespace

PendantTucking::PendantTucking(double anchorX, double topY, bool tucked, double now)
    : anchorX(anchorX)
    , topY(topY)
    , hidden_(tucked)
    , lastNear_(now)
{
}

void PendantTucking::setHidden(bool hide)
{
    if (hide == hidden_)
        return;
    hidden_ = hide;
    if (onChange)
        onChange();
}

bool PendantTucking::panelMeets(const QRectF& lampRect, Surroundings& world) const
{
    for (const QRectF& r : world.panels())
        if (r.intersects(lampRect))
            return true;
    return false;
}

void PendantTucking::follow(const Frame& f, Surroundings& world)
{
    // A tucked lamp is tested with its small fixed rectangle, so a panel that would only meet the
    // hanging lamp does not keep it up.
    QRectF lampRect = hidden_ ? tuckedRect() : f.bounds;
    lampRect.translate(f.windowOrigin.x, f.windowOrigin.y);
    if (!f.dragging && panelMeets(lampRect, world)) {
        suppressed_ = true;
        setHidden(true);
    } else {
        suppressed_ = false;
    }

    if (hidden_) {
        const QRectF hook(anchorX - 16, topY - 4, 32, canopyH + 10);
        // The buttons may cost a round trip to the X server: asked only over the hook.
        if (suppressed_ || !contains(hook, f.mouse) || world.pressedButtons() != Qt::NoButton) {
            dwellStart.reset();
            return;
        }
        // dwellPos stays where the dwell began, so slow drift adds up: once the pointer is more
        // than 3 units from there, the 0.5 s start again.
        if (!dwellStart || (f.mouse - dwellPos).len() > 3) {
            dwellStart = f.now;
            dwellPos = f.mouse;
        }
        if (dwellStart && f.now - *dwellStart > 0.5) {
            // Cleared before the fresh look at the panels, so if one still blocks the lamp, the
            // next attempt needs a whole new dwell.
            dwellStart.reset();
            if (!f.offline)
                world.refreshPanels();
            if (panelMeets(lampRect, world)) {
                suppressed_ = true;
            } else {
                // Set before onChange runs, so a listener that asks for nextDeadline gets the full
                // delay, by default now + 5, not a time long past.
                lastNear_ = f.now;
                setHidden(false);
            }
        }
        return;
    }

    dwellStart.reset();
    const QRectF nearZone(anchorX - 20, topY - 4, 40, canopyH + 14);
    if (f.dragging || contains(grown(f.bounds, 10), f.mouse) || contains(nearZone, f.mouse))
        lastNear_ = f.now;
    if (autoHide_ && f.now - lastNear_ > hideDelay_)
        setHidden(true);
}

bool PendantTucking::cameDown()
{
    // wasHidden starts as true, so a lamp that is shown from the start also reports true on the
    // first call. Hiding and showing again between two calls goes unnoticed.
    const bool came = !hidden_ && wasHidden;
    wasHidden = hidden_;
    return came;
}

void PendantTucking::reveal(double now, Vec2 windowOrigin, Surroundings& world, bool offline)
{
    if (hidden_) {
        if (!offline)
            world.refreshPanels();
        suppressed_ = panelMeets(tuckedRect().translated(windowOrigin.x, windowOrigin.y), world);
    }
    if (suppressed_)
        return;
    lastNear_ = now;
    setHidden(false);
}

void PendantTucking::stepAside(Vec2 p, const QRectF& bounds, Vec2 windowOrigin, bool dragging)
{
    if (dragging)
        return;
    // Presses on the lamp or just beside it leave it where it is.
    const QRectF keep = bounds.adjusted(-6, -6, 6, 6);
    const Vec2 local = p - windowOrigin;
    const bool onLamp = local.x >= keep.left() && local.x <= keep.right() &&
                        local.y >= keep.top() && local.y <= keep.bottom();
    if (!onLamp)
        setHidden(true);
}

QRectF PendantTucking::attentionZone(const QRectF& bounds) const
{
    // Reaches 24 units further to each side than the hook in follow and 10 further up, so a
    // sleeping view can wake before the pointer gets to the hook.
    const QRectF box(anchorX - 40, topY - 14, 80, canopyH + 40);
    if (hidden_)
        return box;
    return box.united(grown(bounds, 24));
}

std::optional<double> PendantTucking::nextDeadline(bool dragging) const
{
    if (autoHide_ && !hidden_ && !dragging)
        return lastNear_ + hideDelay_;
    return std::nullopt;
}

bool PendantTucking::setAutoHide(bool on)
{
    if (on == autoHide_)
        return false;
    autoHide_ = on;
    return true;
}

bool PendantTucking::setHideDelay(double seconds)
{
    if (seconds == hideDelay_)
        return false;
    hideDelay_ = seconds;
    return true;
}

void PendantTucking::clearRest()
{
    resting_ = false;
    stillSince_.reset();
}

bool PendantTucking::stillLongEnough(bool still, double now)
{
    if (!still) {
        stillSince_.reset();
        return false;
    }
    if (!stillSince_)
        stillSince_ = now;
    // The first still step only records its time and gives false; later ones stay true until a
    // moving step clears the start.
    return now - *stillSince_ > 0.4;
}
