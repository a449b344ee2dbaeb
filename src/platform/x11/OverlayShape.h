// X11 facts and settings for the lamps' overlay windows, on Qt's own xcb connection: whether a
// compositor blends translucent windows, the bounding shape that stands in for translucency
// when none does, the input shape that lets clicks beside a lamp fall through, and the window
// attributes the desktop tests check.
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

// The X server has the SHAPE extension, which gives windows an input region.
bool inputShapeAvailable();
// Sets the window's input region (device pixels, window coordinates): the X server sends the
// window the presses inside it, and those outside go to whatever lies below. An empty region
// lets every press through.
void setInputShape(std::uint32_t window, const QRegion& region);
// The input region as the server has it (the whole window when none was set); empty when the
// window does not exist.
QRegion inputShape(std::uint32_t window);

// Window attributes as the server reports them; false when the window does not exist.
bool isOverrideRedirect(std::uint32_t window);
bool isMapped(std::uint32_t window);
bool hasBoundingShape(std::uint32_t window);

} // namespace OverlayShape
