/*
 * Switches the login item by writing or removing an autostart entry, then answers from the entry
 * itself.
 */
#include "ui/Permissions.h"

#include "platform/desktop/Autostart.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace Permissions {

bool setLaunchAtLogin(bool on, QString* error)
{
    std::string why;
    bool done = false;
    if (on) {
        Autostart::Entry entry;
        entry.program = QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
        entry.name = "Glowhook";
        entry.translatedNames = {{"zh", "Gourdlet灯"}};
        done = Autostart::enable(autostartFile, entry, &why);
    } else {
        done = Autostart::disable(autostartFile, &why);
    }
    // `error` is left untouched on success, so a caller must not read it as a result.
    if (!done) {
        std::fprintf(stderr, "Glowhook: login item: %s\n", why.c_str());
        if (error)
            *error = QString::fromStdString(why);
    }
    // Read back instead of returning `done`: after a failed removal the entry may still be on.
    return launchesAtLogin();
}

bool launchesAtLogin()
{
    return Autostart::isEnabled(autostartFile);
}

} // namespace Permissions
