// Where a lamp's window goes: its size, the cord's ceiling line and the window frame on the
// menu-bar screen, from the lamp's look, its offset and the screen's geometry.
#pragma once

#include "art/Vec2.h"
#include "scene/PendantLook.h"

#include <QRectF>
#include <QSizeF>

struct LampPlacement {
    // The pendant's view size and its ceiling line (points, y down from the window's top).
    QSizeF viewSize;
    double topY = 12;
    double anchorX = 0;
    // The window in global coordinates (points, y down); its top lies 12 points above the
    // screen's top edge.
    QRectF frame;
    // The window's top-left relative to the screen's top-left (y down): (left, -12).
    Vec2 windowOrigin;
};

// The height of the top panel: how far the screen's available area starts below its top edge,
// 0 when there is none.
double menuBarHeight(const QRectF& screen, const QRectF& available);

// `look` must already be brought into the settings ranges (Pendant does the same); `offset`
// counts leftwards from the screen's right edge and is clamped here to what the screen allows.
LampPlacement placeLamp(const PendantLook& look, double offset, bool belowMenuBar,
                        const QRectF& screen, const QRectF& available);
