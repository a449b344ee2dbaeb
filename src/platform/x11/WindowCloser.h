// Asks the window manager to close an application's windows, found by their WM_CLASS: the
// polite way to quit an application on X11, as a click on its close button would.
#pragma once

#include <string>

namespace WindowCloser {

enum class Match { exact, ignoreCase };

// Sends _NET_CLOSE_WINDOW to the window manager for every managed window whose WM_CLASS
// instance or class name equals `wmClass`. Returns how many windows were asked; 0 when there
// is no display or no window manager (nobody would act on the request).
int closeWindows(const std::string& wmClass, Match match);

} // namespace WindowCloser
