// The window-list snapshot on the private desktop (openbox), and on a bare X server of the
// test's own without a window manager.
#include "platform/x11/WindowList.h"

#include "XcbTestWindow.h"

#include "TestSupport.h"

#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <cstdlib>
#include <optional>
#include <string>
#include <tuple>

namespace {

// Puts windows of known shape and type on an X server and compares WindowList snapshots with them,
// first for content and then for cost and change reports. Windows are made over a separate
// connection, and a window manager acts on them in its own time, so most checks poll until a
// snapshot shows the expected state or the list stays quiet. The later tests keep one WindowList
// alive and hold it against a freshly made one, which has nothing remembered and therefore serves
// as the reference.
std::optional<WindowRecord> find(const std::vector<WindowRecord>& list, uint32_t id)
{
    for (const WindowRecord& w : list) {
        if (w.id == id)
            return w;
    }
    return std::nullopt;
}

// Snapshots until `ready` holds for one (the window manager works on its own time).
template <typename Ready>
std::vector<WindowRecord> snapshotUntil(WindowList& list, Ready ready)
{
    // Declared outside the wait so that the last snapshot is returned even on a timeout; the
    // caller has to check that its window is in it.
    std::vector<WindowRecord> windows;
    TestSupport::waitUntil([&] {
        windows = list.snapshot();
        // The predicates here return the optional from find(), which converts to bool only
        // explicitly.
        return bool(ready(windows));
    });
    return windows;
}

// Everything a record says, for comparing two snapshots.
auto fields(const WindowRecord& w)
{
    return std::tuple(w.id, w.x, w.y, w.width, w.height, w.overrideRedirect, w.inputOnly, w.type,
                      w.pid, w.instanceName, w.className, w.opacity);
}

bool same(const std::vector<WindowRecord>& a, const std::vector<WindowRecord>& b)
{
    // Order counts as well as content, and lists of different length are unequal because both ends
    // are given.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const auto& l, const auto& r) { return fields(l) == fields(r); });
}

} // namespace

TEST(WindowList, DescribesOverrideRedirectAndManagedWindowsButNotFrames)
{
    XcbTestConnection x;
    ASSERT_TRUE(x.ok());
    XcbWindowSpec menuSpec = XcbWindowSpec::popupMenu(300, 200, 150, 90, "menu-test", "MenuTest");
    // Only the menu gets a pid; the application window goes without, to show that an unknown one
    // is reported as 0.
    menuSpec.pid = unsigned(getpid());
    XcbTestWindow menu(x, menuSpec);
    menu.setOpacity(0.5);
    menu.map();

    XcbWindowSpec appSpec;
    appSpec.x = 500;
    appSpec.y = 400;
    appSpec.width = 320;
    appSpec.height = 240;
    appSpec.type = "_NET_WM_WINDOW_TYPE_NOTIFICATION";
    XcbTestWindow app(x, appSpec);
    app.map();

    XcbWindowSpec hiddenSpec;
    hiddenSpec.overrideRedirect = true;
    XcbTestWindow hidden(x, hiddenSpec); // never mapped

    XcbWindowSpec catcherSpec;
    catcherSpec.overrideRedirect = true;
    catcherSpec.inputOnly = true;
    XcbTestWindow catcher(x, catcherSpec);
    catcher.map();

    WindowList list;
    // Waits for the managed window, as it is the one that depends on the window manager; the
    // others bypass it.
    const auto windows = snapshotUntil(list, [&](const auto& w) { return find(w, app.id); });
    const auto invisible = find(windows, catcher.id);
    ASSERT_TRUE(invisible);
    EXPECT_TRUE(invisible->inputOnly);

    const auto m = find(windows, menu.id);
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->overrideRedirect);
    EXPECT_EQ(m->type, WindowType::PopupMenu);
    EXPECT_EQ(m->pid, int(getpid()));
    EXPECT_EQ(m->instanceName, "menu-test");
    EXPECT_EQ(m->className, "MenuTest");
    // The opacity property is a 32-bit integer, so one half does not come back exactly.
    EXPECT_NEAR(m->opacity, 0.5, 1e-6);
    EXPECT_EQ((std::array{m->x, m->y, m->width, m->height}), (std::array{300, 200, 150, 90}));

    const auto a = find(windows, app.id);
    ASSERT_TRUE(a) << "a managed client is listed by itself";
    EXPECT_FALSE(a->overrideRedirect);
    EXPECT_EQ(a->type, WindowType::Notification);
    EXPECT_EQ(a->pid, 0);
    // No opacity was set on this window, which counts as fully opaque.
    EXPECT_EQ(a->opacity, 1);
    // Only the size is compared, because the window manager may place a managed window where it
    // likes.
    EXPECT_EQ((std::array{a->width, a->height}), (std::array{320, 240}));

    EXPECT_FALSE(find(windows, hidden.id)) << "unmapped windows are not on screen";
    // The client's parent tells which window is its frame.
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(x.c, xcb_query_tree(x.c, app.id), nullptr);
    ASSERT_TRUE(tree);
    const xcb_window_t frame = tree->parent;
    // Replies from xcb are allocated with malloc and belong to the caller.
    std::free(tree);
    // Without a frame of its own the parent would be the root, and the check below would prove
    // nothing.
    ASSERT_NE(frame, x.screen->root) << "the window manager did not reparent the client";
    EXPECT_FALSE(find(windows, frame)) << "the frame stands in the list beside its client";

    // Override-redirect windows come before the managed clients.
    size_t menuAt = 0, appAt = 0;
    // Both windows were found in this list above, so an index of 0 here means the first place and
    // not a missing window.
    for (size_t i = 0; i < windows.size(); ++i) {
        if (windows[i].id == menu.id)
            menuAt = i;
        if (windows[i].id == app.id)
            appAt = i;
    }
    EXPECT_LT(menuAt, appAt);

    menu.unmap();
    EXPECT_FALSE(find(list.snapshot(), menu.id));
}

