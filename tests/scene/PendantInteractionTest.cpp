// The lamp under the pointer: hit tests, the click that switches and kicks, the pull-cord
// switch with its re-arm, dragging within the cord, the fling at any refresh rate and the
// context menu.
#include "scene/Pendant.h"

#include "art/fixtures/BulbGeo.h"
#include "dispatch/WorkPool.h"
#include "model/L10n.h"
#include "scene/OfflineSurroundings.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <memory>
#include <vector>

namespace {

// Hangs a lamp in offline surroundings, lets it settle, then feeds it pointer events and frames on
// a clock moved by hand. Hung ties this together: its `now` is the world's own time, and run() and
// dragFrame() advance it before each step. A drag is mouseDown, some dragFrame calls and mouseUp;
// nothing moves between them unless a test steps. Tests compare lit(), the lamp's state, with
// `toggles`, the reports it sent through onToggle, as the two can differ in the middle of a drag.
PendantLook lookOf(PendantLook::Kind kind)
{
    PendantLook look;
    look.kind = kind;
    look.cordLen = 40;
    if (kind == PendantLook::Kind::gourdlet)
        look.gourdlet = PendantLook::Gourdlet();
    return look;
}

// A lamp hanging at rest with a clock of the test's own; pointer far away.
struct Hung {
    std::shared_ptr<OfflineSurroundings> world = std::make_shared<OfflineSurroundings>();
    // Bound to a field of *world, so world must stay declared above it: members are initialised in
    // this order.
    double& now = world->time;
    std::unique_ptr<Pendant> lamp;
    std::vector<bool> toggles;

    explicit Hung(PendantLook::Kind kind = PendantLook::Kind::bulb, bool lit = false)
    {
        now = 50;
        lamp = std::make_unique<Pendant>(world, lookOf(kind), QSizeF(400, 300), 200, 12, lit, false,
                                         false, 1.0);
        lamp->soundOn = false;
        lamp->setAutoHide(false);
        lamp->onToggle = [this](bool on) { toggles.push_back(on); };
        // 480 steps at the default rate bring the lamp to rest, so positions read at the start of
        // a test are steady.
        run(8);
    }
    ~Hung()
    {
        // A test may have dropped the lamp already. Sprite jobs are waited for after the teardown
        // and before the members go.
        if (lamp)
            lamp->teardown();
        WorkPool::sprites().waitForIdle();
    }
    void run(double seconds, double dt = 1.0 / 60, Vec2 mouse = Vec2(-500, -500))
    {
        // The small margin keeps rounding from adding a step: 0.1 seconds at 1/60 is six steps,
        // even if six additions end a hair below 0.1.
        for (double t = 0; t < seconds - 1e-9; t += dt) {
            now += dt;
            lamp->step(dt, now, mouse, Vec2());
        }
    }
    // One frame of a drag: the host feeds the pointer, then steps.
    void dragFrame(Vec2 p, double dt = 1.0 / 60)
    {
        now += dt;
        lamp->mouseDragged(p);
        lamp->step(dt, now, p, Vec2());
    }
    // Read afresh at each call, so it follows a moving lamp; a test that needs a fixed origin
    // stores it first.
    Vec2 grab() const { return lamp->debugGrabPoint(); }
    Vec2 body() const { return lamp->particles()[size_t(lamp->physics().bodyI)].p; }
};

} // namespace

