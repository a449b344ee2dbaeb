// Getting out of the way of a press elsewhere in the top strip of the screen.
#include "scene/Pendant.h"

void Pendant::stepAside(Vec2 p)
{
    if (dragI >= 0)
        return;
    // Presses on the lamp or just beside it leave it where it is.
    const QRectF keep = bounds().adjusted(-6, -6, 6, 6);
    const Vec2 local = p - windowOrigin;
    const bool onLamp = local.x >= keep.left() && local.x <= keep.right() &&
                        local.y >= keep.top() && local.y <= keep.bottom();
    if (!onLamp)
        setHidden(true);
}
