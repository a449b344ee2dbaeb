// Whether Glowhook opens when the user logs in: its XDG autostart entry, which starts the
// running executable.
#pragma once

#include <QString>

namespace Permissions {

// The entry's file name in the autostart folder.
inline constexpr char autostartFile[] = "glowhook.desktop";

// Writes (true) or removes (false) the autostart entry and returns whether Glowhook now opens
// at login, whatever happened. A failure is logged as "Glowhook: login item: <reason>" and its
// reason given in `error`.
bool setLaunchAtLogin(bool on, QString* error = nullptr);

// Whether the entry is there and switched on, read from the file each time.
bool launchesAtLogin();

} // namespace Permissions
