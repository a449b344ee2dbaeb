/*
 * Makes one blocking pointer query inside the shared connection's callback and copies the reply
 * out before freeing it; the result stays empty if no reply comes.
 */
#include "platform/x11/PointerQuery.h"

#include "platform/x11/XConnection.h"

#include <cstdlib>

std::optional<PointerReply> queryPointer(const char* purpose)
{
    std::optional<PointerReply> out;
    XConnection::withShared(purpose, [&](XConnection& x) {
        xcb_query_pointer_reply_t* reply =
            xcb_query_pointer_reply(x.get(), xcb_query_pointer(x.get(), x.root()), nullptr);
        if (!reply)
            return;
        out = PointerReply{reply->root_x, reply->root_y, reply->mask};
        std::free(reply);
    });
    return out;
}
