// A real lamp in its own window on the private desktop, with the pointer driven by xdotool.
#pragma once

#include "scene/DesktopSurroundings.h"
#include "scene/OverlayController.h"
#include "scene/Pendant.h"
#include "scene/PointerWatch.h"
#include "scene/systemui/SystemUI.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <cmath>
#include <memory>

using TestSupport::holdsFor;
using TestSupport::runFor;
using TestSupport::waitUntil;

inline void xdotool(const QStringList& arguments)
{
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0) << "xdotool failed";
}

inline void pointerTo(QPointF p)
{
    xdotool({QStringLiteral("mousemove"), QString::number(qRound(p.x())),
             QString::number(qRound(p.y()))});
}

// A relative move, which (unlike a warp) makes the raw motion events a real mouse makes.
inline void pointerBy(int dx, int dy)
{
    xdotool({QStringLiteral("mousemove_relative"), QStringLiteral("--"), QString::number(dx),
             QString::number(dy)});
}

// A bulb in a window 300 x 400 at (1000, -12): its ceiling line is the screen's top edge.
struct DesktopLamp {
    static constexpr double left = 1000;
    static constexpr double top = -12;
    static constexpr double anchorX = 150;

    std::shared_ptr<Pendant> pendant;
    std::unique_ptr<OverlayController> window;

    explicit DesktopLamp(bool tucked,
                         std::shared_ptr<Surroundings> world = DesktopSurroundings::shared())
    {
        PendantLook look;
        look.kind = PendantLook::Kind::bulb;
        const QRectF frame(left, top, 300, 400);
        pendant = std::make_shared<Pendant>(std::move(world), look, frame.size(), anchorX, 12,
                                            false, false, tucked);
        pendant->windowOrigin = Vec2(left, top);
        pendant->soundOn = false;
        pendant->setAutoHide(false);
        window = std::make_unique<OverlayController>(pendant, frame);
        SystemUI::updateBar();
        SystemUI::registerWindow(window->panel()->winId());
        // What the shell does: panels wake the lamps, and the watcher follows their visibility.
        SystemUI::setOnChange([view = window->view()] { view->wake(); });
        SystemUI::setActive(!tucked);
        PointerWatch::setPrecise(!tucked);
    }
    ~DesktopLamp()
    {
        SystemUI::setOnChange(nullptr);
        SystemUI::unregisterWindow(window->panel()->winId());
        window->close();
    }
    // A scene point on the screen.
    static QPointF global(Vec2 p) { return QPointF(left + p.x, top + p.y); }
    // Down and hanging nearly still (on a busy machine it may take long to rest).
    bool hanging() const
    {
        return !pendant->hidden() && std::abs(pendant->physics().anchorY - 12) < 0.1 &&
               pendant->physics().lastMotion < 0.02;
    }
};
