// Windows made directly with xcb on a connection of the test's own, so that they belong to no
// Qt program and carry exactly the hints a test gives them.
#pragma once

#include <xcb/xcb.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// Talks to the X server over a connection separate from the toolkit's and creates windows on it by
// plain protocol requests. The connection finds the screen, whose root becomes the parent of each
// test window, and the window sends its requests through a reference to that connection. Requests
// are queued, so the methods that change an existing window end in a round trip and return once
// the server has handled them. The window constructor ends without one: call map() or sync()
// before another connection looks at the window.
class XcbTestConnection {
public:
    explicit XcbTestConnection(const char* display = nullptr)
    {
        int screenNumber = 0;
        c = xcb_connect(display, &screenNumber);
        // xcb_connect returns a connection object even on failure. Leaving here keeps screen null,
        // so ok() is false, and the destructor still has an object to release.
        if (xcb_connection_has_error(c))
            return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        // The display name picks the screen: ":0.1" gives screenNumber 1, so one step leads from
        // the first root to the second.
        for (int i = 0; i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        screen = it.data;
    }
    ~XcbTestConnection() { xcb_disconnect(c); }
    XcbTestConnection(const XcbTestConnection&) = delete;
    XcbTestConnection& operator=(const XcbTestConnection&) = delete;

    // The screen is set once at construction, but the connection can break later, so both are
    // asked each time.
    bool ok() const { return screen != nullptr && !xcb_connection_has_error(c); }

    // Creates the atom if the server has none of that name, since only-if-exists is 0. Each call
    // waits for a reply; a failed request gives XCB_ATOM_NONE.
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }

    // Waits until the server has handled every request sent so far.
    void sync() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

    xcb_connection_t* c = nullptr;
    xcb_screen_t* screen = nullptr;
};

// What the constructor of XcbTestWindow reads. A null type, a pid of 0 or two empty names leave
// the matching property off the window altogether, which differs from setting it empty.
struct XcbWindowSpec {
    int x = 0, y = 0, width = 100, height = 100;
    bool overrideRedirect = false;
    const char* type = nullptr; // e.g. "_NET_WM_WINDOW_TYPE_NORMAL"
    unsigned pid = 0;           // _NET_WM_PID, with WM_CLIENT_MACHINE of this host
    std::string instanceName, className;
    bool inputOnly = false;
    bool argb = false; // 32 bits deep, with an alpha channel, starting out transparent

    // An override-redirect popup menu, as toolkits open them.
    static XcbWindowSpec popupMenu(int x, int y, int width, int height, std::string instanceName,
                                   std::string className)
    {
        XcbWindowSpec spec;
        spec.x = x;
        spec.y = y;
        spec.width = width;
        spec.height = height;
        spec.overrideRedirect = true;
        spec.type = "_NET_WM_WINDOW_TYPE_POPUP_MENU";
        spec.instanceName = std::move(instanceName);
        spec.className = std::move(className);
        return spec;
    }
};

