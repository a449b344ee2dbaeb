// Hangs the three lamps in their overlay windows at the top of the screen for a while, so the
// live scene can be watched or captured. Usage: dev_OverlayDemo [SECONDS]
#include "art/fixtures/BulbGeo.h"
#include "dispatch/WorkPool.h"
#include "scene/DesktopSurroundings.h"
#include "scene/Overlay.h"
#include "scene/OverlayController.h"
#include "scene/Pendant.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

#include <memory>
#include <vector>

// Each call of one lambda sizes a window from a lamp's look, builds the pendant inside it and
// keeps the pair in a list that lives until main returns. Three lamps are hung this way along the
// right part of the menu bar's screen, and then the event loop runs. A single timer ends the show:
// it takes the lamps down and quits the loop.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Text that is not a number becomes 0, so the timer then fires as soon as the loop runs.
    const double seconds = argc > 1 ? QString(argv[1]).toDouble() : 30;
    QScreen* screen = menuBarScreen();
    if (!screen)
        return 1;
    const QRect frame = screen->geometry();

    struct Lamp {
        std::shared_ptr<Pendant> pendant;
        std::unique_ptr<OverlayController> window;
    };
    std::vector<Lamp> lamps;
    auto hang = [&](PendantLook look, double offset, bool lit) {
        // The window of the lamp shell: wide enough for any swing, its top 12 points above
        // the screen.
        const double k = look.kind == PendantLook::Kind::bulb ? look.bulbScale : 1;
        // L is the lamp's length from the cord's top and M a margin around it. The handle with a
        // 60-point cord gets L = 60 + 20 + 40 = 120 and M = 60, so W = 376 and H = 200.
        double L = look.cordLen + 20, M = 0;
        switch (look.kind) {
        case PendantLook::Kind::gourdlet:
            L += look.gourdlet->size * 1.15;
            M = look.gourdlet->size * 2.1;
            break;
        case PendantLook::Kind::bulb:
            L += k * (BulbGeo::glassCenterOffset().y + BulbGeo::r);
            M = 150 * k;
            break;
        case PendantLook::Kind::handle:
            L += 40;
            M = 60;
            break;
        }
        const double W = 2 * (M + L + 8), H = M + L + 12 + 8;
        auto pendant = std::make_shared<Pendant>(DesktopSurroundings::shared(), look, QSizeF(W, H),
                                                 W / 2, 12, lit);
        pendant->setAutoHide(false);
        pendant->soundOn = false;
        // QRect's right() is left + width - 1, hence the + 1. The offset runs from the screen's
        // right edge to the window's middle, where the cord hangs.
        const QRectF rect(frame.right() + 1 - offset - W / 2, frame.top() - 12, W, H);
        pendant->windowOrigin = Vec2(rect.left() - frame.left(), -12);
        lamps.push_back({pendant, std::make_unique<OverlayController>(pendant, rect)});
    };
    PendantLook gourd;
    gourd.kind = PendantLook::Kind::gourdlet;
    gourd.cord = CordStyle::jute;
    gourd.gourdlet = PendantLook::Gourdlet();
    hang(gourd, 150, true);
    PendantLook bulb;
    bulb.kind = PendantLook::Kind::bulb;
    bulb.cordLen = 70;
    bulb.finish = Finish::brass;
    hang(bulb, 420, true);
    PendantLook handle;
    handle.kind = PendantLook::Kind::handle;
    handle.cordLen = 60;
    handle.finish = Finish::walnut;
    hang(handle, 600, false);

    QTimer::singleShot(int(seconds * 1000), &app, [&] {
        for (auto& l : lamps) {
            l.pendant->teardown();
            l.window->close();
        }
        // Quitting waits until the sprite pool is idle, so main does not return with its work
        // still running.
        WorkPool::sprites().waitForIdle();
        app.quit();
    });
    return app.exec();
}
