#include "platform/x11/PointerPosition.h"

#include <QGuiApplication>
#include <QScreen>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>

namespace {

struct PositionConnection {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    bool unavailable = false;

    ~PositionConnection()
    {
        if (c)
            xcb_disconnect(c);
    }

    // A working connection, reopened after the old one broke; a display that could not be
    // reached is not tried again.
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
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(fresh));
        for (int i = 0; !xcb_connection_has_error(fresh) && i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        if (xcb_connection_has_error(fresh) || !it.rem) {
            xcb_disconnect(fresh);
            std::fprintf(stderr, "glowhook: pointer position unavailable: %s\n",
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

// The toolkit scales each screen about its top-left corner, which keeps its native position.
QPointF toLogical(QPointF native)
{
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        const double ratio = screen->devicePixelRatio();
        const QRectF nativeRect(g.topLeft(), QSizeF(g.size()) * ratio);
        if (nativeRect.contains(native))
            return QPointF(g.topLeft()) + (native - QPointF(g.topLeft())) / ratio;
    }
    return native;
}

} // namespace

std::optional<QPointF> PointerPosition::query()
{
    static PositionConnection connection;
    if (!connection.ready())
        return std::nullopt;
    xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(
        connection.c, xcb_query_pointer(connection.c, connection.root), nullptr);
    if (!reply)
        return std::nullopt;
    const QPointF native(reply->root_x, reply->root_y);
    std::free(reply);
    return toLogical(native);
}
