#include "scene/systemui/OverlayFilter.h"

#include <algorithm>
#include <array>

namespace {

bool isPanelType(WindowType type)
{
    switch (type) {
    case WindowType::Menu:
    case WindowType::DropdownMenu:
    case WindowType::PopupMenu:
    case WindowType::Combo:
    case WindowType::Tooltip:
    case WindowType::Notification:
        return true;
    default:
        return false;
    }
}

QString fromLocal(const std::string& text)
{
    return QString::fromLocal8Bit(text.data(), qsizetype(text.size()));
}

} // namespace

// Windows that bypass the window manager are the popups and menus of most toolkits and the
// shell's overlays; the desktop background and docks lie below the menu-bar level.
bool OverlayFilter::isPanelKind(const WindowRecord& w)
{
    if (w.type == WindowType::Desktop || w.type == WindowType::Dock)
        return false;
    return isPanelType(w.type) || w.overrideRedirect;
}

bool OverlayFilter::isDesktopShell(const QString& name)
{
    static const std::array<const char*, 13> shells = {"gnome-shell",
                                                       "plasmashell",
                                                       "xfce4-panel",
                                                       "xfce4-notifyd",
                                                       "cinnamon",
                                                       "mate-panel",
                                                       "budgie-panel",
                                                       "lxqt-panel",
                                                       "lxpanel",
                                                       "lxqt-notificationd",
                                                       "mate-notification-daemon",
                                                       "budgie-daemon",
                                                       "krunner"};
    for (const char* shell : shells) {
        if (name.compare(QLatin1String(shell), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void OverlayFilter::followTrayMenu(const std::vector<WindowRecord>& windows,
                                   const OverlayRules& rules, double now)
{
    if (!trayOpensSeen)
        trayOpensSeen = rules.trayMenuOpens; // openings before the first call are history
    if (rules.trayMenuOpens != *trayOpensSeen) {
        trayOpensSeen = rules.trayMenuOpens;
        traySince = now - trayLead;
        trayOpenedAt = trayHeldAt = now;
    }
    if (!traySince)
        return;
    // Until when the menu is known to have been open: now while a window of it shows, else
    // the time a host had to show it.
    bool showing = rules.trayMenuShown;
    for (const WindowRecord& w : windows)
        showing = showing || adopted.count(w.id) > 0;
    trayHeldAt =
        showing ? now : std::max(trayHeldAt, std::min(now, trayOpenedAt + trayShowsWithin));
    if (now - trayHeldAt > trayAfterglow)
        traySince.reset();
}

std::vector<Overlay> OverlayFilter::apply(const std::vector<WindowRecord>& windows,
                                          const OverlayRules& rules, double now,
                                          const IdentityLookup& identityOf)
{
    followTrayMenu(windows, rules, now);
    std::vector<Overlay> overlays;
    std::unordered_map<uint32_t, double> seen;
    std::set<uint32_t> trays;
    const double scale = rules.scale > 0 ? rules.scale : 1;
    const QRectF screen(QPointF(0, 0), rules.screenSize);

    for (size_t index = 0; index < windows.size(); ++index) {
        const WindowRecord& w = windows[index];
        if (!isPanelKind(w))
            continue;
        if (rules.ownWindows.count(w.id))
            continue;

        bool identityRead = false;
        QString identity;
        auto owner = [&]() -> const QString& {
            if (!identityRead && w.pid > 0 && identityOf)
                identity = identityOf(w.pid);
            identityRead = true;
            return identity;
        };
        if (w.pid > 0) {
            if (w.pid == rules.ownPid)
                continue;
            if (!rules.ownIdentity.isEmpty() && owner() == rules.ownIdentity)
                continue;
        }

        const QRectF rect((w.x - rules.screenOrigin.x()) / scale,
                          (w.y - rules.screenOrigin.y()) / scale, w.width / scale,
                          w.height / scale);
        const QString wmClass = fromLocal(w.className);
        const QString wmInstance = fromLocal(w.instanceName);

        // A screen-covering window that nobody owns is the display's own (the compositor's
        // overlay window, a screen saver), not a panel.
        const bool ownerless = w.pid <= 0 && wmClass.isEmpty() && wmInstance.isEmpty();
        if (ownerless && rect.contains(screen))
            continue;

        if (w.inputOnly || !(w.opacity > 0.05))
            continue;

        // A strip inside the menu bar (the bar itself, its applets).
        if (rect.top() <= 0.5 && rect.bottom() <= rules.barHeight)
            continue;

        // A full-screen window of some program (a game, a screenshot tool) is not a panel;
        // the desktop shell's full-screen overlays are.
        const bool big = rect.width() >= 0.95 * rules.screenSize.width() &&
                         rect.height() >= 0.9 * rules.screenSize.height();
        if (big && !isDesktopShell(owner()) && !isDesktopShell(wmClass) &&
            !isDesktopShell(wmInstance))
            continue;

        auto known = firstSeen.find(w.id);
        const double first = known != firstSeen.end() ? known->second : now;
        seen[w.id] = first;
        if (adopted.count(w.id) || (traySince && first >= *traySince)) {
            trays.insert(w.id);
            continue;
        }
        if (!(now - first < memorySeconds))
            continue;

        QString name = owner();
        if (name.isEmpty())
            name = !wmClass.isEmpty() ? wmClass : wmInstance;
        if (name.isEmpty())
            name = QStringLiteral("?");
        overlays.push_back({rect, name + QStringLiteral(" L") + QString::number(index)});
    }
    firstSeen = std::move(seen);
    adopted = std::move(trays);
    return overlays;
}
