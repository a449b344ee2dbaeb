// The lamp window on a real X server: placed above the screen's top edge without the window
// manager, translucent, mapped through every click-through change, presses on the lamps
// arriving and presses beside them falling through to the window below however the pointer got
// there, and, with no compositor, shaped to the lamp.
#include "../FakeScene.h"
#include "platform/x11/OverlayShape.h"
#include "platform/x11/WindowList.h"
#include "scene/DesktopSurroundings.h"
#include "scene/OverlayController.h"
#include "scene/Pendant.h"
#include "scene/PointerWatch.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QWidget>

#include <xcb/xcb.h>

#include <cmath>
#include <memory>

namespace {

using TestSupport::holdsFor;
using TestSupport::waitUntil;

void click(QPoint p)
{
    ASSERT_EQ(QProcess::execute("xdotool", {"mousemove", QString::number(p.x()),
                                            QString::number(p.y()), "click", "1"}),
              0);
}

// A scene on the real desktop that wants the pointer only inside its spot.
std::shared_ptr<FakeScene> spotScene()
{
    return std::make_shared<FakeScene>(DesktopSurroundings::shared());
}

struct Below : QWidget {
    int presses = 0;
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

int depthOf(uint32_t window)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    const int depth = g ? g->depth : -1;
    free(g);
    xcb_disconnect(c);
    return depth;
}

} // namespace

TEST(OverlayPanelDesktop, BypassesTheWindowManagerAboveTheScreenAndStaysMapped)
{
    auto scene = spotScene();
    OverlayController window(scene, QRectF(600, -12, 300, 200));
    const uint32_t id = uint32_t(window.panel()->winId());
    ASSERT_TRUE(waitUntil([&] { return OverlayShape::isMapped(id); }));
    EXPECT_TRUE(OverlayShape::isOverrideRedirect(id));
    EXPECT_EQ(depthOf(id), 32); // a visual with alpha: translucent where nothing is drawn
    EXPECT_EQ(window.panel()->geometry(), QRect(600, -12, 300, 200));
    EXPECT_TRUE(OverlayShape::inputShape(id).isEmpty()) << "presses beside the lamp get through";

    // The toolkit's click-through, where the X server cannot shape input, toggled by hand.
    window.view()->stop();
    for (bool ignore : {false, true, false, true}) {
        window.panel()->setIgnoresMouseEvents(ignore);
        QCoreApplication::processEvents();
        // A window unmapped to change its flags would show it within a moment.
        EXPECT_TRUE(holdsFor([&] { return OverlayShape::isMapped(id); }, 100)) << ignore;
        EXPECT_EQ(window.panel()->ignoresMouseEvents(), ignore);
    }
    window.close();
    EXPECT_TRUE(waitUntil([&] { return !OverlayShape::isMapped(id); }));
}

namespace {

// A lamp hanging in its window, its presses counted.
struct HangingLamp {
    std::shared_ptr<Pendant> pendant;
    std::unique_ptr<OverlayController> window;
    QPointF origin;
    int switches = 0;

    HangingLamp(PendantLook::Kind kind, QPointF at)
        : origin(at)
    {
        PendantLook look;
        look.kind = kind;
        if (kind == PendantLook::Kind::gourdlet)
            look.gourdlet = PendantLook::Gourdlet();
        const QRectF frame(at, QSizeF(300, 400));
        pendant = std::make_shared<Pendant>(DesktopSurroundings::shared(), look, frame.size(), 150,
                                            12, false);
        pendant->windowOrigin = Vec2(at);
        pendant->soundOn = false;
        pendant->setAutoHide(false);
        pendant->onToggle = [this](bool) { ++switches; };
        window = std::make_unique<OverlayController>(pendant, frame);
    }
    ~HangingLamp() { pendant->teardown(); }

    // Where a press takes the lamp's body, and a spot well beside it, on the screen.
    QPoint body() const
    {
        const Vec2 at = pendant->kind() == PendantLook::Kind::bulb
                            ? pendant->glassCenter()
                            : pendant->particles()[size_t(pendant->physics().bodyI)].p;
        return (origin + at.point()).toPoint();
    }
    QPoint beside() const { return body() - QPoint(110, 0); }
    bool hanging() const
    {
        return std::abs(pendant->physics().anchorY - 12) < 0.1 &&
               pendant->physics().lastMotion < 0.05;
    }
};

// xdotool speaks device pixels.
QPoint native(QPoint logical)
{
    return (QPointF(logical) * qApp->devicePixelRatio()).toPoint();
}

} // namespace

