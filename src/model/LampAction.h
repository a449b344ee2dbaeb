// What switching one lamp does: a kind of step with its two text payloads, and the Shortcuts
// run after the step.
#pragma once

#include "model/ActionKind.h"

#include <QString>

struct LampAction {
    ActionKind kind = ActionKind::none;
    // openApp: the application's desktop-file id, or the path of a .desktop file; openURL: the
    // address as typed; shell: the command run on switching on.
    QString a{};
    // shell: the command run on switching off.
    QString b{};
    // openApp: quit that application when the lamp is switched off.
    bool quitOnOff = false;
    // Shortcut names run after the step; empty means none.
    QString shortcutOn{};
    QString shortcutOff{};

    bool operator==(const LampAction&) const = default;
};
