// Notices the pointer approaching a lamp for every scene view at once: a sleeping view gets no
// frames, so something else must wake it (and, where the X server cannot shape a window's
// input, switch its click-through). Precise mode follows every pointer move through the X
// server's raw motion events; otherwise a cheap poll looks at the pointer 8 times a second
// while it moves, and once it has been still for 4 seconds waits for the mouse's next raw
// motion event, looking no more (a pointer the X server does not move, or a server without raw
// events: 4 looks a second). A warp makes no raw event: after stillness it is noticed with the
// next move of the mouse. The pointer is the one of the views' surroundings (the views of a
// process share one world).
#pragma once

#include <QPointF>

class SceneView;

namespace PointerWatch {

enum class Mode { off, precise, fastPoll, slowPoll, awaitingMotion };

// A scene view whose frame loop starts joins, one whose loop ends leaves; the watcher runs
// while any view is served. The views served are SceneView::running().
void add(SceneView* view);
void remove(SceneView* view);

// Precise mode while a lamp is shown, polling while every lamp is tucked away.
void setPrecise(bool on);
bool precise();
Mode mode();

// Raw pointer events handled (every move in precise mode, the first after stillness
// otherwise).
long events();

// Interval of the poll timer in milliseconds, 0 while not polling.
int pollInterval();
// One look of the poll timer, for tests.
void pollNow();

// Switches each served view's click-through and wakes the views that need frames, for the
// pointer at `global` (global coordinates in points, y down).
void serve(QPointF global);

} // namespace PointerWatch
