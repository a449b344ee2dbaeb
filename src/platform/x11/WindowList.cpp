#include "platform/x11/WindowList.h"

#include "platform/x11/XConnection.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <utility>

namespace {

// Atoms, in the order of atomNames.
enum Atom {
    ClientListStacking,
    ClientList,
    SupportingWmCheck,
    WmWindowType,
    WmPid,
    WindowOpacity,
    Utf8String,
    // Window types, in the order of WindowType from Normal on.
    TypeNormal,
    TypeDesktop,
    TypeDock,
    TypeToolbar,
    TypeMenu,
    TypeUtility,
    TypeSplash,
    TypeDialog,
    TypeDropdownMenu,
    TypePopupMenu,
    TypeTooltip,
    TypeNotification,
    TypeCombo,
    TypeDnd,
    AtomCount
};

constexpr std::array<const char*, AtomCount> atomNames = {
    "_NET_CLIENT_LIST_STACKING",
    "_NET_CLIENT_LIST",
    "_NET_SUPPORTING_WM_CHECK",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_PID",
    "_NET_WM_WINDOW_OPACITY",
    "UTF8_STRING",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_WINDOW_TYPE_DESKTOP",
    "_NET_WM_WINDOW_TYPE_DOCK",
    "_NET_WM_WINDOW_TYPE_TOOLBAR",
    "_NET_WM_WINDOW_TYPE_MENU",
    "_NET_WM_WINDOW_TYPE_UTILITY",
    "_NET_WM_WINDOW_TYPE_SPLASH",
    "_NET_WM_WINDOW_TYPE_DIALOG",
    "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
    "_NET_WM_WINDOW_TYPE_POPUP_MENU",
    "_NET_WM_WINDOW_TYPE_TOOLTIP",
    "_NET_WM_WINDOW_TYPE_NOTIFICATION",
    "_NET_WM_WINDOW_TYPE_COMBO",
    "_NET_WM_WINDOW_TYPE_DND",
};

xcb_get_property_cookie_t getProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property,
                                      xcb_atom_t type, uint32_t longs)
{
    return xcb_get_property(c, 0, w, property, type, 0, longs);
}

// The window ids of a WINDOW-typed property, or nothing when it is missing.
std::vector<xcb_window_t> windowsOf(xcb_get_property_reply_t* reply)
{
    if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32)
        return {};
    const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    const int count = xcb_get_property_value_length(reply) / 4;
    return {ids, ids + count};
}

bool hasProperty(xcb_get_property_reply_t* reply)
{
    return reply && reply->type != XCB_ATOM_NONE;
}

std::string localHostName()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

} // namespace

// A connection of the list's own: a snapshot runs on a worker and pipelines many requests, which
// must not hold up the pointer's looks on the shared connection.
struct WindowList::Connection {
    XConnection x;
    xcb_connection_t* c = x.get();
    xcb_window_t root = x.root();
    std::array<xcb_atom_t, AtomCount> atoms{};
    std::string hostName = localHostName();

    bool open(std::string& why)
    {
        if (!x.ok()) {
            why = x.error();
            return false;
        }

        std::array<xcb_intern_atom_cookie_t, AtomCount> cookies;
        for (int i = 0; i < AtomCount; ++i)
            cookies[i] = xcb_intern_atom(c, 0, std::strlen(atomNames[i]), atomNames[i]);
        for (int i = 0; i < AtomCount; ++i) {
            XReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookies[i], nullptr));
            atoms[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        }
        return true;
    }

    WindowType typeOf(xcb_get_property_reply_t* reply) const
    {
        if (!reply || reply->type != XCB_ATOM_ATOM || reply->format != 32)
            return WindowType::None;
        const auto* types = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        const int count = xcb_get_property_value_length(reply) / 4;
        // The hint lists types in order of preference: the first known one holds.
        for (int i = 0; i < count; ++i) {
            for (int t = TypeNormal; t <= TypeDnd; ++t) {
                if (atoms[t] != XCB_ATOM_NONE && types[i] == atoms[t])
                    return WindowType(int(WindowType::Normal) + (t - TypeNormal));
            }
        }
        return WindowType::None;
    }
};

WindowList::WindowList() = default;
WindowList::~WindowList() = default;

bool WindowList::isConnected()
{
    if (connection && xcb_connection_has_error(connection->c))
        connection.reset();
    if (!connection && !failedOnce) {
        auto fresh = std::make_unique<Connection>();
        std::string why;
        if (fresh->open(why)) {
            connection = std::move(fresh);
        } else {
            std::fprintf(stderr, "glowhook: window list unavailable: %s\n", why.c_str());
            failedOnce = true;
        }
    }
    return connection != nullptr;
}

