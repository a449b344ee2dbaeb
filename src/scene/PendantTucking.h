// Whether a lamp hangs down or is tucked away, and whether it rests. A tucked lamp comes down
// when the pointer dwells on its hook, an idle one tucks away after the hide delay, system
// panels over the lamp keep it up, and presses elsewhere in the top strip make it step aside.
// A lamp that stays still long enough rests until something clears the rest.
#pragma once

#include "art/Vec2.h"

#include <QRectF>

#include <functional>
#include <optional>

class Surroundings;

class PendantTucking {
public:
    // The hook and the zones around it lie at the anchor (scene coordinates).
    PendantTucking(double anchorX, double topY, bool tucked, double now);

    // Called after every change of `hidden()` (none at construction).
    std::function<void()> onChange;

    bool hidden() const { return hidden_; }
    void setHidden(bool hide);
    // Kept up because a system panel meets the lamp.
    bool suppressed() const { return suppressed_; }

    // What one step's visibility logic looks at.
    struct Frame {
        double now = 0;
        // The pointer, scene coordinates.
        Vec2 mouse;
        // The lamp as it hangs now (Pendant::bounds()).
        QRectF bounds;
        // The view's top-left corner on the menu-bar screen.
        Vec2 windowOrigin;
        bool dragging = false;
        // An offline lamp never asks the panel detector for a fresh look.
        bool offline = false;
    };
    // The start of every step: system panels, the hover dwell, the auto-hide timer.
    void follow(const Frame& frame, Surroundings& world);
    // True once after the lamp was shown again: it then hangs straight down from the anchor.
    bool cameDown();
    // Brings the lamp down unless a system panel keeps it up. A tucked lamp decides on a fresh
    // look at the panels (unless offline): the last poll may still show one that has gone.
    void reveal(double now, Vec2 windowOrigin, Surroundings& world, bool offline);
    // A press at `p` (menu-bar screen coordinates): tucks away unless the press is on the lamp
    // or just beside it, or the lamp is being dragged.
    void stepAside(Vec2 p, const QRectF& bounds, Vec2 windowOrigin, bool dragging);
    // The pointer was near the lamp, or handled it, at `now`.
    void keepNear(double now) { lastNear_ = now; }

    QRectF attentionZone(const QRectF& bounds) const;
    std::optional<double> nextDeadline(bool dragging) const;

    bool autoHide() const { return autoHide_; }
    double hideDelay() const { return hideDelay_; }
    // False when the value was already so.
    bool setAutoHide(bool on);
    bool setHideDelay(double seconds);
    double lastNear() const { return lastNear_; }

    bool resting() const { return resting_; }
    std::optional<double> stillSince() const { return stillSince_; }
    void clearRest();
    // Counts the stillness of each step: true once the lamp has been still for more than 0.4 s.
    bool stillLongEnough(bool still, double now);
    void rest() { resting_ = true; }
    // A step that does not count towards a rest (the lamp is dragged).
    void notStill() { stillSince_.reset(); }

private:
    bool panelMeets(const QRectF& lampRect, Surroundings& world) const;
    // The lamp's rectangle while tucked away, scene coordinates.
    QRectF tuckedRect() const { return QRectF(anchorX - 30, topY, 60, 40); }

    const double anchorX;
    const double topY;
    bool hidden_;
    bool suppressed_ = false;
    bool wasHidden = true;
    double lastNear_;
    std::optional<double> dwellStart;
    Vec2 dwellPos;
    bool autoHide_ = true;
    double hideDelay_ = 5;
    bool resting_ = false;
    std::optional<double> stillSince_;
};
