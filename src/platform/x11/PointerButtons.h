// The mouse buttons held down anywhere on the desktop, as the X server reports them
// (xcb_query_pointer on the shared connection, XConnection).
#pragma once

#include <Qt>

namespace PointerButtons {

// Left, middle and right buttons currently down; Qt::NoButton without an X display.
Qt::MouseButtons pressed();

} // namespace PointerButtons
