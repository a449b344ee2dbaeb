// The XDG autostart entry that opens a program when the user logs in:
// $XDG_CONFIG_HOME/autostart/<name>.desktop, with the program's path quoted for its Exec line
// as the Desktop Entry specification says.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Autostart {

struct Entry {
    // The absolute path of the program to start.
    std::string program;
    // Name, then translations as (locale, name): {"zh", "…"}.
    std::string name;
    std::vector<std::pair<std::string, std::string>> translatedNames;
};

// Where the entry called `fileName` ("glowhook.desktop") lies.
std::string path(const std::string& fileName);

// Whether the entry exists and is switched on (not Hidden, not disabled by GNOME's key).
bool isEnabled(const std::string& fileName);

// Writes the entry in one piece (the old file stays until the new one is complete). False,
// with the reason in `error`, when it could not be written.
bool enable(const std::string& fileName, const Entry& entry, std::string* error = nullptr);

// Removes the entry; true when it is gone (also when there was none).
bool disable(const std::string& fileName, std::string* error = nullptr);

// The program and arguments the entry's Exec line runs; absent when there is no readable entry.
std::optional<std::vector<std::string>> command(const std::string& fileName);

// One argument as the Exec key's value writes it, before the key file's own escaping: quoted
// when it holds a reserved character, with '"', '`', '$' and '\' escaped inside the quotes and
// every '%' doubled.
std::string quoteArgument(const std::string& argument);

// The arguments of an Exec value (after the key file's unescaping); absent when its quoting is
// broken. Field codes other than "%%" are dropped.
std::optional<std::vector<std::string>> splitExec(const std::string& exec);

} // namespace Autostart
