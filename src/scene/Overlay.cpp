#include "scene/Overlay.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

std::optional<QPointF> fakePointer;

QScreen* menuBarScreen()
{
    const auto screens = QGuiApplication::screens();
    if (!screens.isEmpty())
        return screens.first();
    return QGuiApplication::primaryScreen();
}

QPointF pointerLocation()
{
    if (fakePointer)
        return *fakePointer;
    return QPointF(QCursor::pos());
}

double menuBarScreenScale()
{
    QScreen* screen = menuBarScreen();
    if (!screen)
        return 1;
    const double ratio = screen->devicePixelRatio();
    return std::isfinite(ratio) && ratio > 0 ? std::ceil(ratio - 1e-6) : 1;
}
