/*
 * Passes a width of 0 when there is no screen.
 */
#include "ui/ScreenRanges.h"

#include "scene/Overlay.h"

#include <QScreen>

SettingsRange offsetRange()
{
    const QScreen* screen = menuBarScreen();
    return SettingsRanges::offset(screen ? screen->geometry().width() : 0);
}
