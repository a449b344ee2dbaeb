/*
 * Asks the window manager to close each listed client window whose WM_CLASS matches, and counts
 * the requests. closeWindows() borrows the shared connection and hands it to closeOn(), which
 * loads the EWMH atoms, makes sure a window manager is alive, reads the client list and compares
 * classes. The count says how many windows were asked, not how many closed, as an application may
 * still refuse or prompt.
 */
#include "platform/x11/WindowCloser.h"

#include "platform/x11/XConnection.h"

#include <xcb/xcb_ewmh.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <strings.h>
#include <vector>

namespace {

// The length is compared first because the text from the property need not end in a NUL at that
// point; both comparisons then stay within the given length.
bool same(const std::string& a, const char* b, size_t length, WindowCloser::Match match)
{
    if (a.size() != length)
        return false;
    return match == WindowCloser::Match::exact ? std::memcmp(a.data(), b, length) == 0
                                               : strncasecmp(a.data(), b, length) == 0;
}

// WM_CLASS holds two NUL-terminated strings: the instance name, then the class name.
bool classMatches(const xcb_get_property_reply_t* reply, const std::string& wmClass,
                  WindowCloser::Match match)
{
    // A window that has gone gives no reply, and a missing property has format 0; neither can
    // match.
    if (!reply || reply->format != 8)
        return false;
    const char* text = static_cast<const char*>(xcb_get_property_value(reply));
    const size_t length = size_t(xcb_get_property_value_length(reply));
    size_t start = 0;
    // For "foo", NUL, "Foo", NUL (8 bytes) the parts are 0 to 3 and 4 to 7, and the next start, 8,
    // ends the loop. A last part without a NUL runs to the end of the data.
    while (start < length) {
        const void* nul = std::memchr(text + start, '\0', length - start);
        const size_t end = nul ? size_t(static_cast<const char*>(nul) - text) : length;
        if (same(wmClass, text + start, end - start, match))
            return true;
        start = end + 1;
    }
    return false;
}

// Without a window manager nobody acts on _NET_CLOSE_WINDOW. A window manager that died leaves
// its check property on the root behind; the check window itself is gone then.
bool windowManagerRuns(xcb_ewmh_connection_t* ewmh, int screenNumber)
{
    xcb_window_t check = XCB_NONE;
    if (!xcb_ewmh_get_supporting_wm_check_reply(
            ewmh, xcb_ewmh_get_supporting_wm_check(ewmh, ewmh->screens[screenNumber]->root), &check,
            nullptr) ||
        check == XCB_NONE)
        return false;
    // A live check window carries the same property pointing at itself, so a stale ID, or one
    // reused by an ordinary window, fails this second query.
    xcb_window_t self = XCB_NONE;
    return xcb_ewmh_get_supporting_wm_check_reply(
               ewmh, xcb_ewmh_get_supporting_wm_check(ewmh, check), &self, nullptr) &&
           self == check;
}

int closeOn(xcb_connection_t* c, int screenNumber, const std::string& wmClass,
            WindowCloser::Match match)
{
    xcb_ewmh_connection_t ewmh;
    if (!xcb_ewmh_init_atoms_replies(&ewmh, xcb_ewmh_init_atoms(c, &ewmh), nullptr))
        return 0;
    int asked = 0;
    xcb_ewmh_get_windows_reply_t clients{};
    if (windowManagerRuns(&ewmh, screenNumber) &&
        xcb_ewmh_get_client_list_reply(&ewmh, xcb_ewmh_get_client_list(&ewmh, screenNumber),
                                       &clients, nullptr)) {
        // All requests go out before the first reply is read, so the windows share roughly one
        // round trip instead of costing one each.
        std::vector<xcb_get_property_cookie_t> cookies;
        for (uint32_t i = 0; i < clients.windows_len; ++i) {
            // The length counts 4-byte units, so at most 1024 bytes of the property are read.
            cookies.push_back(xcb_get_property(c, 0, clients.windows[i], XCB_ATOM_WM_CLASS,
                                               XCB_ATOM_STRING, 0, 256));
        }
        for (uint32_t i = 0; i < clients.windows_len; ++i) {
            XReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookies[i], nullptr));
            if (!classMatches(reply.get(), wmClass, match))
                continue;
            // Source 2: a direct request on the user's behalf, which window managers honour.
            xcb_ewmh_request_close_window(&ewmh, screenNumber, clients.windows[i], XCB_CURRENT_TIME,
                                          XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
            ++asked;
        }
        xcb_ewmh_get_windows_reply_wipe(&clients);
        // A round trip, so the server has handled the requests before the call returns.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    xcb_ewmh_connection_wipe(&ewmh);
    return asked;
}

} // namespace

namespace WindowCloser {

int closeWindows(const std::string& wmClass, Match match)
{
    // An empty name would match an empty string inside WM_CLASS and close windows nobody named.
    if (wmClass.empty())
        return 0;
    int asked = 0;
    XConnection::withShared("closing windows", [&](XConnection& x) {
        asked = closeOn(x.get(), x.screenNumber(), wmClass, match);
    });
    return asked;
}

} // namespace WindowCloser
