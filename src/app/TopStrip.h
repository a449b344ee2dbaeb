// What a press at the top of the screen means for the lamps. A press in the top strip makes them
// step aside, unless it lands on one of our own windows: a lamp that wants the pointer there, a
// menu of ours that is open, or our tray icon or its menu. The panel draws the tray icon (and
// a StatusNotifierItem host our tray menu too), so a press on them looks like any press on the
// strip; it is ours when our tray menu opens or one of its items runs right after it, which the
// second step, a moment later, checks.
#pragma once

#include "art/Vec2.h"

#include <QPointF>
#include <QRect>
#include <QRectF>

#include <functional>
#include <optional>
#include <vector>

namespace TopStrip {

// How long after a press our tray menu may take to open, if the press was on our tray icon.
inline constexpr int trayGraceMs = 150;

struct Press {
    // Global coordinates (points, y down).
    QPointF at;
    // The menu-bar screen and the height of its top panel.
    QRectF screen;
    double barHeight = 0;
    struct Lamp {
        // The lamp's window, global coordinates.
        QRect panel;
        // Whether the lamp wants the pointer at a point of its window.
        std::function<bool(Vec2 local)> wantsPointer;
    };
    std::vector<Lamp> lamps;
    // A menu of ours is open.
    bool menuOpen = false;
};

// Where the lamps would step aside from (menu-bar screen coordinates: origin at its top left,
// y down), or nothing when the press is not theirs to answer.
std::optional<Vec2> stepAsideFrom(const Press& press);

// After the grace: whether the lamps step aside after all. `onOurTray`: our tray menu opened,
// or one of its items ran, since the press.
bool confirmed(bool onOurTray, bool menuOpen);

} // namespace TopStrip
