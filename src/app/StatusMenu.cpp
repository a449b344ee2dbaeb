/*
 * Builds the tray menu as plain data from the settings and the options, without creating widgets
 * or running anything. Small helpers fill in the items, and their order in the list is the order
 * of the menu; a command and, where needed, a lamp tell the receiver what to do.
 */
#include "app/StatusMenu.h"

#include "model/L10n.h"

namespace {

MenuItem action(const QString& title, MenuItem::Command command,
                std::optional<LampID> lamp = std::nullopt)
{
    MenuItem item;
    item.title = title;
    item.command = command;
    item.lamp = lamp;
    return item;
}

MenuItem checkItem(const QString& title, MenuItem::Command command, LampID lamp, bool on)
{
    MenuItem item = action(title, command, lamp);
    item.checkable = true;
    item.checked = on;
    return item;
}

MenuItem separator()
{
    MenuItem item;
    item.kind = MenuItem::Kind::separator;
    return item;
}

} // namespace

// With only a lit bulb enabled, one lamp and settings offered, the result is: Turn off the bulb,
// Bring it down, separator, Show, separator, Settings, Quit.
std::vector<MenuItem> statusMenuItems(const AppSettings& s, const StatusMenuOptions& options)
{
    using C = MenuItem::Command;
    std::vector<MenuItem> items;
    if (s.gourdlet.enabled) {
        items.push_back(action(s.gourdlet.lit ? L("吹灭Gourdlet", "Blow out the gourdlet")
                                              : L("点亮Gourdlet", "Light the gourdlet"),
                               C::flip, LampID::gourdlet));
    }
    if (s.bulb.enabled) {
        // The title names what a click will do, so a lit bulb offers to turn off. The pull handle
        // below keeps one title and shows its state as a check mark.
        items.push_back(action(s.bulb.lit ? L("关掉灯泡", "Turn off the bulb")
                                          : L("打开灯泡", "Turn on the bulb"),
                               C::flip, LampID::bulb));
    }
    if (s.handle.enabled)
        items.push_back(
            checkItem(L("拉手开着", "Pull handle on"), C::flip, LampID::handle, s.handle.lit));
    if (options.lamps > 0) {
        items.push_back(action(options.lamps == 1 ? L("放下来", "Bring it down")
                                                  : L("全部放下来", "Bring them down"),
                               C::revealAll));
        items.push_back(separator());
    }

    MenuItem show;
    show.kind = MenuItem::Kind::submenu;
    show.title = L("挂哪些", "Show");
    // All three lamps are listed whether enabled or not, since a hidden lamp has no other item
    // here to bring it back.
    show.children = {
        checkItem(L("Gourdlet灯", "Gourdlet"), C::toggleShown, LampID::gourdlet,
                  s.gourdlet.enabled),
        checkItem(L("灯泡", "Bulb"), C::toggleShown, LampID::bulb, s.bulb.enabled),
        checkItem(L("拉手", "Pull handle"), C::toggleShown, LampID::handle, s.handle.enabled),
    };
    items.push_back(show);
    if (s.gourdlet.enabled)
        items.push_back(action(L("换一颗Gourdlet", "Grow a new gourdlet"), C::newGourdlet));
    items.push_back(separator());
    if (options.settings) {
        MenuItem settings = action(L("设置…", "Settings…"), C::openSettings);
        settings.shortcut = "Ctrl+,";
        items.push_back(settings);
    }
    MenuItem quit = action(L("退出Gourdlet灯", "Quit Glowhook"), C::quit);
    quit.shortcut = "Ctrl+Q";
    items.push_back(quit);
    return items;
}
