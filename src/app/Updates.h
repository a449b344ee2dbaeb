// The software-update wrapper. Linux software is updated by the package manager, so there is no
// updater here: `Updates` says so, and the menus and the general pane leave their update
// controls out.
#pragma once

#include <functional>

class Updates {
public:
    static Updates& shared();

    // False on Linux: nothing can be checked or downloaded by the program itself.
    bool hasUpdater() const { return false; }

    // Called once at launch; with no updater there is nothing to start.
    void start();
    bool started() const { return started_; }

    // Called on the main thread when an update session ends; never called without an updater.
    std::function<void()> onSessionEnd;

private:
    Updates() = default;
    bool started_ = false;
};
