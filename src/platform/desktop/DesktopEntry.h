// An application as a desktop entry (.desktop file): its id, the window class its windows
// carry, and launching it through GIO.
#pragma once

#include <optional>
#include <string>

namespace DesktopEntry {

struct Entry {
    // The desktop-file id: the path below an applications folder of the XDG data folders with
    // "/" as "-", else the file name ("org.gnome.Calculator.desktop").
    std::string id;
    // StartupWMClass; empty when the entry has none.
    std::string startupWMClass;
};

// The entry in the file at `path`; absent when it is no readable, valid application entry.
std::optional<Entry> read(const std::string& path);

// Launches the entry at `path` as the desktop would (its Exec line, or D-Bus activation).
// False, with the reason in `error`, when it could not be launched.
bool launch(const std::string& path, std::string* error = nullptr);

} // namespace DesktopEntry
