// The rules that pick system panels out of the X window list, on synthetic window records.
#include "scene/systemui/OverlayFilter.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Absent from the table in identityOf, so a window with this pid is turned away by its pid and not
// by a program name.
constexpr int ownPid = 4000;

// Baseline rules. With them pixels equal points and the origin is zero, so popup() comes out as
// the rectangle 200, 30, 180 × 240; a test that needs a scale or another screen changes its own
// copy.
OverlayRules rules()
{
    OverlayRules r;
    r.ownWindows = {0x500001};
    r.barHeight = 29; // a 28-point top panel
    r.screenSize = QSizeF(1920, 1080);
    r.ownPid = ownPid;
    r.ownIdentity = QStringLiteral("glowhook");
    return r;
}

// Plays the process lookup that apply() takes as its last argument. A pid outside the table, such
// as 0 or 999, gives an empty name, and the filter then has only the window's class name to go by.
QString identityOf(int pid)
{
    static const std::map<int, QString> programs = {
        {100, QStringLiteral("firefox")},     {101, QStringLiteral("glowhook")},
        {102, QStringLiteral("gnome-shell")}, {103, QStringLiteral("xfce4-panel")},
        {104, QStringLiteral("steam_game")},
    };
    const auto it = programs.find(pid);
    return it == programs.end() ? QString() : it->second;
}

// A record that passes every rule in rules(): a popup of another program, reaching from y 30 to
// 270, well below the bar. A case can spoil one field and know which rule made the difference.
WindowRecord popup(int x = 200, int y = 30, int width = 180, int height = 240)
{
    WindowRecord w;
    w.id = 0x1200003;
    w.x = x;
    w.y = y;
    w.width = width;
    w.height = height;
    w.type = WindowType::PopupMenu;
    w.overrideRedirect = true;
    w.pid = 100;
    w.className = "firefox";
    return w;
}

// Each call polls a new filter once at time 0, so nothing remembered from an earlier window, above
// all its age, can affect the result.
std::vector<Overlay> filterOnce(const WindowRecord& w, const OverlayRules& r = rules())
{
    OverlayFilter filter;
    return filter.apply({w}, r, 0, identityOf);
}

struct Case {
    const char* name;
    WindowRecord window;
    bool counts;
};

template <typename Change>
WindowRecord with(Change change)
{
    WindowRecord w = popup();
    change(w);
    return w;
}

} // namespace

