// What switching a lamp does to the system: the desktop's colour scheme, the output mute,
// keeping the computer awake, opening an application or a web address, running a command, and
// the Shortcuts (the user's own programs in the shortcuts folder) run after each switch.
#pragma once

#include "model/LampAction.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace Actions {

// The kind's step for the new state, then the Shortcut of that state; nothing in dry run.
// Main thread, like resume, release, stopAll and mirroredState.
void perform(const LampAction& action, bool lit, const QString& id);

// For a keep-awake action only: holds the computer awake as if switched on, no Shortcut.
void resume(const LampAction& action, const QString& id);

// Ends that lamp's keep-awake hold, if it has one.
void release(const QString& id);

// Ends every keep-awake hold (at termination).
void stopAll();

// The system state the action mirrors: dark for darkMode, light for lightMode, the output
// mute for mute (absent while unknown); absent for every other kind.
std::optional<bool> mirroredState(const LampAction& action);

// Whether the desktop uses a dark colour scheme; false when it has no such setting.
bool isDark();

// The names of the user's Shortcuts, sorted. Any thread; touches no shared state.
QStringList listShortcuts();

// The folder the Shortcuts live in: $XDG_DATA_HOME/Glowhook/shortcuts.
QString shortcutsFolder();

// When on, perform and resume do nothing; release and stopAll still end holds.
bool dryRun();
void setDryRun(bool on);

// Told on the main thread after a system step (colour scheme, mute) failed; the argument is
// true when the desktop has no colour-scheme setting at all, which no retry can mend.
void setOnFailure(std::function<void(bool)> callback);

// True while a system step (colour scheme, mute) that switching lamp `id` started has not
// finished or failed: until then the system may still show the state before the switch.
bool stepPending(const QString& id);

// Told on the main thread when the last pending system step of lamp `id` has finished or
// failed (after the failure callback).
void setOnSettled(std::function<void(const QString& id)> callback);

// Told on the main thread when a keep-awake hold for lamp `id` could not be taken: the
// inhibitor is missing, or it ended within its first second (no system bus, a refusal). The
// reason is logged; the hold is not remembered.
void setOnHoldFailed(std::function<void(const QString& id)> callback);

// Waits until every step queued on "lamp.actions" so far has run.
void waitForQueue();

} // namespace Actions
