/*
 * Decides in two steps whether a press makes the lamps step aside: the first tests position, lamps
 * and open menu, the second rechecks after the tray's grace period.
 */
#include "app/TopStrip.h"

namespace TopStrip {

std::optional<Vec2> stepAsideFrom(const Press& press)
{
    const double y = press.at.y() - press.screen.top();
    // A 24-point bar accepts y up to 26.
    if (y > press.barHeight + 2)
        return std::nullopt;
    for (const Press::Lamp& lamp : press.lamps) {
        const QPointF local = press.at - QPointF(lamp.panel.topLeft());
        if (lamp.panel.contains(press.at.toPoint()) &&
            lamp.wantsPointer(Vec2{local.x(), local.y()}))
            return std::nullopt;
    }
    if (press.menuOpen)
        return std::nullopt;
    return Vec2{press.at.x() - press.screen.left(), y};
}

bool confirmed(bool onOurTray, bool menuOpen)
{
    return !onOurTray && !menuOpen;
}

} // namespace TopStrip