TEST(OverlayFilter, KeepsPanelsAndLeavesOutEverythingElse)
{
    // Pairs of cases pin the limits from both sides. Opacity 0.05 is out and 0.06 is in. With a
    // bar height of 29, a strip ending at y 29 is out and one ending at 30 is in. On 1920 × 1080 a
    // program's window is full-screen from 1824 × 972, which is 95% of the width and 90% of the
    // height; missing either by one pixel makes it count.
    const Case cases[] = {
        {"override-redirect popup menu", popup(), true},
        {"override-redirect window without a type",
         with([](WindowRecord& w) { w.type = WindowType::None; }), true},
        {"managed popup menu", with([](WindowRecord& w) { w.overrideRedirect = false; }), true},
        {"managed menu", with([](WindowRecord& w) {
             w.overrideRedirect = false;
             w.type = WindowType::Menu;
         }),
         true},
        {"managed dropdown menu", with([](WindowRecord& w) {
             w.overrideRedirect = false;
             w.type = WindowType::DropdownMenu;
         }),
         true},
        {"managed notification", with([](WindowRecord& w) {
             w.overrideRedirect = false;
             w.type = WindowType::Notification;
         }),
         true},
        {"managed tooltip", with([](WindowRecord& w) {
             w.overrideRedirect = false;
             w.type = WindowType::Tooltip;
         }),
         true},
        {"managed normal window", with([](WindowRecord& w) {
             w.overrideRedirect = false;
             w.type = WindowType::Normal;
         }),
         false},
        {"managed dialog", with([](WindowRecord& w) {
             w.overrideRedirect = false;
             w.type = WindowType::Dialog;
         }),
         false},
        {"managed window without a type", with([](WindowRecord& w) {
             w.overrideRedirect = false;
             w.type = WindowType::None;
         }),
         false},
        {"override-redirect desktop background",
         with([](WindowRecord& w) { w.type = WindowType::Desktop; }), false},
        {"override-redirect dock", with([](WindowRecord& w) { w.type = WindowType::Dock; }), false},
        {"a lamp panel", with([](WindowRecord& w) { w.id = 0x500001; }), false},
        {"another window of this process", with([](WindowRecord& w) { w.pid = ownPid; }), false},
        {"a window of another instance of this program", with([](WindowRecord& w) { w.pid = 101; }),
         false},
        {"a window whose owner is unknown", with([](WindowRecord& w) { w.pid = 0; }), true},
        {"a window whose owner has gone", with([](WindowRecord& w) { w.pid = 999; }), true},
        {"input-only window", with([](WindowRecord& w) { w.inputOnly = true; }), false},
        {"nearly transparent window", with([](WindowRecord& w) { w.opacity = 0.05; }), false},
        {"faint but visible window", with([](WindowRecord& w) { w.opacity = 0.06; }), true},
        {"strip inside the top panel", popup(600, 0, 40, 28), false},
        {"strip as tall as the bar plus one", popup(600, 0, 40, 29), false},
        {"window reaching below the bar", popup(600, 0, 40, 30), true},
        {"short window just below the top edge", popup(600, 1, 40, 20), true},
        {"full-screen window of a program", popup(0, 0, 1920, 1080), false},
        {"nearly full-screen window of a program", popup(0, 0, 1824, 972), false},
        {"wide window not quite tall enough", popup(0, 0, 1920, 971), true},
        {"tall window not quite wide enough", popup(0, 0, 1823, 1080), true},
        {"full-screen overlay of the desktop shell", with([](WindowRecord& w) {
             // This must come first, as it overwrites every field, pid included.
             w = popup(0, 0, 1920, 1080);
             w.pid = 102;
         }),
         true},
        {"full-screen overlay of a shell known by its window class", with([](WindowRecord& w) {
             w = popup(0, 0, 1920, 1080);
             // No pid means no program name, so the exemption from the full-screen rule has to
             // come from the class name, here with a capital X.
             w.pid = 0;
             w.className = "Xfce4-panel";
         }),
         true},
        {"full-screen window that nobody owns", with([](WindowRecord& w) {
             w = popup(0, 0, 1920, 1080);
             w.pid = 0;
             w.className.clear();
         }),
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(filterOnce(c.window).size(), c.counts ? 1u : 0u) << c.name;
    }
}

TEST(OverlayFilter, GivesRectanglesInPointsOnTheMenuBarScreen)
{
    OverlayRules r = rules();
    r.screenOrigin = QPointF(1920, 0); // the menu-bar screen is the right-hand one
    r.scale = 2;
    r.screenSize = QSizeF(1280, 800);
    // The origin comes off in pixels before the division by the scale: (2120 − 1920) / 2 = 100.
    // Dividing first would give 1060 − 1920 = −860.
    const std::vector<Overlay> found = filterOnce(popup(2120, 60, 360, 480), r);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].rect, QRectF(100, 30, 180, 240));
}

