// Notices the pointer approaching a lamp for every scene view at once: a lamp window lets
// clicks through and a sleeping view gets no frames, so something else must switch the
// click-through and wake the views. Precise mode follows every pointer move through the X
// server's raw motion events; otherwise a cheap poll looks at the pointer 8 times a second,
// and 4 times a second once it has been still for 4 seconds. The pointer is the one of the
// views' surroundings (the views of a process share one world).
#pragma once

#include <QPointF>

class SceneView;

namespace PointerWatch {

enum class Mode { off, precise, fastPoll, slowPoll };

// A scene view whose frame loop starts joins, one whose loop ends leaves; the watcher runs
// while any view is served. The views served are SceneView::running().
void add(SceneView* view);
void remove(SceneView* view);

// Precise mode while a lamp is shown, polling while every lamp is tucked away.
void setPrecise(bool on);
bool precise();
Mode mode();

// Pointer events handled in precise mode.
long events();

// Interval of the poll timer in milliseconds, 0 while not polling.
int pollInterval();
// One look of the poll timer, for tests.
void pollNow();

// Switches each served view's click-through and wakes the views that need frames, for the
// pointer at `global` (global coordinates in points, y down).
void serve(QPointF global);

} // namespace PointerWatch
