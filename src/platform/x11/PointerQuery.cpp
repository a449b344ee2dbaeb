#include "platform/x11/PointerQuery.h"

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

struct Connection {
    std::mutex lock;
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    bool unavailable = false;

    ~Connection()
    {
        if (c)
            xcb_disconnect(c);
    }

    // A working connection, reopened after the old one broke (this runs once per frame).
    bool ready(const char* purpose)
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
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(fresh));
        for (int i = 0; !xcb_connection_has_error(fresh) && i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        if (xcb_connection_has_error(fresh) || !it.rem) {
            xcb_disconnect(fresh);
            std::fprintf(stderr, "glowhook: %s unavailable: %s\n", purpose,
                         std::getenv("DISPLAY") ? "cannot connect to the X display"
                                                : "DISPLAY is not set");
            unavailable = true;
            return false;
        }
        c = fresh;
        root = it.data->root;
        return true;
    }
};

} // namespace

std::optional<PointerReply> queryPointer(const char* purpose)
{
    static Connection connection;
    std::lock_guard guard(connection.lock);
    if (!connection.ready(purpose))
        return std::nullopt;
    xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(
        connection.c, xcb_query_pointer(connection.c, connection.root), nullptr);
    if (!reply)
        return std::nullopt;
    const PointerReply out{reply->root_x, reply->root_y, reply->mask};
    std::free(reply);
    return out;
}