TEST(OverlayFilter, KeepsListOrderAndLabelsEachPanelWithItsOwnerAndPlace)
{
    WindowRecord tooltip = popup(10, 100, 80, 20);
    tooltip.id = 2;
    tooltip.type = WindowType::Tooltip;
    tooltip.pid = 0;
    tooltip.className = "Gimp";
    WindowRecord normal = popup(0, 0, 800, 600);
    normal.id = 3;
    normal.overrideRedirect = false;
    normal.type = WindowType::Normal;
    WindowRecord anonymous = popup(300, 300, 50, 50);
    anonymous.id = 4;
    anonymous.pid = 0;
    anonymous.className.clear();
    WindowRecord menu = popup();
    menu.id = 5;

    OverlayFilter filter;
    const std::vector<Overlay> found =
        filter.apply({tooltip, normal, anonymous, menu}, rules(), 0, identityOf);
    ASSERT_EQ(found.size(), 3u);
    // The number after L is the index in the list passed in, not in the result: the rejected
    // normal window keeps index 1, so the labels end in 0, 2 and 3. The name is the program's if
    // the pid is known, else the class name, else a question mark.
    EXPECT_EQ(found[0].label, QStringLiteral("Gimp L0"));
    EXPECT_EQ(found[1].label, QStringLiteral("? L2"));
    EXPECT_EQ(found[2].label, QStringLiteral("firefox L3"));
    EXPECT_EQ(found[2].rect, QRectF(200, 30, 180, 240));
}

TEST(OverlayFilter, APanelThatStaysTwentySecondsStopsCountingUntilItLeaves)
{
    // One filter has to serve all the calls, since it remembers when each window was first seen.
    // Time is passed in, so nothing has to wait.
    OverlayFilter filter;
    const WindowRecord w = popup();
    auto counts = [&](double now, std::vector<WindowRecord> windows) {
        return filter.apply(windows, rules(), now, identityOf).size() == 1;
    };
    EXPECT_TRUE(counts(100, {w}));
    EXPECT_TRUE(counts(119.9, {w}));
    // Seen first at 100, so 119.9 is an age of 19.9 s and still counts; at 120 the age is exactly
    // 20 s and the window is out.
    EXPECT_FALSE(counts(120, {w}));
    EXPECT_FALSE(counts(150, {w})) << "stays out while it stays on screen";
    // The poll without the window is what clears its age; otherwise 150.2 would belong to the stay
    // that began at 100.
    EXPECT_FALSE(counts(150.1, {})) << "gone";
    EXPECT_TRUE(counts(150.2, {w})) << "back: counts afresh";
    EXPECT_TRUE(counts(170.1, {w}));
    EXPECT_FALSE(counts(170.2, {w}));
}

TEST(OverlayFilter, AWindowThatStopsQualifyingIsForgotten)
{
    OverlayFilter filter;
    WindowRecord w = popup();
    EXPECT_EQ(filter.apply({w}, rules(), 0, identityOf).size(), 1u);
    WindowRecord faded = w;
    faded.opacity = 0;
    EXPECT_EQ(filter.apply({faded}, rules(), 10, identityOf).size(), 0u);
    // Visible again at 25 s: counted from now on, not from 0.
    EXPECT_EQ(filter.apply({w}, rules(), 25, identityOf).size(), 1u);
    // First seen afresh at 25, so 44.9 is 19.9 s and 45 the full 20 s. Had the time 0 been kept,
    // the poll at 25 would already have found the window too old.
    EXPECT_EQ(filter.apply({w}, rules(), 44.9, identityOf).size(), 1u);
    EXPECT_EQ(filter.apply({w}, rules(), 45, identityOf).size(), 0u);
}

namespace {

// The panel's drawing of our tray menu (a StatusNotifierItem host's menu and its submenu), and
// an unrelated panel.
WindowRecord hostWindow(uint32_t id, int x)
{
    // Host windows differ only in id and x, so the filter has to tell our menu from other panels
    // by when it appears.
    WindowRecord w = popup(x);
    w.id = id;
    w.pid = 103; // xfce4-panel
    w.className = "xfce4-panel";
    return w;
}

// The ids among the overlays of one call, by their x.
std::vector<int> xs(const std::vector<Overlay>& overlays)
{
    std::vector<int> out;
    for (const Overlay& o : overlays)
        out.push_back(int(o.rect.x()));
    return out;
}

} // namespace

