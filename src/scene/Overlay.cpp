/*
 * Finds the lamps' screen and its image scale afresh on each call.
 */
#include "scene/Overlay.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

QScreen* menuBarScreen()
{
    const auto screens = QGuiApplication::screens();
    if (!screens.isEmpty())
        return screens.first();
    return QGuiApplication::primaryScreen();
}

double menuBarScreenScale()
{
    QScreen* screen = menuBarScreen();
    if (!screen)
        return 1;
    const double ratio = screen->devicePixelRatio();
    // The small subtraction keeps 2.0000001 at 2 instead of 3, while 1.25 still becomes 2.
    return std::isfinite(ratio) && ratio > 0 ? std::ceil(ratio - 1e-6) : 1;
}
