#include "platform/x11/WindowList.h"

#include "platform/x11/XConnection.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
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

    // The candidates of the last snapshot: their questions go out with the root's, so that a
    // snapshot of an unchanged desktop takes one round trip.
    struct Known {
        bool onRoot = false;
        // Its details were wanted last time, so they are asked for up front.
        bool detailed = false;
    };
    std::unordered_map<xcb_window_t, Known> known;
    xcb_window_t knownCheck = XCB_WINDOW_NONE;
    // The windows whose changes the server reports to this connection, and whether anything
    // was reported (or may have been missed) since the last snapshot.
    bool watching = false;
    std::unordered_set<xcb_window_t> watched;
    bool changedSince = true;

    // The events of `w` this connection takes from now on.
    void select(xcb_window_t w, uint32_t mask)
    {
        xcb_change_window_attributes(c, w, XCB_CW_EVENT_MASK, &mask);
    }

    // From now on the server tells of every change of the root's children and lists.
    void watchRoot()
    {
        if (watching)
            return;
        watching = true;
        select(root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE);
    }

    // No more news of any window: nothing piles up while nobody asks.
    void stopWatching()
    {
        if (!watching)
            return;
        select(root, 0);
        for (xcb_window_t w : watched)
            select(w, 0);
        xcb_flush(c);
        watched.clear();
        watching = false;
        changedSince = true;
    }

    // From now on the server tells of every change to `w` that a snapshot could see.
    void watch(xcb_window_t w)
    {
        if (watched.insert(w).second)
            select(w, XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE);
    }

    // Reads what the server sent: any event or error marks a change. A window that is gone is
    // no longer watched: its id may come back for a new window, which is then watched afresh.
    void readEvents()
    {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            changedSince = true;
            if ((e->response_type & 0x7f) == XCB_DESTROY_NOTIFY)
                watched.erase(reinterpret_cast<xcb_destroy_notify_event_t*>(e)->window);
            std::free(e);
        }
        if (xcb_connection_has_error(c))
            changedSince = true;
    }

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

namespace {

// The questions about one window, sent at once; the replies are read when needed.
struct Questions {
    bool onRoot = false;
    xcb_get_window_attributes_cookie_t attributes{};
    xcb_get_property_cookie_t type{};
    // Geometry, position on the root and the owner's hints.
    bool detailed = false;
    xcb_get_geometry_cookie_t geometry{};
    xcb_translate_coordinates_cookie_t position{};
    xcb_get_property_cookie_t pid{}, wmClass{}, machine{}, opacity{};
};

void askDetails(xcb_connection_t* c, const std::array<xcb_atom_t, AtomCount>& atoms,
                xcb_window_t root, xcb_window_t w, Questions& q)
{
    q.detailed = true;
    q.geometry = xcb_get_geometry(c, w);
    // A child of the root has its position in its geometry; a client sits in a frame.
    if (!q.onRoot)
        q.position = xcb_translate_coordinates(c, w, root, 0, 0);
    q.pid = getProperty(c, w, atoms[WmPid], XCB_ATOM_CARDINAL, 1);
    q.wmClass = getProperty(c, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256);
    q.machine = getProperty(c, w, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_ANY, 64);
    q.opacity = getProperty(c, w, atoms[WindowOpacity], XCB_ATOM_CARDINAL, 1);
}

Questions ask(xcb_connection_t* c, const std::array<xcb_atom_t, AtomCount>& atoms,
              xcb_window_t root, xcb_window_t w, bool onRoot, bool detailed)
{
    Questions q;
    q.onRoot = onRoot;
    q.attributes = xcb_get_window_attributes(c, w);
    q.type = getProperty(c, w, atoms[WmWindowType], XCB_ATOM_ATOM, 32);
    if (detailed)
        askDetails(c, atoms, root, w, q);
    return q;
}

// Replies that will never be read.
void discardDetails(xcb_connection_t* c, Questions& q)
{
    if (!q.detailed)
        return;
    q.detailed = false;
    xcb_discard_reply(c, q.geometry.sequence);
    if (!q.onRoot)
        xcb_discard_reply(c, q.position.sequence);
    for (auto cookie : {q.pid, q.wmClass, q.machine, q.opacity})
        xcb_discard_reply(c, cookie.sequence);
}

void discard(xcb_connection_t* c, Questions& q)
{
    xcb_discard_reply(c, q.attributes.sequence);
    xcb_discard_reply(c, q.type.sequence);
    discardDetails(c, q);
}

template <typename T>
XReply<T> replyOrNothing(T* reply, xcb_generic_error_t* error)
{
    std::free(error); // the window went away meanwhile
    return XReply<T>(reply);
}

} // namespace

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

