// What a lamp's window shows on the real X server: after swinging and coming to rest, exactly
// what its layer tree draws, with nothing left over from the frames before; a lit Gourdlet's
// flicker frames, sent straight to the window, too, at any pixel ratio.
#include "InteractionRig.h"
#include "scene/layers/LayerRenderer.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>

namespace {

// The largest difference of a channel between the window's pixels and the lamp's drawing.
int shownAgainstDrawn(const Pendant& pendant, const OverlayController& window, long* painted)
{
    const QImage shown = QGuiApplication::primaryScreen()
                             ->grabWindow(window.panel()->winId())
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage drawn =
        LayerRenderer::snapshot(*pendant.root(), window.panel()->size(),
                                window.panel()->devicePixelRatioF(), pendant.surroundings().now());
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
    EXPECT_LE(shownAgainstDrawn(*lamp.pendant, *lamp.window, &painted), 1) << "after swinging";
    EXPECT_GT(painted, 2000);

    // Lit: its glow fades in around it.
    lamp.pendant->setLit(true, false);
    runFor(300);
    ASSERT_TRUE(waitUntil([&] { return lamp.window->view()->isSleeping(); }, 30000));
    runFor(200);
    EXPECT_LE(shownAgainstDrawn(*lamp.pendant, *lamp.window, &painted), 1) << "lit";
    EXPECT_GT(painted, 20000);
}

TEST(RepaintDesktop, ALitGourdletsFlickerFramesShowExactlyWhatItDraws)
{
    pointerTo(QPointF(200, 900));
    PendantLook look;
    look.kind = PendantLook::Kind::gourdlet;
    look.gourdlet = PendantLook::Gourdlet();
    const QRectF frame(DesktopLamp::left, DesktopLamp::top, 420, 400);
    auto pendant = std::make_shared<Pendant>(DesktopSurroundings::shared(), look, frame.size(), 210,
                                             12, true, false, false);
    pendant->windowOrigin = Vec2(frame.x(), frame.y());
    pendant->soundOn = false;
    pendant->setAutoHide(false);
    // A steady flame: its animations still run, and every frame is the same picture.
    pendant->setFlicker(0.0);
    OverlayController window(pendant, frame);
    ASSERT_TRUE(
        waitUntil([&] { return pendant->spritesReady() && window.view()->isSleeping(); }, 60000));
    ASSERT_TRUE(window.view()->liveInterval()) << "nothing flickers";
    const long before = SceneView::framesPut;
    runFor(500);
    EXPECT_GT(SceneView::framesPut, before + 5) << "the flicker frames went the toolkit's way";
    long painted = 0;
    EXPECT_LE(shownAgainstDrawn(*pendant, window, &painted), 1);
    EXPECT_GT(painted, 20000);
    pendant->teardown();
}

TEST(RepaintDesktop, FlickerFramesAtOtherPixelRatios)
{
    if (qApp->devicePixelRatio() != 1)
        GTEST_SKIP() << "this is a run at another ratio";
    for (const char* scale : {"1.5", "2"}) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_SCALE_FACTOR", scale);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(
            QCoreApplication::applicationFilePath(),
            {"--gtest_filter=RepaintDesktop.ALitGourdletsFlickerFramesShowExactlyWhatItDraws"});
        const bool finished = child.waitForFinished(120000);
        const QString output = QString::fromLocal8Bit(child.readAll());
        ASSERT_TRUE(finished) << scale << ": " << output.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << scale << ": " << output.toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test"))
            << scale << ": " << output.toStdString();
    }
}