// hit() gives the index of the particle that would be grabbed, or -1. The probes come in pairs
// just inside and just outside an edge, which pins it: the glass takes presses up to somewhere
// between 1.5 and 2.5 beyond its radius.
TEST(PendantHit, EachKindIsGrabbedOnItsBodyOnly)
{
    Hung bulb(PendantLook::Kind::bulb);
    const Vec2 glass = bulb.lamp->glassCenter();
    EXPECT_EQ(bulb.lamp->hit(glass), bulb.lamp->physics().bodyI);
    EXPECT_EQ(bulb.lamp->hit(glass + Vec2(BulbGeo::r + 1.5, 0)), bulb.lamp->physics().bodyI);
    EXPECT_EQ(bulb.lamp->hit(glass + Vec2(BulbGeo::r + 2.5, 0)), -1);
    EXPECT_EQ(bulb.lamp->hit(Vec2(200, 11)), -1) << "the canopy above the clip line";

    Hung handle(PendantLook::Kind::handle);
    const Vec2 knobGrab = handle.grab();
    const double radius = handle.lamp->handleGeo.grabRadius + 3;
    EXPECT_EQ(handle.lamp->hit(knobGrab), handle.lamp->physics().knobI);
    EXPECT_EQ(handle.lamp->hit(knobGrab + Vec2(radius - 0.5, 0)), handle.lamp->physics().knobI);
    EXPECT_EQ(handle.lamp->hit(knobGrab + Vec2(radius + 0.5, 0)), -1);

    Hung gourd(PendantLook::Kind::gourdlet);
    const Vec2 c = gourd.body();
    const double r = gourd.lamp->gourdletR;
    EXPECT_EQ(gourd.lamp->hit(c + Vec2(r - 1, 0)), gourd.lamp->physics().bodyI);
    // The gourdlet is flatter than it is wide: its body reaches r sideways but only about 0.82 r
    // downwards. Were r 20, 19 to the side would hit and 17.4 below would miss.
    EXPECT_EQ(gourd.lamp->hit(c + Vec2(0, 0.82 * r + 1)), -1);
    // The last cord particle, where the stem is measured from: 8 to the side still hits at 2 above
    // it, but not at 4 above, and 10 to the side is too far.
    const Vec2 end = gourd.lamp->particles()[size_t(gourd.lamp->physics().cordN)].p;
    EXPECT_EQ(gourd.lamp->hit(end + Vec2(8, -2)), gourd.lamp->physics().bodyI) << "the stem";
    EXPECT_EQ(gourd.lamp->hit(end + Vec2(8, -4)), -1) << "the cord above the stem";
    EXPECT_EQ(gourd.lamp->hit(end + Vec2(10, 1)), -1);
}

TEST(PendantHit, ALampMoreThanHalfRetractedIgnoresThePointer)
{
    Hung hung;
    Pendant& p = *hung.lamp;
    const Vec2 glass = p.glassCenter();
    // Only the anchor is raised and no step runs, so the glass stays where it was and the
    // retraction alone decides the result.
    p.physics().anchorY = 12 - 0.49 * p.extent();
    EXPECT_EQ(p.hit(glass), p.physics().bodyI);
    // Exactly half already counts as retracted. The press that follows must start no drag, which
    // dragI shows as -1.
    p.physics().anchorY = 12 - 0.5 * p.extent();
    EXPECT_EQ(p.hit(glass), -1);
    EXPECT_FALSE(p.wantsMouse(glass));
    p.mouseDown(glass);
    EXPECT_EQ(p.physics().dragI, -1);
}

TEST(PendantClick, AQuickPressSwitchesOnceAndKicksAwayFromTheClickedSide)
{
    for (double side : {+1.0, -1.0}) {
        Hung hung;
        const Vec2 at = hung.lamp->glassCenter() + Vec2(side * 10, 0);
        hung.lamp->mouseDown(at);
        hung.dragFrame(at);
        // The press lasts about 0.117 seconds in all, with the pointer still: short enough for a
        // click, unlike the half second in the next test.
        hung.now += 0.1;
        hung.lamp->mouseUp(at);
        EXPECT_TRUE(hung.lamp->lit());
        EXPECT_EQ(hung.toggles, std::vector<bool>{true});
        const double x0 = hung.body().x;
        hung.run(0.1);
        // Multiplying by side lets one check serve both directions: a click on the left (-1) that
        // sends the body 3 to the right gives -3, which passes.
        EXPECT_LT((hung.body().x - x0) * side, -1) << "kicked away from side " << side;
        EXPECT_LT(hung.lamp->physics().twistV * side, 0.01);
    }
}

TEST(PendantClick, SlowOrMovingPressesDoNotSwitch)
{
    Hung slow;
    const Vec2 at = slow.grab();
    slow.lamp->mouseDown(at);
    for (int i = 0; i < 30; ++i)
        slow.dragFrame(at); // half a second
    slow.lamp->mouseUp(at);
    EXPECT_FALSE(slow.lamp->lit());

    // The press lasts one frame, so the 6 points of movement alone rule out a click. The release
    // is at the lamp's current grab point, so coming back onto it does not make it a click again.
    Hung moved;
    moved.lamp->mouseDown(moved.grab());
    moved.dragFrame(moved.grab() + Vec2(6, 0));
    moved.lamp->mouseUp(moved.grab());
    EXPECT_FALSE(moved.lamp->lit());
    EXPECT_TRUE(moved.toggles.empty());
}