TEST(OverlayFilter, TheTraysDrawingOfOurMenuNeverCounts)
{
    OverlayFilter filter;
    OverlayRules r = rules();
    const WindowRecord other = hostWindow(0x900001, 100); // opened before our menu
    const WindowRecord menu = hostWindow(0x900002, 600);
    const WindowRecord submenu = hostWindow(0x900003, 800);
    // The rules are captured by reference, so a new trayMenuOpens reaches the filter with the next
    // call.
    auto at = [&](double now, std::vector<WindowRecord> windows) {
        return xs(filter.apply(windows, r, now, identityOf));
    };

    r.trayMenuOpens = 4; // menus opened before the first poll are history
    EXPECT_EQ(at(9, {other}), std::vector<int>{100});
    EXPECT_EQ(at(9.3, {other}), std::vector<int>{100});

    r.trayMenuOpens = 5; // opened: the host maps its menu a moment later
    EXPECT_EQ(at(10, {other}), std::vector<int>{100}) << "seen a second before: a panel";
    // The menu first appears 0.1 s after the counter was seen to rise from 4 to 5, so it is taken
    // as ours; the other window was already known and keeps counting.
    EXPECT_EQ(at(10.1, {other, menu}), std::vector<int>{100});
    EXPECT_EQ(at(12, {other, menu, submenu}), std::vector<int>{100}) << "its submenu";
    // The other window is 21 s old, counted from 9, and drops out. The menu is only 19.9 s old, so
    // it is missing because it is ours and not because of its age.
    EXPECT_EQ(at(30, {other, menu}), std::vector<int>{}) << "the old panel stayed 20 s";
    EXPECT_EQ(filter.trayWindows().size(), 1u);

    // The host tells nobody that the menu closed: it is closed once nothing of it is left, and
    // a moment later new windows are panels again.
    EXPECT_EQ(at(30.4, {}), std::vector<int>{});
    EXPECT_EQ(at(30.8, {submenu}), std::vector<int>{}) << "the icon's tooltip, just after";
    EXPECT_EQ(at(31.5, {}), std::vector<int>{});
    // By now 2.6 s have passed since the empty poll at 30.4, and the id that was ours has been
    // dropped, so the window counts.
    EXPECT_EQ(at(33, {menu}), std::vector<int>{600}) << "the same window, another's now";
}

TEST(OverlayFilter, OurOwnMenuKeepsTheTrayWindowsOursWhileItIsShown)
{
    OverlayFilter filter;
    OverlayRules r = rules();
    const WindowRecord tooltip = hostWindow(0x900004, 700);
    // A first poll before the counter moves; otherwise the opening would be taken as history, as
    // in the test above.
    filter.apply({}, r, 1, identityOf);

    // Our own window of the menu is on screen: the tray's windows that come meanwhile (its
    // tooltip for our icon) are ours, however long the menu stays open.
    r.trayMenuOpens = 1;
    r.trayMenuShown = true;
    EXPECT_TRUE(filter.apply({}, r, 2, identityOf).empty());
    // Six seconds after the opening, longer than the wait for an undrawn menu further down, so
    // trayMenuShown is what keeps the tooltip out.
    EXPECT_TRUE(filter.apply({tooltip}, r, 8, identityOf).empty());
    r.trayMenuShown = false;
    EXPECT_TRUE(filter.apply({}, r, 9, identityOf).empty());
    EXPECT_TRUE(filter.apply({}, r, 10.5, identityOf).empty());
    EXPECT_EQ(filter.apply({tooltip}, r, 11, identityOf).size(), 1u);

    // A menu that a host never drew lets new windows count again after a few seconds.
    r.trayMenuOpens = 2;
    EXPECT_TRUE(filter.apply({}, r, 20, identityOf).empty());
    EXPECT_TRUE(filter.apply({}, r, 23.5, identityOf).empty());
    // A new id, so nothing the filter remembers about the first tooltip can decide the result.
    WindowRecord late = tooltip;
    late.id = 0x900005;
    EXPECT_EQ(filter.apply({late}, r, 24.5, identityOf).size(), 1u);
}