TEST(WindowList, ListsTheRootsChildrenWithoutAWindowManager)
{
    // A bare X server of our own on a free display number.
    int display = 0;
    // Takes the first number from 151 to 199 that has neither a socket nor a lock file; 0 stands
    // for none found.
    for (int n = 151; n < 200 && !display; ++n) {
        if (access(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), F_OK) != 0 &&
            access(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), F_OK) != 0)
            display = n;
    }
    ASSERT_NE(display, 0);
    const std::string name = ":" + std::to_string(display);
    QProcess server;
    // Without -noreset the server would reset itself whenever its last client disconnects.
    server.start(QStringLiteral("Xvfb"),
                 {QString::fromStdString(name), QStringLiteral("-screen"), QStringLiteral("0"),
                  QStringLiteral("800x600x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                  QStringLiteral("-noreset")});
    ASSERT_TRUE(server.waitForStarted());
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(display);
    // A started process is not yet a server that accepts connections; its socket appears later.
    TestSupport::waitUntil([&] { return access(socket.c_str(), F_OK) == 0; });

    // Copied into a string, since the pointer from getenv may no longer hold once setenv replaces
    // the value.
    const std::string previous = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    {
        // The block closes the connections to the private server before it is told to end.
        XcbTestConnection x(name.c_str());
        ASSERT_TRUE(x.ok());
        XcbWindowSpec plainSpec;
        plainSpec.x = 10;
        plainSpec.y = 20;
        plainSpec.width = 30;
        plainSpec.height = 40;
        plainSpec.type = "_NET_WM_WINDOW_TYPE_TOOLTIP";
        XcbTestWindow plain(x, plainSpec);
        plain.map();

        // The test window's connection is given its display by name, but WindowList takes none, so
        // the variable must point to the bare server while the list is made and used.
        setenv("DISPLAY", name.c_str(), 1);
        WindowList list;
        const auto windows = list.snapshot();
        setenv("DISPLAY", previous.c_str(), 1);

        const auto p = find(windows, plain.id);
        ASSERT_TRUE(p) << "a top-level window without a window manager";
        // Nobody manages this window, yet it is listed without the override-redirect flag, and its
        // position is exact because nothing has moved it.
        EXPECT_FALSE(p->overrideRedirect);
        EXPECT_EQ(p->type, WindowType::Tooltip);
        EXPECT_EQ((std::array{p->x, p->y, p->width, p->height}), (std::array{10, 20, 30, 40}));
    }
    server.terminate();
    EXPECT_TRUE(server.waitForFinished(5000));
}

TEST(WindowList, AskedAgainItTakesOneRoundTripAndSeesWhatAFreshListSees)
{
    XcbTestConnection x;
    ASSERT_TRUE(x.ok());
    XcbWindowSpec popupSpec = XcbWindowSpec::popupMenu(120, 30, 140, 80, "popup", "");
    XcbTestWindow popup(x, popupSpec);
    popup.map();
    XcbWindowSpec plainSpec = popupSpec;
    plainSpec.x = 600;
    plainSpec.type = "_NET_WM_WINDOW_TYPE_NORMAL";
    XcbTestWindow plain(x, plainSpec);
    plain.map();

    // What the panel detector asks for: menus, and windows that bypass the window manager
    // while they are not of the ordinary kind.
    const auto wanted = [](const WindowRecord& w) {
        return w.type == WindowType::PopupMenu || w.type == WindowType::Tooltip;
    };
    WindowList probe; // once the window manager has framed the plain window
    ASSERT_TRUE(
        find(snapshotUntil(probe, [&](const auto& w) { return find(w, plain.id); }), plain.id));
    WindowList kept;
    // The first snapshot has to learn about all windows; its cost is not counted, only that of the
    // ones after it.
    kept.snapshot(wanted);
    auto agrees = [&] {
        const auto again = kept.snapshot(wanted);
        // Folds two checks into one number: the round trips of the kept list's latest snapshot, or
        // -1 when it disagrees with a fresh list.
        return same(again, WindowList().snapshot(wanted)) ? kept.roundTrips() : -1;
    };
    EXPECT_EQ(agrees(), 1) << "nothing new: one round trip";

    popup.moveTo(140, 44);
    popup.setOpacity(0.25);
    EXPECT_EQ(agrees(), 1) << "moved and faded";

    // A window the detector turned down becomes one it wants: its details come late.
    plain.setType("_NET_WM_WINDOW_TYPE_TOOLTIP");
    // The changed type is noticed in the first round trip and the remaining details are fetched in
    // a second. The next call knows them and needs one again.
    EXPECT_EQ(agrees(), 2);
    EXPECT_EQ(agrees(), 1);

    XcbWindowSpec lateSpec = popupSpec;
    lateSpec.x = 900;
    XcbTestWindow late(x, lateSpec);
    late.map();
    EXPECT_EQ(agrees(), 2) << "a new window is asked about in a second round trip";
    EXPECT_EQ(agrees(), 1);

    popup.unmap();
    const auto after = kept.snapshot(wanted);
    EXPECT_FALSE(find(after, popup.id));
    EXPECT_TRUE(find(after, late.id));
    EXPECT_TRUE(find(after, plain.id));
    // Dropping a window that has gone costs nothing extra.
    EXPECT_EQ(kept.roundTrips(), 1);
}

TEST(WindowList, TellsOfEveryChangeASnapshotCouldSeeAndOfNoneWhileTheDesktopIsStill)
{
    XcbTestConnection x;
    ASSERT_TRUE(x.ok());
    XcbTestWindow popup(x, XcbWindowSpec::popupMenu(120, 30, 140, 80, "popup", ""));
    popup.map();
    XcbWindowSpec plainSpec = XcbWindowSpec::popupMenu(600, 30, 140, 80, "plain", "");
    plainSpec.overrideRedirect = false;
    plainSpec.type = "_NET_WM_WINDOW_TYPE_NORMAL";
    XcbTestWindow plain(x, plainSpec);
    plain.map();
    XcbWindowSpec lateSpec = XcbWindowSpec::popupMenu(900, 30, 140, 80, "late", "");
    // Created but left unmapped until its turn in the table of changes.
    XcbTestWindow late(x, lateSpec);

    WindowList list;
    // With nothing to compare against, the list has to claim a change so that its user takes a
    // first snapshot.
    EXPECT_TRUE(list.changed()) << "before the first snapshot";
    // Until the window manager is done with the new windows.
    const auto settled = [&] {
        // The snapshot takes in the news so far, then 300 ms must pass without more. If something
        // still arrives, the surrounding wait starts over with a new snapshot.
        list.snapshot();
        return TestSupport::holdsFor([&] { return !list.changed(); }, 300);
    };
    ASSERT_TRUE(TestSupport::waitUntil(settled));

    // The steps build on each other: the late window is mapped before the popup goes, and it is
    // still there to be moved at the end.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"an override-redirect window moved", [&] { popup.moveTo(140, 44); }},
        {"its opacity changed", [&] { popup.setOpacity(0.25); }},
        {"a managed window's type changed", [&] { plain.setType("_NET_WM_WINDOW_TYPE_TOOLTIP"); }},
        {"a managed window moved", [&] { plain.moveTo(640, 60); }},
        {"a window was mapped", [&] { late.map(); }},
        {"a window was unmapped", [&] { popup.unmap(); }},
    };
    for (const auto& [what, change] : changes) {
        change();
        EXPECT_TRUE(TestSupport::waitUntil([&] { return list.changed(); }, 3000)) << what;
        // Settling after each step keeps late news of one change from being taken for the next.
        EXPECT_TRUE(TestSupport::waitUntil(settled)) << "after: " << what;
    }
    // What a fresh list sees, the kept one sees after the changes.
    EXPECT_TRUE(same(list.snapshot(), WindowList().snapshot()));

    // No news while it is not watching; the next snapshot watches again.
    list.stopWatching();
    // While not watching, the list cannot know that nothing happened, so it reports a change until
    // the next snapshot.
    EXPECT_TRUE(list.changed());
    ASSERT_TRUE(TestSupport::waitUntil(settled));
    late.moveTo(920, 40);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return list.changed(); }, 3000))
        << "a window moved after watching again";
}