TEST(PendantPull, PullSwitchesAtOnceReportsAtReleaseAndRearmsBelowFourPoints)
{
    Hung hung;
    Pendant& p = *hung.lamp;
    const Vec2 start = hung.grab();
    p.mouseDown(start);
    // The body hangs at full reach: going straight down pulls the cord out of the canopy.
    auto pullTo = [&](double extra) {
        // Repeats the same pointer position for three frames, so the lamp has stepped with it
        // before anything is checked.
        for (int i = 0; i < 3; ++i)
            hung.dragFrame(start + Vec2(0, extra));
    };
    pullTo(11);
    EXPECT_NEAR(p.physics().pullOut, 11, 1);
    EXPECT_FALSE(p.lit());
    pullTo(13);
    EXPECT_TRUE(p.lit()) << "switched as the pull passed 12 points";
    EXPECT_TRUE(hung.toggles.empty()) << "reported only at mouse up";
    pullTo(40);
    EXPECT_DOUBLE_EQ(p.physics().pullOut, 20) << "the pull stops 20 points beyond the cord";
    EXPECT_TRUE(p.lit()) << "one pull switches once";

    // Easing to 6 is not under 4, so passing 12 again changes nothing. Easing to 3 below does
    // re-arm, and the next 14 switches the light back.
    pullTo(6);
    pullTo(14);
    EXPECT_TRUE(p.lit()) << "not re-armed: the pull never eased under 4 points";
    pullTo(3);
    pullTo(14);
    EXPECT_FALSE(p.lit()) << "re-armed under 4 points, switched back";
    p.mouseUp(start + Vec2(0, 14));
    EXPECT_TRUE(hung.toggles.empty()) << "an even number of switches reports nothing";

    // A new press is armed afresh. It lands where the body hangs now, while pullTo still measures
    // from the first start; one switch gives one report.
    p.mouseDown(hung.grab());
    pullTo(16);
    p.mouseUp(start + Vec2(0, 16));
    EXPECT_EQ(hung.toggles, std::vector<bool>{true});
}

TEST(PendantPull, ASlantedDragIsNoPullAndStaysWithinTheCord)
{
    Hung hung;
    Pendant& p = *hung.lamp;
    const Vec2 start = hung.grab();
    // The furthest the body can be from the anchor: all cord segments stretched straight, plus the
    // hang below them.
    const double reach = p.physics().cordN * p.physics().cordSeg + p.physics().hang;
    p.mouseDown(start);
    for (int i = 0; i < 20; ++i)
        hung.dragFrame(start + Vec2(30, 30));
    EXPECT_EQ(p.physics().pullOut, 0);
    // The drag target itself is held within reach, not just the body that follows it; the
    // tolerance covers rounding.
    EXPECT_LE((p.physics().dragTarget - Vec2(p.physics().anchorX, p.physics().anchorY)).len(),
              reach + 1e-9);
    EXPECT_FALSE(p.lit());
    p.mouseUp(start + Vec2(30, 30));
}

TEST(PendantFling, ReleaseSpeedIsTheSameAtEveryRefreshRate)
{
    // The same drag, released, at 60, 120 and 240 frames per second: the body flies on at the
    // drag's speed, not faster at the higher rates.
    std::vector<double> travelled;
    for (double rate : {60.0, 120.0, 240.0}) {
        Hung hung;
        hung.run(0.5, 1 / rate);
        const Vec2 start = hung.grab();
        hung.lamp->mouseDown(start);
        // 12, 24 and 48 frames, each run covering 30 points in the same 0.2 seconds. The step per
        // frame shrinks from 2.5 to 0.625 points, so a speed taken per frame rather than per
        // second would show up as different travel.
        const int frames = int(rate * 0.2);
        for (int i = 1; i <= frames; ++i)
            hung.dragFrame(start + Vec2(30.0 * i / frames, 0), 1 / rate); // 150 points/s
        const double x0 = hung.body().x;
        hung.lamp->mouseUp(start + Vec2(30, 0));
        // Comes to 2, 4 and 8 steps, a thirtieth of a second at each rate, so the distances can be
        // compared directly.
        hung.run(0.03, 1 / rate);
        travelled.push_back(hung.body().x - x0);
    }
    // The tolerances below are shares of this distance, so it has to be clearly above zero for
    // them to mean anything.
    EXPECT_GT(travelled[0], 1);
    EXPECT_NEAR(travelled[1], travelled[0], 0.25 * travelled[0]);
    EXPECT_NEAR(travelled[2], travelled[0], 0.25 * travelled[0]);
}

