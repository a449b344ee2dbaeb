// Tucking away and coming down: the auto-hide deadline, the hover dwell on the hook, system
// panels that keep a lamp up, stepping aside from clicks in the top strip, and resting under
// frame times that jitter.
#include "scene/Pendant.h"

#include "art/fixtures/FixtureArt.h"
#include "dispatch/WorkPool.h"
#include "scene/OfflineSurroundings.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

constexpr double topY = 12;
constexpr double anchorX = 200;
const Vec2 far(-500, -500);
// The middle of the hook zone of a lamp at anchorX.
const Vec2 hook(anchorX, topY + 2);

struct Lamp {
    std::shared_ptr<OfflineSurroundings> world;
    double& now;
    std::unique_ptr<Pendant> lamp;
    std::vector<bool> visibility;

    explicit Lamp(bool tucked, bool autoHide = true,
                  std::shared_ptr<OfflineSurroundings> in = std::make_shared<OfflineSurroundings>())
        : world(std::move(in))
        , now(world->time)
    {
        now = 50;
        PendantLook look;
        look.kind = PendantLook::Kind::bulb;
        lamp = std::make_unique<Pendant>(world, look, QSizeF(400, 300), anchorX, topY, false, false,
                                         tucked, 1.0);
        lamp->soundOn = false;
        lamp->setAutoHide(autoHide);
        lamp->onVisibility = [this](bool hidden) { visibility.push_back(hidden); };
    }
    void run(double seconds, Vec2 mouse = far, double dt = 0.05)
    {
        for (double t = 0; t < seconds - 1e-9; t += dt) {
            now += dt;
            lamp->step(dt, now, mouse, Vec2());
        }
    }
};

// System panels are put up in a world of the test's own.
class PanelsOverLamps : public testing::Test {
protected:
    void show(int x, int y, int w, int h) { world->showPanels({QRectF(x, y, w, h)}); }
    void clear() { world->showPanels({}); }

    std::shared_ptr<OfflineSurroundings> world = std::make_shared<OfflineSurroundings>();
};

} // namespace

TEST(PendantTucking, AutoHideTucksAwayHideDelayAfterThePointerWasLastNear)
{
    Lamp l(false);
    l.run(8, hook); // the pointer on the hook keeps the lamp down while it settles
    const double near = l.now;
    l.run(3);
    ASSERT_FALSE(l.lamp->hidden());
    ASSERT_TRUE(l.lamp->tucking().resting());
    EXPECT_DOUBLE_EQ(l.lamp->nextDeadline().value_or(-1), near + 5);
    EXPECT_DOUBLE_EQ(l.lamp->tucking().lastNear(), near);

    while (l.now + 0.05 <= near + 5 + 1e-9)
        l.run(0.05);
    EXPECT_FALSE(l.lamp->hidden()) << "not before the deadline";
    l.run(0.05);
    EXPECT_TRUE(l.lamp->hidden());
    EXPECT_EQ(l.visibility, std::vector<bool>{true});
    EXPECT_FALSE(l.lamp->nextDeadline()) << "no deadline while tucked";

    Lamp still(false, false);
    still.run(10);
    EXPECT_FALSE(still.lamp->hidden());
    EXPECT_FALSE(still.lamp->nextDeadline());
}

TEST(PendantTucking, HoverDwellOfHalfASecondBringsATuckedLampDown)
{
    Lamp l(true);
    l.run(2);
    ASSERT_TRUE(l.lamp->tucking().resting());
    EXPECT_TRUE(l.lamp->attentionZone().contains(hook.point()));

    l.run(0.5, hook);
    EXPECT_TRUE(l.lamp->hidden()) << "0.5 s is not yet more than half a second";
    l.run(0.1, hook);
    EXPECT_FALSE(l.lamp->hidden());
    EXPECT_EQ(l.visibility, std::vector<bool>{false});
    EXPECT_FALSE(l.lamp->tucking().resting()) << "coming down clears the rest";
}

TEST(PendantTucking, WanderingMoreThanThreePointsRestartsTheDwell)
{
    Lamp l(true);
    l.run(2);
    for (int i = 0; i < 20; ++i) // a second of steps of 4 points back and forth
        l.run(0.05, hook + Vec2(i % 2 ? 2 : -2, 0));
    EXPECT_TRUE(l.lamp->hidden());
    for (int i = 0; i < 20; ++i) // small tremble stays one dwell
        l.run(0.05, hook + Vec2(i % 2 ? 1 : -1, 0));
    EXPECT_FALSE(l.lamp->hidden());

    Lamp outside(true);
    outside.run(2, Vec2(anchorX + 17, topY + 2)); // beside the hook zone
    EXPECT_TRUE(outside.lamp->hidden());
}

