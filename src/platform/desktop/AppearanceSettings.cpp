/*
 * Finds a desktop's appearance program in a fixed table and starts it detached. `open` asks
 * `command` for the argument list, which is empty when nothing in the table is installed, so no
 * process is started then.
 */
#include "platform/desktop/AppearanceSettings.h"

#include "platform/desktop/ChildProcess.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace {

struct Known {
    // As XDG_CURRENT_DESKTOP names the desktop.
    const char* desktop;
    std::vector<std::string> command;
};

// Order counts: both passes take the first installed row, so systemsettings is preferred to
// systemsettings5.
const Known known[] = {
    {"GNOME", {"gnome-control-center", "background"}},
    {"KDE", {"systemsettings", "kcm_colors"}},
    {"KDE", {"systemsettings5", "kcm_colors"}},
    {"XFCE", {"xfce4-appearance-settings"}},
    {"X-Cinnamon", {"cinnamon-settings", "themes"}},
    {"MATE", {"mate-appearance-properties"}},
    {"LXQt", {"lxqt-config-appearance"}},
    {"LXDE", {"lxappearance"}},
};

bool installed(const Known& k)
{
    return !ChildProcess::findProgram(k.command.front()).empty();
}

} // namespace

namespace AppearanceSettings {

std::vector<std::string> command()
{
    // The variable may list several names: "ubuntu:GNOME" has no row for the first and goes on to
    // GNOME. Unset, it gives one empty name that matches no row.
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':');
    for (const QString& desktop : desktops) {
        for (const Known& k : known) {
            if (desktop.compare(QLatin1String(k.desktop), Qt::CaseInsensitive) == 0 && installed(k))
                return k.command;
        }
    }
    for (const Known& k : known) {
        if (installed(k))
            return k.command;
    }
    return {};
}

bool open(std::string* error)
{
    const std::vector<std::string> argv = command();
    if (argv.empty()) {
        if (error)
            *error = "no appearance settings program is installed";
        return false;
    }
    return ChildProcess::startDetached(argv, error);
}

} // namespace AppearanceSettings
