// An application as a desktop entry (.desktop file): its id, the window class its windows
// carry, and launching it through GIO.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace DesktopEntry {

struct Entry {
    // The desktop-file id: the path below an applications folder of the XDG data folders with
    // "/" as "-", else the file name ("org.gnome.Calculator.desktop").
    std::string id;
    // StartupWMClass; empty when the entry has none.
    std::string startupWMClass;
};

// An application as a menu shows it.
struct App {
    std::string id;
    std::string path;
    // Name in the language asked for, else the untranslated one.
    std::string name;
    // A theme icon name or an absolute file path; empty when the entry has none.
    std::string icon;
};

// Entries are named either by their desktop-file id ("org.gnome.Calculator.desktop"), looked
// up in the applications folders of the XDG data folders the way the desktop does, or by the
// path of a .desktop file anywhere (anything with a "/").

// The file an entry name stands for; empty when no applications folder has that id.
std::string resolve(const std::string& idOrPath);

// The entry `idOrPath` names; absent when it is no readable, valid application entry.
std::optional<Entry> read(const std::string& idOrPath);

// Launches the entry `idOrPath` names as the desktop would (its Exec line, or D-Bus
// activation). False, with the reason in `error`, when it could not be launched.
bool launch(const std::string& idOrPath, std::string* error = nullptr);

// The applications the desktop's menus list, sorted by name: one per desktop-file id (the
// first applications folder that has the id wins, as an entry there masks later ones), without
// entries marked NoDisplay or Hidden or not shown on this desktop. `language` is a locale name
// such as "zh_CN" or "en" that picks the Name translation.
std::vector<App> installed(const std::string& language);

// The application `idOrPath` names, as the menus would show it.
std::optional<App> find(const std::string& idOrPath, const std::string& language);

} // namespace DesktopEntry
