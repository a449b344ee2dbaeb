// Watches the X window list for system panels (menus, popups, notifications, tooltips) near
// the top of the screen, so that lamps can get out of their way. Polls on the "lamp.systemui"
// worker: quickly while a lamp is shown, slowly otherwise, and not at all while every lamp is
// tucked away and no panel is on screen; the lamp panels and every window of this process are
// ignored.
#pragma once

#include "platform/x11/WindowList.h"

#include <QRectF>
#include <QtGui/qwindowdefs.h>

#include <functional>
#include <vector>

namespace SystemUI {

// Lamp panels never count as panels. Registering the first window starts the polling, which
// then runs for the rest of the process.
void registerWindow(WId window);
void unregisterWindow(WId window);

// Re-reads the menu-bar screen (size, position, height of the top panel); call on the main
// thread when the screens change.
void updateBar();

// Fast polling (every 120 ms) while on (a lamp is shown); while off, slow (every 2 s) as long
// as the last poll found a window to watch, and paused once none is left.
void setActive(bool on);

enum class Polling { stopped, fast, slow, paused };
Polling polling();

// Runs one poll on the worker and returns when it is done. Blocks the caller for one poll. A
// paused detector that finds something to watch goes on polling slowly.
void refreshNow();

// The rectangles of the panels of the last poll, in the menu-bar screen's coordinates
// (points, origin at its top-left corner, y down), in window-list order.
std::vector<QRectF> overlays();

// Our tray menu opens (its items are being filled in), and our own window of it shows or
// hides. The windows that appear meanwhile are the tray's drawing of our menu, never panels.
void trayMenuOpening();
void setTrayMenuShown(bool shown);

// Called on the main thread after the overlays changed.
void setOnChange(std::function<void()> callback);

// True when GH_PROFILE is set: changes are logged.
bool profiling();

// Replaces the X window list and the clock (seconds) of the polls, for tests and benchmarks;
// null functions bring back the real ones. Forgets the remembered windows and the overlays.
void setWindowSource(std::function<std::vector<WindowRecord>()> source,
                     std::function<double()> clock);

} // namespace SystemUI
