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
    enum class Command {
        none,
        flip,
        revealAll,
        toggleShown,
        newGourdlet,
        openSettings,
        checkForUpdates,
        quit
    };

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
    // Leave out what this build can't serve: the settings window and the updater.
    bool settings = false;
    bool updates = false;
};

std::vector<MenuItem> statusMenuItems(const AppSettings& s, const StatusMenuOptions& options);
