// The desktop's light or dark colour scheme: read from the portal where one answers, else from
// GSettings org.gnome.desktop.interface color-scheme; written through KDE Plasma's colour-scheme
// command where Plasma runs, else through that GSettings key.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace ColorScheme {

// True for a dark scheme, false for a light one or no preference; absent when the desktop has
// no colour-scheme setting that can be read.
std::optional<bool> isDark();

enum class Write {
    done,
    noSetting, // this desktop has no colour-scheme setting at all
    failed,    // the setting exists but could not be written
};

// Switches the desktop to the dark or the light scheme; blocks until the change is written
// (Plasma's command is waited for, at most a few seconds). Usable from any thread. `error`
// receives the reason when the result is not `done`.
Write setDark(bool dark, std::string* error = nullptr);

// Calls `changed` on the calling thread's event loop whenever the scheme changes, whoever
// changed it. Call it on the main thread.
void watch(std::function<void()> changed);

} // namespace ColorScheme
