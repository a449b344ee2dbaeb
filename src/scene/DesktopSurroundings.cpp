/*
 * Answers the lamps' questions about the desktop by passing each one to a helper that serves the
 * whole process. The object keeps no state of its own, so one instance can be shared. The pointer
 * has two sources, tried in order.
 */
#include "scene/DesktopSurroundings.h"

#include "platform/x11/PointerButtons.h"
#include "platform/x11/PointerPosition.h"
#include "scene/Overlay.h"
#include "scene/layers/MediaTime.h"
#include "scene/systemui/SystemUI.h"

#include <QCursor>
#include <QGuiApplication>

std::shared_ptr<DesktopSurroundings> DesktopSurroundings::shared()
{
    static const auto desktop = std::make_shared<DesktopSurroundings>();
    return desktop;
}

double DesktopSurroundings::now()
{
    return mediaTime();
}

namespace {

bool onX()
{
    // The first answer is kept for the whole run, so the first call must come after the
    // application object exists.
    static const bool x = QGuiApplication::platformName() == QLatin1String("xcb");
    return x;
}

} // namespace

QPointF DesktopSurroundings::pointer()
{
    // On X the server is asked on a connection of our own: the toolkit's connection would wake
    // its event thread for every look.
    if (onX()) {
        if (const std::optional<QPointF> p = PointerPosition::query())
            return *p;
    }
    // Reached off X, and also on X when the query brings no position.
    return QPointF(QCursor::pos());
}

bool DesktopSurroundings::pointerIsTheMouse()
{
    return onX();
}

Qt::MouseButtons DesktopSurroundings::pressedButtons()
{
    return PointerButtons::pressed();
}

std::vector<QRectF> DesktopSurroundings::panels()
{
    return SystemUI::overlays();
}

void DesktopSurroundings::refreshPanels()
{
    SystemUI::refreshNow();
}

void DesktopSurroundings::play(Sounds::Effect effect)
{
    Sounds::shared().play(effect);
}

double DesktopSurroundings::screenScale()
{
    return menuBarScreenScale();
}