TEST(PendantTucking, StepAsideTucksAwayFromClicksMoreThanSixPointsOutside)
{
    Lamp l(false, false);
    l.run(3);
    l.lamp->windowOrigin = Vec2(300, -12);
    const QRectF b = l.lamp->bounds().translated(300, -12);
    l.lamp->stepAside(Vec2(b.right() + 5, b.center().y()));
    EXPECT_FALSE(l.lamp->hidden());
    l.lamp->stepAside(Vec2(b.center().x(), b.top() - 5));
    EXPECT_FALSE(l.lamp->hidden());

    l.lamp->mouseDown(l.lamp->debugGrabPoint());
    l.lamp->stepAside(Vec2(b.left() - 50, b.top()));
    l.lamp->tuckAway();
    EXPECT_FALSE(l.lamp->hidden()) << "never while dragged";
    l.lamp->mouseUp(l.lamp->debugGrabPoint());

    l.lamp->stepAside(Vec2(b.right() + 7, b.center().y()));
    EXPECT_TRUE(l.lamp->hidden());
}

TEST_F(PanelsOverLamps, APanelOverTheLampTucksItAndKeepsItUpUntilItLeaves)
{
    Lamp l(false, false, world);
    l.lamp->windowOrigin = Vec2(300, -12);
    l.run(3);
    show(450, 20, 150, 200); // over the lamp (x 300 + 200 +- 30)
    l.run(0.05);
    EXPECT_TRUE(l.lamp->hidden());
    EXPECT_TRUE(l.lamp->tucking().suppressed());

    l.run(2, hook);
    EXPECT_TRUE(l.lamp->hidden()) << "no dwell while the panel is there";
    l.lamp->reveal();
    EXPECT_TRUE(l.lamp->hidden()) << "reveal refuses while suppressed";

    clear();
    l.run(0.05, far);
    EXPECT_FALSE(l.lamp->tucking().suppressed());
    EXPECT_TRUE(l.lamp->hidden()) << "stays up until asked down";
    l.run(0.7, hook);
    EXPECT_FALSE(l.lamp->hidden());
}

TEST_F(PanelsOverLamps, BroughtDownItTakesAFreshLookAtThePanels)
{
    Lamp l(false, false, world);
    l.lamp->windowOrigin = Vec2(300, -12);
    l.run(3);
    show(450, 20, 150, 200); // a menu over the lamp
    l.run(0.05);
    ASSERT_TRUE(l.lamp->tucking().suppressed());

    // The menu closes (its item was chosen) before the detector's next poll: the last look
    // still shows it, a fresh one does not.
    world->panelsOnScreen.clear();
    l.lamp->reveal();
    EXPECT_FALSE(l.lamp->hidden()) << "kept up by a menu that had gone";
    EXPECT_FALSE(l.lamp->tucking().suppressed());
    EXPECT_TRUE(world->panelsSeen.empty());

    // One that is still there keeps it up, also when the last look had missed it.
    l.run(1);
    l.lamp->tuckAway();
    l.run(3);
    world->panelsOnScreen = {QRectF(490, 0, 100, 100)};
    l.lamp->reveal();
    EXPECT_TRUE(l.lamp->hidden());
    EXPECT_TRUE(l.lamp->tucking().suppressed());
}

TEST_F(PanelsOverLamps, APanelFoundAtTheEndOfTheDwellKeepsTheLampUp)
{
    Lamp l(true, true, world);
    l.lamp->windowOrigin = Vec2(300, -12);
    l.run(2);
    // A panel that opened since the last poll: only the fresh poll at the dwell's end sees it.
    world->panelsOnScreen = {QRectF(490, 0, 100, 100)};
    l.run(0.7, hook);
    EXPECT_TRUE(l.lamp->hidden());
    EXPECT_TRUE(l.lamp->tucking().suppressed());
}

TEST(PendantResting, ALampRestsThoughItsFrameTimesJitter)
{
    // Timer ticks on a busy desktop come a millisecond or two early or late.
    for (auto kind : {PendantLook::Kind::bulb, PendantLook::Kind::handle}) {
        PendantLook look;
        look.kind = kind;
        auto world = std::make_shared<OfflineSurroundings>();
        double& now = world->time;
        now = 50;
        Pendant p(world, look, QSizeF(400, 300), anchorX, topY, false, false, false, 1.0);
        p.soundOn = false;
        p.setAutoHide(false);
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> jitter(-0.003, 0.003);
        for (int i = 0; i < 60 * 15 && !p.tucking().resting(); ++i) {
            const double dt = 1.0 / 60 + jitter(rng);
            now += dt;
            p.step(dt, now, far, Vec2());
        }
        EXPECT_TRUE(p.tucking().resting()) << int(kind);
    }
}
