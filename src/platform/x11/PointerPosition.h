// Where the pointer is, asked of the X server on the shared connection (XConnection), so that
// a look at the pointer wakes no thread of the toolkit's own connection. Main thread only.
#pragma once

#include <QPointF>

#include <optional>

namespace PointerPosition {

// The pointer in the toolkit's global coordinates (points, y down); none without an X display.
std::optional<QPointF> query();

} // namespace PointerPosition
