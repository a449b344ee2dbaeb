// Connections to the X display, all opened here: $DISPLAY's default screen with its root
// window, or the reason there is none. A part that reads events or works on a thread of its own
// keeps a connection of its own; the short questions asked from any thread (the pointer, the
// buttons, closing an app's windows) share one.
#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

// A reply of the X server, freed as xcb wants.
struct XReplyFree {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using XReply = std::unique_ptr<T, XReplyFree>;

class XConnection {
public:
    // Connects to $DISPLAY; ok() tells whether it worked, error() why not.
    XConnection();
    ~XConnection();
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    // The connection has broken since it was made.
    bool broken() const { return xcb_connection_has_error(c) != 0; }

    xcb_connection_t* get() const { return c; }
    xcb_window_t root() const { return root_; }
    int screenNumber() const { return screen; }

    // Runs `ask` with the shared connection, opened on first use and again after it broke, and
    // returns true; false without a display that answers, which is then not tried again and is
    // reported once on stderr with `purpose`. Any thread; one question at a time.
    static bool withShared(const char* purpose, const std::function<void(XConnection&)>& ask);

    // The toolkit's own connection, null when the application does not run on X.
    static xcb_connection_t* toolkit();

private:
    xcb_connection_t* c = nullptr;
    xcb_window_t root_ = 0;
    int screen = 0;
    std::string error_;
};
