/*
 * Builds one icon from the gourd image at scales 1 and 2. Normal uses the scheme's window text
 * colour and Selected the opposite scheme's, so a highlighted icon keeps its contrast.
 */
#include "app/TrayIcon.h"

#include "art/MenuBarIcon.h"
#include "ui/UiLook.h"

#include <QPixmap>

namespace {

// The text colour of the program's windows in that scheme.
QColor inkOf(bool dark)
{
    return UiLook::palette(dark).color(QPalette::Active, QPalette::WindowText);
}

} // namespace

QIcon trayIcon(bool dark)
{
    QIcon icon;
    for (double scale : {1.0, 2.0}) {
        icon.addPixmap(QPixmap::fromImage(MenuBarIcon::image(scale, inkOf(dark))), QIcon::Normal);
        icon.addPixmap(QPixmap::fromImage(MenuBarIcon::image(scale, inkOf(!dark))),
                       QIcon::Selected);
    }
    return icon;
}