TEST(PendantMenu, OneToggleItemByKindAndLightThenTuckAwayAndSettings)
{
    struct Case {
        PendantLook::Kind kind;
        bool lit;
        const char* english;
        const char* chinese;
    };
    const Case cases[] = {
        {PendantLook::Kind::gourdlet, true, "Blow out", "吹灭"},
        {PendantLook::Kind::gourdlet, false, "Light it", "点亮"},
        {PendantLook::Kind::bulb, true, "Turn off", "关灯"},
        {PendantLook::Kind::bulb, false, "Turn on", "开灯"},
        {PendantLook::Kind::handle, true, "Switch off (it's on)", "关掉（现在开着）"},
        {PendantLook::Kind::handle, false, "Switch on (it's off)", "打开（现在关着）"},
    };
    for (const Case& c : cases) {
        Hung hung(c.kind, c.lit);
        // The settings entry and its separator appear only when this callback is set, which is
        // what makes four items instead of two.
        hung.lamp->onSettings = [] {};
        for (AppLanguage language : {AppLanguage::en, AppLanguage::zh}) {
            L10n::setOverride(language);
            const std::unique_ptr<QMenu> menu = hung.lamp->contextMenu(hung.grab());
            ASSERT_TRUE(menu);
            const QList<QAction*> items = menu->actions();
            ASSERT_EQ(items.size(), 4);
            const bool en = language == AppLanguage::en;
            EXPECT_EQ(items[0]->text(), QString::fromUtf8(en ? c.english : c.chinese));
            EXPECT_EQ(items[1]->text(),
                      en ? QStringLiteral("Tuck away") : QStringLiteral("收起来"));
            EXPECT_TRUE(items[2]->isSeparator());
            EXPECT_EQ(items[3]->text(), en ? QStringLiteral("Settings…") : QStringLiteral("设置…"));
        }
        // The language override is not tied to the lamp and would carry over into later tests.
        L10n::setOverride(AppLanguage::system);
    }

    Hung bare;
    const std::unique_ptr<QMenu> noSettings = bare.lamp->contextMenu(bare.grab());
    ASSERT_TRUE(noSettings);
    EXPECT_EQ(noSettings->actions().size(), 2) << "no settings item without a settings window";

    Hung hung;
    int settings = 0;
    hung.lamp->onSettings = [&] { ++settings; };
    // A point that misses the lamp gives no menu at all, rather than an empty one.
    EXPECT_FALSE(hung.lamp->contextMenu(hung.grab() + Vec2(0, 80))) << "beside the lamp";
    std::unique_ptr<QMenu> menu = hung.lamp->contextMenu(hung.grab());
    // The menu switches and reports at once, with no mouse release to wait for. Tucking away is
    // triggered last, after the entries that need the lamp in view have been tried.
    menu->actions()[0]->trigger();
    EXPECT_TRUE(hung.lamp->lit());
    EXPECT_EQ(hung.toggles, std::vector<bool>{true});
    menu->actions()[3]->trigger();
    EXPECT_EQ(settings, 1);
    menu->actions()[1]->trigger();
    EXPECT_TRUE(hung.lamp->hidden());

    // A menu left open while its lamp is dropped does nothing.
    std::unique_ptr<QMenu> orphan = hung.lamp->contextMenu(hung.grab());
    // The menu belongs to the caller and outlives the lamp, so its actions must cope with the lamp
    // being gone. The settings count staying at 1 shows that nothing ran.
    hung.lamp.reset();
    orphan->actions()[0]->trigger();
    orphan->actions()[3]->trigger();
    EXPECT_EQ(settings, 1);
}
