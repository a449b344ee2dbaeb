// Tucking away and coming down on the private desktop: a popup of another program makes a
// shown lamp step aside within one poll, and resting the pointer on a tucked lamp's hook
// brings it down (as the profile log tells), but not while a mouse button is held; a pointer
// that a self-test's script moves brings it down whatever the real mouse does.
#include "InteractionRig.h"

#include "../../platform/x11/desktop/XcbTestWindow.h"
#include "art/fixtures/FixtureArt.h"
#include "platform/x11/WindowList.h"

#include <QElapsedTimer>
#include <QStringList>

#include <optional>

namespace {

QStringList logged;
void capture(QtMsgType, const QMessageLogContext&, const QString& message)
{
    logged << message;
}

bool panelAt(const QRectF& lamp)
{
    for (const QRectF& r : SystemUI::overlays()) {
        if (r.intersects(lamp))
            return true;
    }
    return false;
}

} // namespace

TEST(TuckingDesktop, APopupOfAnotherProgramMakesTheLampStepAsideWithinOnePoll)
{
    pointerTo(QPointF(300, 900));
    DesktopLamp lamp(false);
    ASSERT_TRUE(waitUntil([&] { return lamp.hanging(); }, 8000));
    ASSERT_FALSE(lamp.pendant->hidden());
    const QRectF lampRect = lamp.pendant->bounds().translated(DesktopLamp::left, DesktopLamp::top);

    // A menu-like window that bypasses the window manager, over the lamp.
    QProcess helper;
    helper.start(QStringLiteral("xmessage"),
                 {QStringLiteral("-geometry"), QStringLiteral("220x120+1060+10"),
                  QStringLiteral("-xrm"), QStringLiteral("*overrideRedirect: true"),
                  QStringLiteral("a panel")});
    ASSERT_TRUE(helper.waitForStarted());
    WindowList list;
    auto mapped = [&] {
        for (const WindowRecord& w : list.snapshot()) {
            if (w.overrideRedirect && QRectF(w.x, w.y, w.width, w.height).intersects(lampRect) &&
                w.width >= 200 && w.width < 300)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(waitUntil(mapped, 5000)) << "xmessage never showed its window";
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(waitUntil([&] { return panelAt(lampRect); }, 2000));
    EXPECT_LT(clock.elapsed(), 120 + 30 + 60) << "one poll of the fast detector";
    EXPECT_TRUE(waitUntil([&] { return lamp.pendant->hidden(); }, 500));
    EXPECT_TRUE(lamp.pendant->tucking().suppressed());

    helper.kill();
    helper.waitForFinished();
    EXPECT_TRUE(waitUntil([&] { return !lamp.pendant->tucking().suppressed(); }, 2000));
    EXPECT_TRUE(lamp.pendant->hidden()) << "stays tucked until brought down";
}

class HookHover : public testing::Test {
protected:
    // The world of the lamp.
    virtual std::shared_ptr<Surroundings> world() { return DesktopSurroundings::shared(); }

    void SetUp() override
    {
        ASSERT_TRUE(x.ok());
        // Presses that the lamp lets through land on a window of the test, never on the
        // desktop, where the window manager would open its menus.
        XcbWindowSpec spec;
        spec.x = 900;
        spec.width = 500;
        spec.height = 300;
        spec.overrideRedirect = true;
        spec.type = "_NET_WM_WINDOW_TYPE_DESKTOP"; // so it never counts as a system panel
        pad.emplace(x, spec);
        pad->map();
        x.sync();
        pointerTo(QPointF(300, 900));
        lamp.emplace(true, world());
        ASSERT_TRUE(waitUntil([&] { return lamp->window->view()->isSleeping(); }, 8000));
        logged.clear();
        qInstallMessageHandler(capture);
    }
    void TearDown() override
    {
        qInstallMessageHandler(nullptr);
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    }

    // Into the attention box beside the hook, the last step as a mouse moves (after stillness
    // the watcher waits for the mouse's raw motion), then onto the hook itself.
    void approachHook()
    {
        pointerTo(DesktopLamp::global(Vec2(DesktopLamp::anchorX + 30, 12 + 10)) + QPointF(0, 40));
        pointerBy(0, -40);
        ASSERT_TRUE(waitUntil([&] { return !lamp->window->view()->isSleeping(); }, 1000))
            << "the poll never noticed the pointer near the hook";
        pointerTo(DesktopLamp::global(Vec2(DesktopLamp::anchorX, 12 + 3)));
    }

    // The lamp tells its changes in the profile log.
    const TestSupport::ScopedEnv profile{"GH_PROFILE", "1"};
    XcbTestConnection x;
    std::optional<XcbTestWindow> pad;
    std::optional<DesktopLamp> lamp;
};

TEST_F(HookHover, RestingOnTheHookForAboutHalfASecondBringsTheLampDown)
{
    approachHook();
    QElapsedTimer clock;
    clock.start();
    // More than half a second of dwell, seen at the idle rate of 10 frames per second.
    ASSERT_TRUE(waitUntil([&] { return !lamp->pendant->hidden(); }, 800))
        << logged.join('\n').toStdString();
    EXPECT_GT(clock.elapsed(), 450);
    EXPECT_TRUE(logged.contains(QStringLiteral("profile bulb: coming down")))
        << logged.join('\n').toStdString();
    EXPECT_TRUE(logged.filter(QStringLiteral("profile Pendant: awake")).size() >= 1);
}

TEST_F(HookHover, AHeldButtonOverTheHookNeverBringsItDown)
{
    xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    approachHook();
    // A dwell of half a second, seen at 10 frames a second, would have brought it down by then.
    EXPECT_TRUE(holdsFor([&] { return lamp->pendant->hidden(); }, 1200));
    EXPECT_FALSE(logged.contains(QStringLiteral("profile bulb: coming down")));

    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    EXPECT_TRUE(waitUntil([&] { return !lamp->pendant->hidden(); }, 1500));
}

// The lamp of a self-test, which moves a pointer of its own.
class ScriptedHookHover : public HookHover {
protected:
    std::shared_ptr<Surroundings> world() override { return scripted; }

    std::shared_ptr<ScriptedPointerDesktop> scripted = [] {
        auto desktop = std::make_shared<ScriptedPointerDesktop>();
        desktop->at = QPointF(300, 900);
        return desktop;
    }();
};

TEST_F(ScriptedHookHover, AScriptedPointerOnTheHookBringsTheLampDownWhateverTheMouseDoes)
{
    // The real pointer rests on the test's window beside the lamp, its button held down.
    pointerTo(QPointF(1350, 250));
    xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    scripted->at = DesktopLamp::global(Vec2(DesktopLamp::anchorX, 12 + 3));
    ASSERT_TRUE(waitUntil([&] { return !lamp->pendant->hidden(); }, 3000))
        << logged.join('\n').toStdString();
    EXPECT_TRUE(logged.contains(QStringLiteral("profile bulb: coming down")));
}
