// The desktop's own appearance settings, where the user switches between light and dark on a
// desktop Glowhook cannot switch itself.
#pragma once

#include <string>
#include <vector>

namespace AppearanceSettings {

// The command that opens them: the one of the running desktop (XDG_CURRENT_DESKTOP) when it
// is installed, else the first installed one of the desktops known here; empty when none is.
std::vector<std::string> command();

// Starts that command; false, with the reason in `error`, when there is none or it failed.
bool open(std::string* error = nullptr);

} // namespace AppearanceSettings