std::vector<WindowRecord>
WindowList::snapshot(const std::function<bool(const WindowRecord&)>& wanted)
{
    if (!isConnected())
        return {};
    xcb_connection_t* c = connection->c;
    const auto& atoms = connection->atoms;
    const xcb_window_t root = connection->root;
    // Errors of requests whose replies were read without an error slot (windows destroyed
    // meanwhile) wait in the event queue: drop them, or they pile up poll after poll.
    while (xcb_generic_event_t* e = xcb_poll_for_event(c))
        std::free(e);

    // Round trip 1: the root's children and the window manager's lists.
    auto treeCookie = xcb_query_tree(c, root);
    auto stackingCookie = getProperty(c, root, atoms[ClientListStacking], XCB_ATOM_WINDOW, 65536);
    auto listCookie = getProperty(c, root, atoms[ClientList], XCB_ATOM_WINDOW, 65536);
    auto checkCookie = getProperty(c, root, atoms[SupportingWmCheck], XCB_ATOM_WINDOW, 1);

    XReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, treeCookie, nullptr));
    XReply<xcb_get_property_reply_t> stacking(xcb_get_property_reply(c, stackingCookie, nullptr));
    XReply<xcb_get_property_reply_t> list(xcb_get_property_reply(c, listCookie, nullptr));
    XReply<xcb_get_property_reply_t> check(xcb_get_property_reply(c, checkCookie, nullptr));
    if (!tree)
        return {};

    std::vector<xcb_window_t> children;
    {
        const xcb_window_t* ids = xcb_query_tree_children(tree.get());
        const int count = xcb_query_tree_children_length(tree.get());
        children.assign(ids, ids + count);
        std::reverse(children.begin(), children.end()); // the tree lists bottom to top
    }
    std::vector<xcb_window_t> clients = windowsOf(stacking.get());
    if (clients.empty()) {
        clients = windowsOf(list.get());
    }
    std::reverse(clients.begin(), clients.end());
    const std::vector<xcb_window_t> checkWindow = windowsOf(check.get());

    // Round trip 2: attributes of every candidate, and whether the window manager that wrote
    // the lists still runs (its check window names itself).
    std::vector<xcb_window_t> candidates = children;
    {
        std::unordered_set<xcb_window_t> known(children.begin(), children.end());
        for (xcb_window_t w : clients) {
            if (known.insert(w).second)
                candidates.push_back(w);
        }
    }
    std::vector<xcb_get_window_attributes_cookie_t> attributeCookies;
    attributeCookies.reserve(candidates.size());
    for (xcb_window_t w : candidates)
        attributeCookies.push_back(xcb_get_window_attributes(c, w));
    xcb_get_property_cookie_t wmCheckCookie{};
    if (!checkWindow.empty())
        wmCheckCookie =
            getProperty(c, checkWindow[0], atoms[SupportingWmCheck], XCB_ATOM_WINDOW, 1);

    std::vector<XReply<xcb_get_window_attributes_reply_t>> attributes;
    attributes.reserve(candidates.size());
    for (auto cookie : attributeCookies) {
        xcb_generic_error_t* error = nullptr;
        attributes.emplace_back(xcb_get_window_attributes_reply(c, cookie, &error));
        std::free(error); // the window went away meanwhile
    }
    bool managed = false;
    if (!checkWindow.empty()) {
        xcb_generic_error_t* error = nullptr;
        XReply<xcb_get_property_reply_t> self(xcb_get_property_reply(c, wmCheckCookie, &error));
        std::free(error);
        const std::vector<xcb_window_t> named = windowsOf(self.get());
        managed = !named.empty() && named[0] == checkWindow[0] && !clients.empty();
    }

    // Which candidates are listed: with a window manager its frames are left out (their
    // clients stand for them), without one every child of the root is a top-level window.
    std::vector<size_t> kept;
    {
        const std::unordered_set<xcb_window_t> clientSet(clients.begin(), clients.end());
        for (size_t i = 0; i < candidates.size(); ++i) {
            const auto& a = attributes[i];
            if (!a || a->map_state != XCB_MAP_STATE_VIEWABLE)
                continue;
            const bool isChild = i < children.size();
            if (managed && isChild && !a->override_redirect && !clientSet.count(candidates[i]))
                continue;
            if (!managed && !isChild)
                continue;
            kept.push_back(i);
        }
    }
    // Clients come after the override-redirect windows, which lie above every frame.
    if (managed)
        std::stable_partition(kept.begin(), kept.end(),
                              [&](size_t i) { return bool(attributes[i]->override_redirect); });

    // Round trip 3: the type hint of every listed window, so that the caller can turn down
    // the ones it has no use for before their details are asked for.
    std::vector<xcb_get_property_cookie_t> typeCookies;
    typeCookies.reserve(kept.size());
    for (size_t i : kept)
        typeCookies.push_back(
            getProperty(c, candidates[i], atoms[WmWindowType], XCB_ATOM_ATOM, 32));
    std::vector<WindowRecord> records;
    std::vector<bool> onRoot;
    records.reserve(kept.size());
    for (size_t k = 0; k < kept.size(); ++k) {
        XReply<xcb_get_property_reply_t> type(xcb_get_property_reply(c, typeCookies[k], nullptr));
        const auto& a = attributes[kept[k]];
        WindowRecord r;
        r.id = candidates[kept[k]];
        r.overrideRedirect = a->override_redirect;
        r.inputOnly = a->_class == XCB_WINDOW_CLASS_INPUT_ONLY;
        r.type = connection->typeOf(type.get());
        if (wanted && !wanted(r))
            continue;
        records.push_back(std::move(r));
        onRoot.push_back(kept[k] < children.size());
    }

    // Round trip 4: geometry, position on the root and the owner's hints.
    struct Pending {
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t position;
        xcb_get_property_cookie_t pid, wmClass, machine, opacity;
    };
    std::vector<Pending> pending;
    pending.reserve(records.size());
    for (size_t k = 0; k < records.size(); ++k) {
        const xcb_window_t w = records[k].id;
        Pending p{};
        p.geometry = xcb_get_geometry(c, w);
        // A child of the root has its position in its geometry; a client sits in a frame.
        if (!onRoot[k])
            p.position = xcb_translate_coordinates(c, w, root, 0, 0);
        p.pid = getProperty(c, w, atoms[WmPid], XCB_ATOM_CARDINAL, 1);
        p.wmClass = getProperty(c, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256);
        p.machine = getProperty(c, w, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_ANY, 64);
        p.opacity = getProperty(c, w, atoms[WindowOpacity], XCB_ATOM_CARDINAL, 1);
        pending.push_back(p);
    }

    std::vector<WindowRecord> described;
    described.reserve(records.size());
    for (size_t k = 0; k < records.size(); ++k) {
        const Pending& p = pending[k];
        xcb_generic_error_t* error = nullptr;
        XReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, p.geometry, &error));
        std::free(std::exchange(error, nullptr));
        XReply<xcb_translate_coordinates_reply_t> position;
        if (!onRoot[k]) {
            position.reset(xcb_translate_coordinates_reply(c, p.position, &error));
            std::free(std::exchange(error, nullptr));
        }
        XReply<xcb_get_property_reply_t> pid(xcb_get_property_reply(c, p.pid, nullptr));
        XReply<xcb_get_property_reply_t> wmClass(xcb_get_property_reply(c, p.wmClass, nullptr));
        XReply<xcb_get_property_reply_t> machine(xcb_get_property_reply(c, p.machine, nullptr));
        XReply<xcb_get_property_reply_t> opacity(xcb_get_property_reply(c, p.opacity, nullptr));
        if (!geometry || (!onRoot[k] && !position))
            continue; // destroyed between the round trips

        WindowRecord& r = records[k];
        const int left = onRoot[k] ? geometry->x : position->dst_x - geometry->border_width;
        const int top = onRoot[k] ? geometry->y : position->dst_y - geometry->border_width;
        r.x = left;
        r.y = top;
        r.width = geometry->width + 2 * geometry->border_width;
        r.height = geometry->height + 2 * geometry->border_width;

        if (pid && pid->type == XCB_ATOM_CARDINAL && pid->format == 32 &&
            xcb_get_property_value_length(pid.get()) >= 4) {
            const uint32_t value = *static_cast<const uint32_t*>(xcb_get_property_value(pid.get()));
            // A process id means something only on the machine that set it.
            bool local = true;
            if (hasProperty(machine.get()) && machine->format == 8) {
                const std::string host(
                    static_cast<const char*>(xcb_get_property_value(machine.get())),
                    xcb_get_property_value_length(machine.get()));
                local = host.c_str() == connection->hostName; // stops at a trailing NUL
            }
            if (local && value > 0 && value <= 0x7fffffff)
                r.pid = int(value);
        }
        if (hasProperty(wmClass.get()) && wmClass->format == 8) {
            const char* text = static_cast<const char*>(xcb_get_property_value(wmClass.get()));
            const int length = xcb_get_property_value_length(wmClass.get());
            const char* end = text + length;
            const char* split = std::find(text, end, '\0');
            r.instanceName.assign(text, split);
            if (split != end) {
                const char* second = split + 1;
                r.className.assign(second, std::find(second, end, '\0'));
            }
        }
        if (opacity && opacity->type == XCB_ATOM_CARDINAL && opacity->format == 32 &&
            xcb_get_property_value_length(opacity.get()) >= 4) {
            const uint32_t value =
                *static_cast<const uint32_t*>(xcb_get_property_value(opacity.get()));
            r.opacity = double(value) / 4294967295.0;
        }
        described.push_back(std::move(r));
    }
    return described;
}