bool WindowList::changed()
{
    if (!isConnected())
        return true;
    connection->readEvents();
    return connection->changedSince;
}

void WindowList::stopWatching()
{
    if (connection)
        connection->stopWatching();
}

std::vector<WindowRecord>
WindowList::snapshot(const std::function<bool(const WindowRecord&)>& wanted)
{
    lastRoundTrips = 0;
    if (!isConnected())
        return {};
    Connection& k = *connection;
    xcb_connection_t* c = k.c;
    const auto& atoms = k.atoms;
    const xcb_window_t root = k.root;
    // What the server told before this snapshot is seen by it. Errors of requests whose
    // replies were read without an error slot (windows destroyed meanwhile) wait there too.
    k.readEvents();
    k.changedSince = false;
    k.watchRoot();

    // One batch: the root's children and the window manager's lists, and every question about
    // the windows the last snapshot knew.
    lastRoundTrips = 1;
    auto treeCookie = xcb_query_tree(c, root);
    auto stackingCookie = getProperty(c, root, atoms[ClientListStacking], XCB_ATOM_WINDOW, 65536);
    auto listCookie = getProperty(c, root, atoms[ClientList], XCB_ATOM_WINDOW, 65536);
    auto checkCookie = getProperty(c, root, atoms[SupportingWmCheck], XCB_ATOM_WINDOW, 1);
    std::unordered_map<xcb_window_t, Questions> asked;
    asked.reserve(k.known.size());
    for (const auto& [w, was] : k.known) {
        k.watch(w);
        asked.emplace(w, ask(c, atoms, root, w, was.onRoot, was.detailed));
    }
    xcb_window_t askedCheck = k.knownCheck;
    xcb_get_property_cookie_t wmCheckCookie{};
    if (askedCheck != XCB_WINDOW_NONE)
        wmCheckCookie = getProperty(c, askedCheck, atoms[SupportingWmCheck], XCB_ATOM_WINDOW, 1);

    XReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, treeCookie, nullptr));
    XReply<xcb_get_property_reply_t> stacking(xcb_get_property_reply(c, stackingCookie, nullptr));
    XReply<xcb_get_property_reply_t> list(xcb_get_property_reply(c, listCookie, nullptr));
    XReply<xcb_get_property_reply_t> check(xcb_get_property_reply(c, checkCookie, nullptr));
    if (!tree) {
        for (auto& [w, q] : asked)
            discard(c, q);
        if (askedCheck != XCB_WINDOW_NONE)
            xcb_discard_reply(c, wmCheckCookie.sequence);
        k.known.clear();
        return {};
    }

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

    // The candidates: the root's children, then the clients that are not among them.
    std::vector<xcb_window_t> candidates = children;
    {
        std::unordered_set<xcb_window_t> seen(children.begin(), children.end());
        for (xcb_window_t w : clients) {
            if (seen.insert(w).second)
                candidates.push_back(w);
        }
    }

    // Questions the batch could not know to ask: windows that are new (asked in full, most
    // will be wanted), a window that moved between the root and a frame, a new check window.
    std::vector<Questions*> questions(candidates.size());
    bool more = false;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const bool onRoot = i < children.size();
        auto found = asked.find(candidates[i]);
        if (found != asked.end() && found->second.onRoot != onRoot) {
            discard(c, found->second);
            asked.erase(found);
            found = asked.end();
        }
        if (found == asked.end()) {
            // Watched before it is asked about: a change after the answers is told.
            k.watch(candidates[i]);
            found = asked.emplace(candidates[i], ask(c, atoms, root, candidates[i], onRoot, true))
                        .first;
            more = true;
        }
        questions[i] = &found->second;
    }
    const xcb_window_t newCheck =
        checkWindow.empty() ? xcb_window_t(XCB_WINDOW_NONE) : checkWindow[0];
    if (newCheck != askedCheck) {
        if (askedCheck != XCB_WINDOW_NONE)
            xcb_discard_reply(c, wmCheckCookie.sequence);
        askedCheck = newCheck;
        if (newCheck != XCB_WINDOW_NONE) {
            k.watch(newCheck);
            wmCheckCookie = getProperty(c, newCheck, atoms[SupportingWmCheck], XCB_ATOM_WINDOW, 1);
            more = true;
        }
    }
    if (more)
        lastRoundTrips = 2;
    // Questions about windows that are gone.
    {
        const std::unordered_set<xcb_window_t> current(candidates.begin(), candidates.end());
        for (auto it = asked.begin(); it != asked.end();) {
            if (current.count(it->first)) {
                ++it;
                continue;
            }
            discard(c, it->second);
            k.watched.erase(it->first);
            it = asked.erase(it);
        }
    }

    std::vector<XReply<xcb_get_window_attributes_reply_t>> attributes;
    attributes.reserve(candidates.size());
    for (size_t i = 0; i < candidates.size(); ++i) {
        xcb_generic_error_t* error = nullptr;
        attributes.push_back(replyOrNothing(
            xcb_get_window_attributes_reply(c, questions[i]->attributes, &error), error));
    }
    // Whether the window manager that wrote the lists still runs (its check window names
    // itself).
    bool managed = false;
    if (askedCheck != XCB_WINDOW_NONE) {
        xcb_generic_error_t* error = nullptr;
        XReply<xcb_get_property_reply_t> self =
            replyOrNothing(xcb_get_property_reply(c, wmCheckCookie, &error), error);
        const std::vector<xcb_window_t> named = windowsOf(self.get());
        managed = !named.empty() && named[0] == askedCheck && !clients.empty();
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

    // The type hint of every window, so that the caller can turn down the ones it has no use
    // for; their details are dropped unread.
    std::vector<WindowRecord> records;
    std::vector<size_t> recordIndex;
    std::vector<bool> isWanted(candidates.size(), false);
    records.reserve(kept.size());
    std::vector<XReply<xcb_get_property_reply_t>> types(candidates.size());
    for (size_t i = 0; i < candidates.size(); ++i)
        types[i].reset(xcb_get_property_reply(c, questions[i]->type, nullptr));
    for (size_t i : kept) {
        const auto& a = attributes[i];
        WindowRecord r;
        r.id = candidates[i];
        r.overrideRedirect = a->override_redirect;
        r.inputOnly = a->_class == XCB_WINDOW_CLASS_INPUT_ONLY;
        r.type = k.typeOf(types[i].get());
        if (wanted && !wanted(r))
            continue;
        isWanted[i] = true;
        records.push_back(std::move(r));
        recordIndex.push_back(i);
    }

    // Details of a wanted window that the batch did not ask about (it was turned down last
    // time): one more round trip, only when the desktop changed.
    bool late = false;
    for (size_t i = 0; i < candidates.size(); ++i) {
        Questions& q = *questions[i];
        if (isWanted[i] && !q.detailed) {
            askDetails(c, atoms, root, candidates[i], q);
            late = true;
        } else if (!isWanted[i]) {
            discardDetails(c, q);
        }
    }
    if (late)
        lastRoundTrips += 1;

    std::vector<WindowRecord> described;
    described.reserve(records.size());
    for (size_t n = 0; n < records.size(); ++n) {
        const Questions& q = *questions[recordIndex[n]];
        xcb_generic_error_t* error = nullptr;
        XReply<xcb_get_geometry_reply_t> geometry =
            replyOrNothing(xcb_get_geometry_reply(c, q.geometry, &error), error);
        error = nullptr;
        XReply<xcb_translate_coordinates_reply_t> position;
        if (!q.onRoot)
            position =
                replyOrNothing(xcb_translate_coordinates_reply(c, q.position, &error), error);
        XReply<xcb_get_property_reply_t> pid(xcb_get_property_reply(c, q.pid, nullptr));
        XReply<xcb_get_property_reply_t> wmClass(xcb_get_property_reply(c, q.wmClass, nullptr));
        XReply<xcb_get_property_reply_t> machine(xcb_get_property_reply(c, q.machine, nullptr));
        XReply<xcb_get_property_reply_t> opacity(xcb_get_property_reply(c, q.opacity, nullptr));
        if (!geometry || (!q.onRoot && !position))
            continue; // destroyed between the questions

        WindowRecord& r = records[n];
        const int left = q.onRoot ? geometry->x : position->dst_x - geometry->border_width;
        const int top = q.onRoot ? geometry->y : position->dst_y - geometry->border_width;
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
                local = host.c_str() == k.hostName; // stops at a trailing NUL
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

    // What the next snapshot asks about up front.
    k.known.clear();
    for (size_t i = 0; i < candidates.size(); ++i)
        k.known[candidates[i]] = {i < children.size(), isWanted[i]};
    k.knownCheck = askedCheck;
    return described;
}
