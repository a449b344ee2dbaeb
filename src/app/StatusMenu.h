// The tray menu as a list of items, rebuilt from the settings each time it opens: switch each
// lamp, bring lamps down, choose which lamps hang, grow a new Gourdlet, quit.
#pragma once

#include "model/AppSettings.h"
#include "model/LampID.h"

#include <QString>

#include <optional>
#include <vector>

struct MenuItem {
    enum class Kind { action, separator, submenu };
    enum class Command { none, flip, revealAll, toggleShown, newGourdlet, openSettings, quit };

    Kind kind = Kind::action;
    QString title;
    Command command = Command::none;
    std::optional<LampID> lamp;
    // Whether the item shows a check mark, and whether it is on.
    bool checkable = false;
    bool checked = false;
    // "Ctrl+Q" style; empty for none.
    QString shortcut;
    std::vector<MenuItem> children;
};

struct StatusMenuOptions {
    // How many lamps hang right now.
    int lamps = 0;
    // Whether there is a settings window to open. There is never an updater to check: the
    // package manager updates the program.
    bool settings = false;
};

std::vector<MenuItem> statusMenuItems(const AppSettings& s, const StatusMenuOptions& options);
