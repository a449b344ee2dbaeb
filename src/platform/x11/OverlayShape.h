// X11 facts and settings for the lamps' overlay windows, on Qt's own xcb connection: whether a
// compositor blends translucent windows, the bounding shape that stands in for translucency
// when none does, and the window attributes the desktop tests check.
#pragma once

#include <QRegion>

#include <cstdint>

namespace OverlayShape {

// The application runs on an X display (the xcb platform).
bool available();

// A compositing manager owns _NET_WM_CM_S<screen>, so transparent pixels blend with what lies
// below; without one they show black.
bool compositorRunning();

// Sets the window's bounding shape to the region (device pixels, window coordinates): only
// those pixels show and take input. An empty region shows nothing.
void setBoundingShape(std::uint32_t window, const QRegion& region);
// Removes the bounding shape: the whole window shows again.
void clearBoundingShape(std::uint32_t window);

// Window attributes as the server reports them; false when the window does not exist.
bool isOverrideRedirect(std::uint32_t window);
bool isMapped(std::uint32_t window);
bool hasBoundingShape(std::uint32_t window);

} // namespace OverlayShape
