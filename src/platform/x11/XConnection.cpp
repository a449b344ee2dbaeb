#include "platform/x11/XConnection.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

XConnection::XConnection()
{
    c = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(c)) {
        error_ = std::getenv("DISPLAY") ? "cannot connect to the X display" : "DISPLAY is not set";
        return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        error_ = "the X display has no screen";
        return;
    }
    root_ = it.data->root;
}

XConnection::~XConnection()
{
    // xcb_connect always returns an object to free, even one in an error state.
    xcb_disconnect(c);
}

bool XConnection::withShared(const char* purpose, const std::function<void(XConnection&)>& ask)
{
    static std::mutex lock;
    static std::unique_ptr<XConnection> shared;
    static bool unavailable = false;
    std::lock_guard guard(lock);
    if (!shared || shared->broken()) {
        if (unavailable)
            return false;
        shared = std::make_unique<XConnection>();
        if (!shared->ok()) {
            std::fprintf(stderr, "glowhook: %s unavailable: %s\n", purpose,
                         shared->error().c_str());
            shared.reset();
            unavailable = true;
            return false;
        }
    }
    ask(*shared);
    return true;
}

namespace {

// The toolkit's connection, once asked for, until its application object goes.
bool toolkitAsked = false;
xcb_connection_t* toolkitConnection = nullptr;

void toolkitGone()
{
    toolkitAsked = false;
    toolkitConnection = nullptr;
}

} // namespace

xcb_connection_t* XConnection::toolkit()
{
    // Asked for on every frame, on the main thread: the answer is kept for as long as the
    // application object, and forgotten with it, so a later one is asked afresh.
    if (!toolkitAsked && qGuiApp) {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        toolkitConnection = x11 ? x11->connection() : nullptr;
        toolkitAsked = true;
        qAddPostRoutine(toolkitGone);
    }
    return toolkitConnection;
}
