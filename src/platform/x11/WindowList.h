// The viewable top-level windows of the X display, read on an xcb connection of its own so a
// background thread can take a snapshot without touching Qt's connection.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The window types of the EWMH type hint (_NET_WM_WINDOW_TYPE_...).
enum class WindowType {
    None, // no hint, or none this code knows
    Normal,
    Desktop,
    Dock,
    Toolbar,
    Menu,
    Utility,
    Splash,
    Dialog,
    DropdownMenu,
    PopupMenu,
    Tooltip,
    Notification,
    Combo,
    Dnd,
};

// One window as the X server describes it: plain facts, no judgement.
struct WindowRecord {
    uint32_t id = 0;
    // Outer rectangle (border included) in root-window pixels.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool overrideRedirect = false;
    bool inputOnly = false;
    WindowType type = WindowType::None; // the first type of the hint that is known
    int pid = 0;                        // _NET_WM_PID of a client on this machine, else 0
    std::string instanceName;           // WM_CLASS, first part
    std::string className;              // WM_CLASS, second part
    double opacity = 1;                 // _NET_WM_WINDOW_OPACITY as 0...1, 1 when unset
};

class WindowList {
public:
    // Connects to $DISPLAY on first use; without a display every snapshot is empty.
    WindowList();
    ~WindowList();
    WindowList(const WindowList&) = delete;
    WindowList& operator=(const WindowList&) = delete;

    // The viewable windows, front to back. Under a window manager the root's children are
    // frames: then the override-redirect children come first, then the managed clients of
    // _NET_CLIENT_LIST_STACKING. Without one, the root's children. Requests are pipelined,
    // and the questions about the windows of the last snapshot go out with the first: one
    // round trip when no window is new, whatever the number of windows.
    // `wanted`, when given, sees each window with its id, type, override-redirect and
    // input-only flags filled in; the windows it turns down are left out (and cost less).
    std::vector<WindowRecord> snapshot(const std::function<bool(const WindowRecord&)>& wanted = {});

    bool isConnected();
    // Whether the windows may differ from the last snapshot: the server tells the list of each
    // change to the root's children and lists, and to the windows the snapshot looked at (their
    // place, size, mapping and properties). True before the first snapshot and after the
    // connection broke. Reads what the server sent meanwhile, without a round trip.
    bool changed();
    // Until the next snapshot the server tells nothing, so that nothing piles up while no
    // snapshot is taken; changed() is true meanwhile.
    void stopWatching();
    // The round trips the last snapshot took, one after the other.
    int roundTrips() const { return lastRoundTrips; }

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
    bool failedOnce = false;
    int lastRoundTrips = 0;
};
