#include "platform/x11/PointerButtons.h"

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

struct ButtonConnection {
    std::mutex lock;
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    bool unavailable = false;

    ~ButtonConnection()
    {
        if (c)
            xcb_disconnect(c);
    }

    // A working connection, reopened after the old one broke; a display that could not be
    // reached is not tried again (this runs once per frame).
    bool ready()
    {
        if (c && !xcb_connection_has_error(c))
            return true;
        if (unavailable)
            return false;
        if (c) {
            xcb_disconnect(c);
            c = nullptr;
        }
        int screenNumber = 0;
        xcb_connection_t* fresh = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(fresh)) {
            xcb_disconnect(fresh);
            std::fprintf(stderr, "glowhook: mouse buttons unavailable: %s\n",
                         std::getenv("DISPLAY") ? "cannot connect to the X display"
                                                : "DISPLAY is not set");
            unavailable = true;
            return false;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(fresh));
        for (int i = 0; i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        if (!it.rem) {
            xcb_disconnect(fresh);
            unavailable = true;
            return false;
        }
        c = fresh;
        root = it.data->root;
        return true;
    }
};

} // namespace

Qt::MouseButtons PointerButtons::pressed()
{
    static ButtonConnection connection;
    std::lock_guard guard(connection.lock);
    if (!connection.ready())
        return Qt::NoButton;
    xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(
        connection.c, xcb_query_pointer(connection.c, connection.root), nullptr);
    if (!reply)
        return Qt::NoButton;
    Qt::MouseButtons buttons;
    if (reply->mask & XCB_KEY_BUT_MASK_BUTTON_1)
        buttons |= Qt::LeftButton;
    if (reply->mask & XCB_KEY_BUT_MASK_BUTTON_2)
        buttons |= Qt::MiddleButton;
    if (reply->mask & XCB_KEY_BUT_MASK_BUTTON_3)
        buttons |= Qt::RightButton;
    std::free(reply);
    return buttons;
}
