// Which windows of the X window list are system panels (menus, popups, notifications,
// tooltips) that a lamp must get out of the way of, with the memory after which a panel that
// stays on screen stops counting.
#pragma once

#include "platform/x11/WindowList.h"

#include <QRectF>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

// What a poll knows besides the windows themselves.
struct OverlayRules {
    std::set<uint32_t> ownWindows; // the lamp panels
    double barHeight = 0;          // height of the menu-bar strip plus 1, points
    QSizeF screenSize;             // the menu-bar screen, points
    QPointF screenOrigin;          // its top-left corner on the root window, pixels
    double scale = 1;              // device pixels per point
    int ownPid = 0;
    QString ownIdentity; // this program's name; empty when it has none
    // Our tray menu: how often it has opened, and whether our own window of it is on screen.
    // A tray host may draw it in its own process (the panel of a StatusNotifierItem host).
    int trayMenuOpens = 0;
    bool trayMenuShown = false;
};

struct Overlay {
    QRectF rect;   // the menu-bar screen's coordinates: points, origin top-left, y down
    QString label; // owner and place in the window list, for the profile log
};

// The windows that appear while our tray menu opens and is open are the tray's drawing of it
// (its menus, submenus and the icon's tooltip), ours as much as the menu is: they never count,
// for as long as they stay on screen.
class OverlayFilter {
public:
    // A panel that stays this long stops counting, until it leaves the screen.
    static constexpr double memorySeconds = 20;
    // Windows first seen this long before the tray menu opened are the tray's too: the host may
    // map its menu before the program hears of it.
    static constexpr double trayLead = 0.5;
    // A host that draws the menu shows it within this time; it tells nobody when it closes, so
    // the menu counts as open while any window of it is on screen.
    static constexpr double trayShowsWithin = 3;
    // Windows that appear this long after the menu closed are still the tray's (the icon's
    // tooltip under a pointer that stayed on it).
    static constexpr double trayAfterglow = 1;

    // The program name of a process id (empty when the process is gone).
    using IdentityLookup = std::function<QString(int pid)>;

    // The overlays among `windows` (front to back) at time `now` (seconds, any steady clock),
    // in list order. Remembers when each overlay was first seen and forgets the windows that
    // did not qualify in this call.
    std::vector<Overlay> apply(const std::vector<WindowRecord>& windows, const OverlayRules& rules,
                               double now, const IdentityLookup& identityOf);

    // The last call found no window that passed every rule but the memory: nothing counts and
    // nothing is remembered.
    bool watchesNothing() const { return firstSeen.empty(); }
    // Windows of the tray's own, on screen at the last call.
    const std::set<uint32_t>& trayWindows() const { return adopted; }

    // The first rule alone, which needs only a window's type and flags: menus, popups,
    // notifications and tooltips by their type hint, and windows that bypass the window
    // manager, except the desktop background and docks.
    static bool isPanelKind(const WindowRecord& window);

    // Whether a program or window class belongs to the desktop shell (its panels, its
    // notifications), which may cover the whole screen and still count.
    static bool isDesktopShell(const QString& name);

private:
    void followTrayMenu(const std::vector<WindowRecord>& windows, const OverlayRules& rules,
                        double now);

    std::unordered_map<uint32_t, double> firstSeen;
    std::set<uint32_t> adopted;
    std::optional<int> trayOpensSeen;
    // While set: windows first seen from then on are the tray's.
    std::optional<double> traySince;
    double trayOpenedAt = 0;
    // Until when the menu is known to have been open.
    double trayHeldAt = 0;
};
