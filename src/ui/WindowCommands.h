// The program's keyboard commands on its own windows, in place of a menu bar: Ctrl+, opens the
// settings, Ctrl+W closes the window, Ctrl+M minimises it, Ctrl+H hides the program's windows
// and Ctrl+Q quits. Text fields keep their own editing keys.
#pragma once

#include <functional>

class QWidget;

namespace WindowCommands {

struct Handlers {
    std::function<void()> openSettings;
    std::function<void()> hideWindows;
    std::function<void()> quit;
};

// Adds the commands to `window`, named in the interface language of the moment.
void install(QWidget* window, const Handlers& handlers);

} // namespace WindowCommands