TEST(OverlayPanelDesktop, PressesReachTheLampsHoweverThePointerGotThereAndFallThroughBeside)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    Below below;
    below.setGeometry(screen.right() - 770, 60, 760, 400);
    below.show();
    ASSERT_TRUE(waitUntil([&] { return OverlayShape::isMapped(uint32_t(below.winId())); }));
    // The window manager places it and maps its frame: then it lists it among its clients.
    ASSERT_TRUE(waitUntil([&] {
        for (const WindowRecord& w : WindowList().snapshot())
            if (w.id == uint32_t(below.winId()))
                return true;
        return false;
    }));

    // As in the app while a lamp hangs: the watcher follows the raw motion, which warps
    // (remote desktops, tablets, xdotool mousemove) never make.
    PointerWatch::setPrecise(true);
    HangingLamp gourdlet(PendantLook::Kind::gourdlet, QPointF(screen.right() - 620, -12));
    HangingLamp bulb(PendantLook::Kind::bulb, QPointF(screen.right() - 320, -12));
    ASSERT_TRUE(waitUntil([&] { return gourdlet.hanging() && bulb.hanging(); }, 10000));

    int fallen = 0;
    for (int round = 0; round < 3; ++round) {
        for (HangingLamp* lamp : {&gourdlet, &bulb}) {
            const int before = lamp->switches;
            click(native(lamp->body()));
            ASSERT_TRUE(waitUntil([&] { return lamp->switches == before + 1; }, 3000))
                << "round " << round << ": the press on the " << lamp->pendant->look.kindName()
                << " was lost";
            click(native(lamp->beside()));
            ASSERT_TRUE(waitUntil([&] { return below.presses == fallen + 1; }, 3000))
                << "round " << round << ": the press beside the " << lamp->pendant->look.kindName()
                << " did not fall through";
            fallen = below.presses;
            EXPECT_EQ(lamp->switches, before + 1);
        }
    }
    PointerWatch::setPrecise(false);
}

TEST(OverlayPanelDesktop, PressesReachTheLampsAtTwiceThePixels)
{
    if (qApp->devicePixelRatio() != 1)
        GTEST_SKIP() << "this is the run at twice the pixels";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_SCALE_FACTOR", "2");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=OverlayPanelDesktop.PressesReachTheLampsHoweverThePointerGotThere"
                 "AndFallThroughBeside"});
    const bool finished = child.waitForFinished(90000);
    const QString output = QString::fromLocal8Bit(child.readAll());
    ASSERT_TRUE(finished) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

// Run in a child process on a private X server without a compositor (see the next test).
TEST(OverlayPanelDesktop, ShapedToTheLampWithoutACompositor_Child)
{
    if (!qEnvironmentVariableIsSet("GLOWHOOK_SHAPE_CHILD"))
        GTEST_SKIP() << "runs inside ShapedToTheLampWithoutACompositor";
    ASSERT_FALSE(OverlayShape::compositorRunning());
    PendantLook look;
    look.kind = PendantLook::Kind::bulb;
    auto lamp = std::make_shared<Pendant>(DesktopSurroundings::shared(), look, QSizeF(300, 250),
                                          150, 12, true, false, false, 1.0);
    lamp->setAutoHide(false);
    OverlayController window(lamp, QRectF(400, -12, 300, 250));
    const uint32_t id = uint32_t(window.panel()->winId());
    ASSERT_TRUE(waitUntil([&] { return OverlayShape::isMapped(id); }));
    EXPECT_TRUE(waitUntil([&] { return OverlayShape::hasBoundingShape(id); }))
        << "no shape mask without a compositor";
}

TEST(OverlayPanelDesktop, ShapedToTheLampWithoutACompositor)
{
    ASSERT_TRUE(OverlayShape::compositorRunning()) << "the test desktop runs xcompmgr";
    {
        auto scene = spotScene();
        scene->redraws = true;
        OverlayController window(scene, QRectF(100, 100, 200, 200));
        const uint32_t id = uint32_t(window.panel()->winId());
        ASSERT_TRUE(waitUntil([&] { return OverlayShape::isMapped(id); }));
        // A view that shaped its window would have done so at its first redraws.
        const long ticks = SceneView::ticks;
        ASSERT_TRUE(waitUntil([&] { return SceneView::ticks >= ticks + 3; }));
        EXPECT_FALSE(OverlayShape::hasBoundingShape(id)) << "a compositor blends: no shape";
    }

    int display = 0;
    for (int n = 160; n < 220 && !display; ++n)
        if (!QFile::exists(QString("/tmp/.X11-unix/X%1").arg(n)) &&
            !QFile::exists(QString("/tmp/.X%1-lock").arg(n)))
            display = n;
    ASSERT_NE(display, 0);
    QProcess xvfb;
    xvfb.start("Xvfb", {QString(":%1").arg(display), "-screen", "0", "1280x800x24", "-nolisten",
                        "tcp", "-noreset"});
    ASSERT_TRUE(xvfb.waitForStarted());
    ASSERT_TRUE(
        waitUntil([&] { return QFile::exists(QString("/tmp/.X11-unix/X%1").arg(display)); }));

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QString(":%1").arg(display));
    env.insert("GLOWHOOK_SHAPE_CHILD", "1");
    env.insert("QT_QPA_PLATFORM", "xcb");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=OverlayPanelDesktop.ShapedToTheLampWithoutACompositor_Child"});
    const bool finished = child.waitForFinished(60000);
    const QString output = QString::fromLocal8Bit(child.readAll());
    xvfb.terminate();
    xvfb.waitForFinished(5000);
    ASSERT_TRUE(finished) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    EXPECT_TRUE(output.contains("overlay: no compositor")) << output.toStdString();
}
