/*
 * Works out how far a lamp reaches below its ceiling line and how much side margin it needs, then
 * sizes and places its window from those two numbers and the screen's geometry.
 */
#include "app/LampPlacement.h"

#include "art/fixtures/BulbGeo.h"
#include "model/SettingsRanges.h"

#include <algorithm>

double menuBarHeight(const QRectF& screen, const QRectF& available)
{
    return std::max(0.0, available.top() - screen.top());
}

LampPlacement placeLamp(const PendantLook& look, double offset, bool belowMenuBar,
                        const QRectF& screen, const QRectF& available)
{
    double hang = 0;
    double margin = 0;
    switch (look.kind) {
    case PendantLook::Kind::gourdlet: {
        const double z = look.gourdlet ? look.gourdlet->size : 104;
        hang = look.cordLen + 1.15 * z + 20;
        margin = 2.1 * z;
        break;
    }
    case PendantLook::Kind::bulb: {
        const double k = look.bulbScale;
        hang = look.cordLen + k * (BulbGeo::glassCenterOffset().y + BulbGeo::r) + 20;
        margin = 150 * k;
        break;
    }
    case PendantLook::Kind::handle:
        hang = look.cordLen + 50;
        margin = 0;
        break;
    }

    const double mb = menuBarHeight(screen, available);
    const double inset = belowMenuBar ? mb + 12 : 12;
    const double x = screen.right() - SettingsRanges::offset(screen.width()).clamp(offset, 150);
    // No camera housing cuts into the top edge of a Linux screen, so the anchor stays at x.

    LampPlacement p;
    // Half the width holds the whole reach plus the margin, so a cord swung level stays inside. A
    // handle with cordLen 100 and inset 12 has hang 150 and margin 0: 316 by 170.
    p.viewSize = QSizeF(2 * (margin + hang + 8), margin + hang + inset + 8);
    p.topY = inset;
    p.anchorX = p.viewSize.width() / 2;
    // Starting 12 points above the screen puts an inset of 12 on the screen's top edge, and mb +
    // 12 on the panel's lower edge.
    p.frame = QRectF(QPointF(x - p.viewSize.width() / 2, screen.top() - 12), p.viewSize);
    p.windowOrigin = Vec2{p.frame.left() - screen.left(), -12};
    return p;
}
