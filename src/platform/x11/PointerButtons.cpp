/*
 * Translates the button bits of one pointer query into Qt's flags, where X's button 2 is the
 * middle one and 3 the right; other mask bits are ignored.
 */
#include "platform/x11/PointerButtons.h"

#include "platform/x11/PointerQuery.h"

#include <xcb/xcb.h>

Qt::MouseButtons PointerButtons::pressed()
{
    const std::optional<PointerReply> reply = queryPointer("mouse buttons");
    if (!reply)
        return Qt::NoButton;
    Qt::MouseButtons buttons;
    if (reply->mask & XCB_KEY_BUT_MASK_BUTTON_1)
        buttons |= Qt::LeftButton;
    if (reply->mask & XCB_KEY_BUT_MASK_BUTTON_2)
        buttons |= Qt::MiddleButton;
    if (reply->mask & XCB_KEY_BUT_MASK_BUTTON_3)
        buttons |= Qt::RightButton;
    return buttons;
}
