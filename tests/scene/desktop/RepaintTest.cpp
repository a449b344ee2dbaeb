// What a lamp's window shows on the real X server: after swinging and coming to rest, exactly
// what its layer tree draws, with nothing left over from the frames before.
#include "InteractionRig.h"
#include "scene/layers/LayerRenderer.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

namespace {

// The largest difference of a channel between the window's pixels and the lamp's drawing.
int shownAgainstDrawn(const DesktopLamp& lamp, long* painted)
{
    const QImage shown = QGuiApplication::primaryScreen()
                             ->grabWindow(lamp.window->panel()->winId())
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage drawn = LayerRenderer::snapshot(*lamp.pendant->root(), QSizeF(300, 400), 1,
                                                 lamp.pendant->surroundings().now());
    if (shown.size() != drawn.size())
        return 256;
    int worst = 0;
    *painted = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb a = shown.pixel(x, y), b = drawn.pixel(x, y);
            *painted += qAlpha(b) > 0;
            worst = std::max({worst, std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b)),
                              std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
        }
    return worst;
}

} // namespace

TEST(RepaintDesktop, TheWindowShowsExactlyWhatTheLampDrawsAfterItSwungAndLit)
{
    pointerTo(QPointF(200, 900));
    DesktopLamp lamp(false);
    ASSERT_TRUE(waitUntil([&] { return lamp.hanging(); }, 20000));
    // Grabbed, pulled to the side and let go: every frame of the swing repaints only what
    // changed, over what the frame before left.
    const Vec2 grab = lamp.pendant->debugGrabPoint();
    lamp.pendant->mouseDown(grab);
    for (int i = 1; i <= 12; ++i) {
        lamp.pendant->mouseDragged(grab + Vec2(5.0 * i, 0));
        runFor(16);
    }
    lamp.pendant->mouseUp(grab + Vec2(60, 0));
    ASSERT_FALSE(lamp.pendant->lit()) << "the drag switched the lamp";
    runFor(150);
    ASSERT_GT(std::abs(lamp.pendant->bodyAngle()), 0.1) << "the lamp does not swing";
    ASSERT_TRUE(waitUntil([&] { return lamp.window->view()->isSleeping(); }, 30000));
    runFor(200);
    long painted = 0;
    EXPECT_LE(shownAgainstDrawn(lamp, &painted), 1) << "after swinging";
    EXPECT_GT(painted, 2000);

    // Lit: its glow fades in around it.
    lamp.pendant->setLit(true, false);
    runFor(300);
    ASSERT_TRUE(waitUntil([&] { return lamp.window->view()->isSleeping(); }, 30000));
    runFor(200);
    EXPECT_LE(shownAgainstDrawn(lamp, &painted), 1) << "lit";
    EXPECT_GT(painted, 20000);
}