class XcbTestWindow {
public:
    XcbTestWindow(XcbTestConnection& connection, const XcbWindowSpec& spec)
        : x(connection)
    {
        xcb_connection_t* c = x.c;
        id = xcb_generate_id(c);
        // The server reads the values in rising order of the mask bits, whatever order the mask
        // was put together in: back pixel, border pixel, override-redirect, colormap. Each bit
        // added here needs its value at the matching place.
        uint32_t mask = (spec.inputOnly ? 0 : XCB_CW_BACK_PIXEL) | XCB_CW_OVERRIDE_REDIRECT;
        std::vector<uint32_t> values;
        uint8_t depth = XCB_COPY_FROM_PARENT;
        xcb_visualid_t visual = XCB_COPY_FROM_PARENT;
        // A window of another depth than its parent cannot inherit the border or colormap; without
        // its own of both, creation fails with a match error. Without a 32-bit visual, the window
        // quietly takes its parent's depth.
        if (spec.argb && argbVisual(visual)) {
            depth = 32;
            colormap = xcb_generate_id(c);
            xcb_create_colormap(c, XCB_COLORMAP_ALLOC_NONE, colormap, x.screen->root, visual);
            mask |= XCB_CW_BORDER_PIXEL | XCB_CW_COLORMAP;
            values = {0, 0, spec.overrideRedirect ? 1u : 0u, colormap};
        } else {
            // Input-only windows have no background, so both the mask bit and its value are left
            // out.
            if (!spec.inputOnly)
                values.push_back(x.screen->white_pixel);
            values.push_back(spec.overrideRedirect ? 1 : 0);
        }
        xcb_create_window(
            c, spec.inputOnly ? 0 : depth, id, x.screen->root, int16_t(spec.x), int16_t(spec.y),
            uint16_t(spec.width), uint16_t(spec.height), 0,
            spec.inputOnly ? XCB_WINDOW_CLASS_INPUT_ONLY : XCB_WINDOW_CLASS_INPUT_OUTPUT, visual,
            mask, values.data());
        // Ask the window manager to keep the position and size given.
        uint32_t hints[18] = {1 | 2, uint32_t(spec.x), uint32_t(spec.y), uint32_t(spec.width),
                              uint32_t(spec.height)};
        // The length counts 32-bit items, not bytes, and matches the whole array; the items after
        // the first five are zero.
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NORMAL_HINTS,
                            XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
        if (spec.type) {
            const xcb_atom_t type = x.atom(spec.type);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, x.atom("_NET_WM_WINDOW_TYPE"),
                                XCB_ATOM_ATOM, 32, 1, &type);
        }
        if (spec.pid) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, x.atom("_NET_WM_PID"),
                                XCB_ATOM_CARDINAL, 32, 1, &spec.pid);
            // The last byte is kept out of gethostname's reach, so strlen finds an end even when a
            // long name is cut off.
            char host[256] = {};
            gethostname(host, sizeof host - 1);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_CLIENT_MACHINE,
                                XCB_ATOM_STRING, 8, uint32_t(std::strlen(host)), host);
        }
        // WM_CLASS is two strings, each with its own terminator: "app" and "App" make 8 bytes. The
        // size must come from the string object, as strlen would stop after the first name. One
        // name alone is enough to set the property, the other being empty.
        if (!spec.instanceName.empty() || !spec.className.empty()) {
            std::string wmClass = spec.instanceName;
            wmClass.push_back('\0');
            wmClass += spec.className;
            wmClass.push_back('\0');
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                                uint32_t(wmClass.size()), wmClass.data());
        }
    }
    // The closing round trip means the window is gone from the server once this returns. The
    // connection must still be open here.
    ~XcbTestWindow()
    {
        xcb_destroy_window(x.c, id);
        if (colormap)
            xcb_free_colormap(x.c, colormap);
        x.sync();
    }
    XcbTestWindow(const XcbTestWindow&) = delete;
    XcbTestWindow& operator=(const XcbTestWindow&) = delete;

    // For a window without override-redirect, a running window manager receives the map request
    // instead, so the window may not be visible yet on return.
    void map()
    {
        xcb_map_window(x.c, id);
        x.sync();
    }
    void unmap()
    {
        xcb_unmap_window(x.c, id);
        x.sync();
    }
    void setType(const char* name)
    {
        const xcb_atom_t type = x.atom(name);
        xcb_change_property(x.c, XCB_PROP_MODE_REPLACE, id, x.atom("_NET_WM_WINDOW_TYPE"),
                            XCB_ATOM_ATOM, 32, 1, &type);
        x.sync();
    }
    void moveTo(int left, int top)
    {
        // A negative position survives the cast: -10 becomes 0xfffffff6, whose low 16 bits the
        // server reads as -10 again.
        const uint32_t values[] = {uint32_t(left), uint32_t(top)};
        xcb_configure_window(x.c, id, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
        x.sync();
    }
    void setOpacity(double opacity)
    {
        // Spreads 0 to 1 over the full 32-bit range: 0.5 becomes 2147483647. Values outside 0 to 1
        // do not fit the integer.
        const uint32_t value = uint32_t(opacity * 4294967295.0);
        xcb_change_property(x.c, XCB_PROP_MODE_REPLACE, id, x.atom("_NET_WM_WINDOW_OPACITY"),
                            XCB_ATOM_CARDINAL, 32, 1, &value);
        x.sync();
    }

    XcbTestConnection& x;
    xcb_window_t id = 0;

private:
    // A true-colour visual 32 bits deep on the screen, if it has one.
    bool argbVisual(xcb_visualid_t& visual) const
    {
        for (auto d = xcb_screen_allowed_depths_iterator(x.screen); d.rem; xcb_depth_next(&d)) {
            if (d.data->depth != 32)
                continue;
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR) {
                    // Written only on success, so a caller that gets false keeps the visual it
                    // passed in.
                    visual = v.data->visual_id;
                    return true;
                }
        }
        return false;
    }

    xcb_colormap_t colormap = 0;
};
