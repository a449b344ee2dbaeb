// The hanging lamp: construction, cord physics, switching, flicker and drawing.
#include "scene/Pendant.h"
#include "art/gourdlet/GourdletSprites.h"
#include "scene/OfflineSurroundings.h"
#include "scene/layers/LayerRenderer.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include "dispatch/WorkPool.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cmath>
#include <memory>

namespace {

// Builds a complete look for one kind of lamp, so a test changes only the field it is about. The
// gourdlet member is filled in only for that kind; a test that wants the kind without it has to
// reset it.
PendantLook lookOf(PendantLook::Kind kind, double cordLen = 40)
{
    PendantLook look;
    look.kind = kind;
    look.cordLen = cordLen;
    look.cord = CordStyle::jute;
    look.finish = Finish::brass;
    if (kind == PendantLook::Kind::gourdlet)
        look.gourdlet = PendantLook::Gourdlet();
    return look;
}

// Holds one lamp and a clock moved by hand. Nothing advances by itself: time passes through run()
// or by writing to now. Members are destroyed in reverse order, so the lamp goes before the world
// whose time now refers to.
struct Rig {
    std::shared_ptr<OfflineSurroundings> world = std::make_shared<OfflineSurroundings>();
    // A reference into the world, not a copy: writing now moves the clock the world holds. It must
    // stay declared after world, which it is initialised from.
    double& now = world->time;
    std::unique_ptr<Pendant> lamp;
    int wakes = 0;

    explicit Rig(const PendantLook& look, bool lit = false, bool tucked = false)
    {
        // Set before the lamp is built, so construction already finds the clock at 50.
        now = 50;
        // The lamp hangs at x 200 under a ceiling at y 12 in a 400 by 300 area; the expected
        // positions in the tests below are worked out from these numbers.
        lamp = std::make_unique<Pendant>(world, look, QSizeF(400, 300), 200, 12, lit, false, tucked,
                                         2.0);
        lamp->soundOn = false;
        lamp->wake = [this] { ++wakes; };
        // Far from the lamp; auto-hide off so the lamp stays down while it settles.
        lamp->setAutoHide(false);
        // Setting the lamp up may already have called wake, so counting starts again here and a
        // test sees only the wakes that follow construction.
        wakes = 0;
    }
    // A Gourdlet's sprite job must end before the process does.
    ~Rig()
    {
        // Many tests call teardown themselves as well, so it runs twice for those lamps and has to
        // tolerate the repeat. It comes before the wait for the sprite pool.
        lamp->teardown();
        WorkPool::sprites().waitForIdle();
    }
    // Steps the lamp through the given time in equal steps, with the pointer far off. The clock
    // moves before each step, so the lamp sees the time at the end of the interval.
    void run(double seconds, double dt = 0.05)
    {
        // The small margin absorbs rounding in the repeated addition. Without it a sum that lands
        // just under the target would add a whole extra step, which matters to tests that stop
        // just short of a limit, such as 0.95 s.
        for (double t = 0; t < seconds - 1e-9; t += dt) {
            now += dt;
            lamp->step(dt, now, Vec2(-500, -500), Vec2());
        }
    }
};

double distance(const Pendant& p, int a, int b)
{
    return (p.particles()[size_t(a)].p - p.particles()[size_t(b)].p).len();
}

} // namespace

TEST(PendantConstruction, CordSegmentsFollowTheCordLength)
{
    struct Case {
        double cordLen;
        int segments;
    };
    // The expected counts agree with one segment per 4.5 points, rounded down, and at least 6. 40
    // / 4.5 is 8.9 and gives 8, 60 / 4.5 is 13.3 and gives 13, while 20 and 12 would give 4 and 2
    // and are raised to 6.
    for (const Case c : {Case{20, 6}, Case{40, 8}, Case{60, 13}, Case{12, 6}}) {
        Rig rig(lookOf(PendantLook::Kind::bulb, c.cordLen));
        EXPECT_EQ(rig.lamp->physics().cordN, c.segments) << c.cordLen;
        EXPECT_NEAR(rig.lamp->physics().cordSeg, c.cordLen / c.segments, 1e-12);
    }
    Rig bulb(lookOf(PendantLook::Kind::bulb));
    // A cord of N segments has N + 1 particles, and the bulb's body adds one more at the end. With
    // 8 segments that is 10 particles, the body at index 9.
    EXPECT_EQ(bulb.lamp->particles().size(), size_t(bulb.lamp->physics().cordN) + 2);
    EXPECT_EQ(bulb.lamp->physics().bodyI, bulb.lamp->physics().cordN + 1);
    Rig handle(lookOf(PendantLook::Kind::handle));
    EXPECT_EQ(handle.lamp->particles().size(), size_t(handle.lamp->physics().cordN) + 1);
    // A handle has no body particle, and -1 marks that, so bodyI must be checked before it is used
    // as an index. The knob is the last particle of the cord itself.
    EXPECT_EQ(handle.lamp->physics().bodyI, -1);
    EXPECT_EQ(handle.lamp->physics().knobI, handle.lamp->physics().cordN);
    const Vec2 knob = handle.lamp->particles().back().p;
    EXPECT_EQ(handle.lamp->debugGrabPoint(), knob + handle.lamp->handleGeo.grab);
}

TEST(PendantConstruction, StoredValuesOutOfRangeAreClamped)
{
    PendantLook huge = lookOf(PendantLook::Kind::handle, 1e9);
    Rig handle(huge);
    // The length is cut to 160 before the segments are counted, so a huge stored value gives 35
    // segments and not a giant particle array.
    EXPECT_EQ(handle.lamp->physics().cordN, int(160 / 4.5));
    EXPECT_DOUBLE_EQ(handle.lamp->look.cordLen, 160);

    // NaN compares false with everything, so a plain range check can let it through. The lamp is
    // expected to fall back to a length of 40 here, not to either end of the range.
    PendantLook odd = lookOf(PendantLook::Kind::bulb, std::nan(""));
    odd.bulbScale = 1e6;
    Rig bulb(odd);
    EXPECT_DOUBLE_EQ(bulb.lamp->look.cordLen, 40);
    EXPECT_DOUBLE_EQ(bulb.lamp->k, 1.6);

    PendantLook big = lookOf(PendantLook::Kind::gourdlet, -5);
    big.gourdlet->size = 1e9;
    Rig gourd(big);
    EXPECT_DOUBLE_EQ(gourd.lamp->look.cordLen, 12);
    EXPECT_DOUBLE_EQ(gourd.lamp->gourdletR, 85);
    gourd.lamp->teardown();
}

TEST(PendantConstruction, EveryLampStartsAboveTheCeilingAndEmberColoursFollowTheKind)
{
    for (bool tucked : {false, true}) {
        Rig rig(lookOf(PendantLook::Kind::bulb), false, tucked);
        // Holds for both values of tucked: a lamp that is to be shown also begins at least 10
        // points over the ceiling and drops in as it is stepped. Only hidden() tells the two apart
        // at this moment.
        for (const Pendant::Pt& pt : rig.lamp->particles())
            EXPECT_LT(pt.p.y, 12 - 10);
        EXPECT_EQ(rig.lamp->hidden(), tucked);
    }
    PendantLook bare = lookOf(PendantLook::Kind::gourdlet);
    // Without its gourdlet data the look has no theme to take a colour from, so a fixed orange is
    // expected. With the data present the colour is the halo of the theme, as checked last.
    bare.gourdlet.reset();
    EXPECT_EQ(bare.emberColor(), RGBA(1, 0.5, 0.1));
    EXPECT_EQ(lookOf(PendantLook::Kind::bulb).emberColor(), RGBA(1, 0.78, 0.45));
    EXPECT_EQ(lookOf(PendantLook::Kind::handle).emberColor(), RGBA(1, 0.85, 0.6));
    PendantLook ghost = lookOf(PendantLook::Kind::gourdlet);
    ghost.gourdlet->theme = GlowTheme::ghost;
    EXPECT_EQ(ghost.emberColor(), GlowTheme(GlowTheme::ghost).halo());
}

TEST(CordPhysics, EachKindDropsToTheCeilingSettlesAndRestsUnderLargeSteps)
{
    for (auto kind :
         {PendantLook::Kind::gourdlet, PendantLook::Kind::bulb, PendantLook::Kind::handle}) {
        Rig rig(lookOf(kind));
        Pendant& p = *rig.lamp;
        // Two steps are too few to settle. This makes sure that the rest found later was reached
        // by moving and was not the starting state.
        rig.run(0.1);
        EXPECT_FALSE(p.tucking().resting());
        rig.run(12);
        EXPECT_TRUE(p.tucking().resting()) << int(kind);
        // Large steps stretch the cord under the body's weight; at the screen's rate the links
        // hold their length.
        p.setGlow(0.5); // clears the rest
        rig.run(3, 1.0 / 60);
        // An assertion that stops the test, because the lengths and positions below mean something
        // only for a lamp that has settled again.
        ASSERT_TRUE(p.tucking().resting()) << int(kind);
        EXPECT_DOUBLE_EQ(p.physics().anchorY, 12);
        // Links keep their rest length; the chain hangs straight below the anchor.
        for (int i = 0; i < p.physics().cordN; ++i)
            EXPECT_NEAR(distance(p, i, i + 1), p.physics().cordSeg, 0.03 * p.physics().cordSeg)
                << int(kind) << i;
        // The body hangs from the last cord particle by a link with its own length, hang, so the
        // loop over the cord segments does not cover it.
        if (p.physics().bodyI >= 0) {
            EXPECT_NEAR(distance(p, p.physics().cordN, p.physics().bodyI), p.physics().hang,
                        0.03 * p.physics().hang);
        }
        for (const Pendant::Pt& pt : p.particles()) {
            EXPECT_NEAR(pt.p.x, 200, 0.05);
            EXPECT_GE(pt.p.y, 12 - 1e-9);
        }
        // The end of the cord should be one cord length below the ceiling, 12 + 40 = 52. The 1.2
        // points of tolerance leave room for the small stretch allowed in each link.
        EXPECT_NEAR(p.particles()[size_t(p.physics().cordN)].p.y, 12 + 40, 1.2);
        EXPECT_TRUE(p.isIdle());
        p.teardown();
    }
}

TEST(CordPhysics, ALitHandleHangsNinePointsLowerAtItsTopSegment)
{
    Rig dark(lookOf(PendantLook::Kind::handle));
    Rig lit(lookOf(PendantLook::Kind::handle), true);
    dark.run(8);
    lit.run(8);
    ASSERT_TRUE(dark.lamp->tucking().resting() && lit.lamp->tucking().resting());
    // The first check finds the extra 9 points between the first two particles. The second finds
    // the same 9 at the end of the cord, so the other links together add almost nothing.
    EXPECT_NEAR(distance(*lit.lamp, 0, 1) - distance(*dark.lamp, 0, 1), 9, 0.05);
    EXPECT_NEAR(lit.lamp->particles().back().p.y - dark.lamp->particles().back().p.y, 9, 0.1);
}

TEST(CordPhysics, AHiddenLampRisesToItsTargetAndStopsSimulating)
{
    Rig rig(lookOf(PendantLook::Kind::bulb));
    rig.run(3);
    rig.lamp->setHidden(true);
    rig.run(3);
    Pendant& p = *rig.lamp;
    // The anchor has to rise by the lamp's whole extent and 10 points more, so that nothing of it
    // hangs below the ceiling.
    const double target = 12 - p.extent() - 10;
    EXPECT_NEAR(p.physics().anchorY, target, 0.05);
    // A copy, since the next step changes the lamp's own particles.
    const std::vector<Pendant::Pt> before = p.particles();
    rig.now += 0.05;
    p.step(0.05, rig.now, Vec2(-500, -500), Vec2());
    // Once settled the particles only ride on the anchor: no swing, no fall.
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_NEAR(p.particles()[i].p.x, before[i].p.x, 1e-9);
    EXPECT_TRUE(p.tucking().resting() || p.physics().twist == 0);
}

TEST(CordPhysics, OfflineLampsNeverRest)
{
    Rig rig(lookOf(PendantLook::Kind::bulb));
    rig.lamp->offline = true;
    // Ten seconds is long enough to prove the point: the same kind of lamp, not offline, is at
    // rest after 8 s in the next test.
    rig.run(10);
    EXPECT_FALSE(rig.lamp->tucking().resting());
    EXPECT_FALSE(rig.lamp->tucking().stillSince());
    EXPECT_EQ(rig.lamp->physics().lastMotion, 1);
}

TEST(CordPhysics, NoRestWithinOneSecondOfSwitchingOn)
{
    Rig rig(lookOf(PendantLook::Kind::bulb));
    rig.run(8);
    ASSERT_TRUE(rig.lamp->tucking().resting());
    rig.lamp->setLit(true, false);
    EXPECT_FALSE(rig.lamp->tucking().resting());
    // Stops at 0.95 s after the switch, still inside the second in which rest is refused. The next
    // run ends at 1.95 s, by which time the lamp must rest and its light must have reached exactly
    // 1.
    rig.run(0.95);
    EXPECT_FALSE(rig.lamp->tucking().resting());
    rig.run(1.0);
    EXPECT_TRUE(rig.lamp->tucking().resting());
    EXPECT_EQ(rig.lamp->light().amount, 1);
}

TEST(Switching, SilentSwitchOnlySetsIgnitionAndWakes)
{
    Rig rig(lookOf(PendantLook::Kind::bulb));
    int sounds = 0;
    int toggles = 0;
    rig.lamp->onSound = [&](Sounds::Effect) { ++sounds; };
    rig.lamp->onToggle = [&](bool) { ++toggles; };
    // A time unlike the 50 set at construction, so the ignition time can only have come from this
    // switch.
    rig.now = 77;
    rig.lamp->setLit(true, false);
    EXPECT_EQ(rig.lamp->light().igniteT, 77);
    EXPECT_EQ(rig.wakes, 1);
    EXPECT_EQ(sounds, 0);
    EXPECT_EQ(toggles, 0);
    rig.lamp->setLit(true, true); // already lit: nothing
    EXPECT_EQ(rig.wakes, 1);
    EXPECT_EQ(sounds, 0);
}

TEST(Switching, UserSwitchesReportTheirSoundEvenWhenSilent)
{
    struct Case {
        PendantLook::Kind kind;
        bool on;
        Sounds::Effect effect;
    };
    for (const Case c : {Case{PendantLook::Kind::gourdlet, false, Sounds::Effect::blow},
                         Case{PendantLook::Kind::gourdlet, true, Sounds::Effect::click},
                         Case{PendantLook::Kind::bulb, false, Sounds::Effect::click},
                         Case{PendantLook::Kind::handle, false, Sounds::Effect::click},
                         Case{PendantLook::Kind::handle, true, Sounds::Effect::click}}) {
        // The lamp starts in the opposite state, because switching to the state it already has
        // does nothing and would report no sound.
        Rig rig(lookOf(c.kind), !c.on);
        std::vector<Sounds::Effect> sounds;
        std::vector<bool> toggles;
        rig.lamp->onSound = [&](Sounds::Effect e) { sounds.push_back(e); };
        rig.lamp->onToggle = [&](bool lit) { toggles.push_back(lit); };
        rig.lamp->setLit(c.on, true);
        ASSERT_EQ(sounds.size(), 1u);
        EXPECT_EQ(sounds[0], c.effect);
        EXPECT_EQ(toggles, std::vector<bool>{c.on});
        // Checked without any step or render in between: the switch itself has to put the pilot
        // picture in place.
        if (c.kind == PendantLook::Kind::handle) {
            EXPECT_FALSE(rig.lamp->layers().pilot->contents.isNull());
        }
        rig.lamp->teardown();
    }
}

TEST(Switching, UserSwitchesPlayOnTheWorldsSoundOutputAtItsTime)
{
    Rig rig(lookOf(PendantLook::Kind::gourdlet), true);
    rig.lamp->soundOn = true;
    rig.world->volume = 0.4f;
    rig.now = 12.5;
    rig.lamp->setLit(false, true);
    rig.now = 13;
    rig.lamp->setLit(true, false); // following the system: silent
    // Of the four switches only the two made by the user with soundOn set are played: the first at
    // 12.5 and this one at 13. The relighting just before is silent, and the last switch comes
    // after soundOn is cleared.
    rig.lamp->setLit(false, true);
    rig.lamp->soundOn = false;
    rig.lamp->setLit(true, true);
    using Played = OfflineSurroundings::Played;
    EXPECT_EQ(rig.world->played, (std::vector<Played>{{Sounds::Effect::blow, 12.5, 0.4f},
                                                      {Sounds::Effect::blow, 13, 0.4f}}));
    rig.lamp->teardown();
}

TEST(Switching, BlowingOutMakesOnePuffOnlyWhileShown)
{
    for (bool tucked : {false, true}) {
        Rig rig(lookOf(PendantLook::Kind::gourdlet), true, tucked);
        int puffs = 0;
        rig.lamp->onSmoke = [&] { ++puffs; };
        rig.lamp->setLit(false, false); // following the system still puffs
        EXPECT_EQ(puffs, tucked ? 0 : 1);
        // Read straight after the switch, before any events are processed, so the timer that ends
        // the puff cannot have fired yet.
        EXPECT_EQ(rig.lamp->layers().smoke->birthRate, tucked ? 0.0f : 1.0f);
        rig.lamp->teardown();
    }
    Rig rig(lookOf(PendantLook::Kind::gourdlet), true);
    rig.lamp->setLit(false, true);
    QElapsedTimer wait;
    wait.start();
    TestSupport::waitUntil([&] { return rig.lamp->layers().smoke->birthRate == 0; }, 2000);
    EXPECT_EQ(rig.lamp->layers().smoke->birthRate, 0.0f);
    // The clock starts only after the puff has begun, so the measured time can come out a little
    // short of the puff's real length. The bound of 300 ms leaves room for that.
    EXPECT_GE(wait.elapsed(), 300);
    rig.lamp->teardown();
}

TEST(Switching, EachPuffOfSmokeEndsOnItsOwnTimer)
{
    // Blown out, lit again and blown out 0.3 s later: the end of the first puff does not cut
    // the second short.
    Rig rig(lookOf(PendantLook::Kind::gourdlet), true);
    Pendant& p = *rig.lamp;
    QElapsedTimer clock;
    // Timers fire only while events are processed, so this keeps the event loop turning until the
    // clock reaches the given time. A plain sleep would hold back the end of the puff.
    auto runUntil = [&](qint64 ms) {
        while (clock.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    clock.start();
    p.setLit(false, false);
    runUntil(300);
    // Both switches happen with no events processed between them, so the first puff's timer is
    // still pending when the second puff starts.
    p.setLit(true, false);
    p.setLit(false, false);
    const qint64 second = clock.elapsed();
    // Past the end of the first puff, due 350 ms after it began.
    runUntil(second + 150);
    const qint64 checked = clock.elapsed() - second;
    // The check needs a moment after the first puff's end, about 50 ms into the second, and before
    // the second's own end at 350 ms. Beyond 340 ms a birth rate of 0 could be perfectly right, so
    // the test is skipped.
    if (checked >= 340)
        GTEST_SKIP() << "the event loop ran too late to tell the two puffs apart";
    EXPECT_EQ(p.layers().smoke->birthRate, 1.0f) << checked << " ms into the second puff";
    // The limit of 2 s keeps the test from hanging if the smoke does not stop.
    while (p.layers().smoke->birthRate > 0 && clock.elapsed() - second < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(p.layers().smoke->birthRate, 0.0f);
    EXPECT_GE(clock.elapsed() - second, 350);
    p.teardown();
}

TEST(Flicker, TrackHas721ValuesAndLoopsSeamlessly)
{
    Rig rig(lookOf(PendantLook::Kind::gourdlet), true);
    const std::vector<double>& v = rig.lamp->light().flicker.values();
    ASSERT_EQ(v.size(), 721u);
    // The values are 1/30 s apart, so 720 steps span 24 s and the last value falls at the moment
    // the loop starts over. It must equal the first or the flame would jump there.
    EXPECT_DOUBLE_EQ(v[720], v[0]);
    for (double x : v) {
        EXPECT_GE(x, 0);
        EXPECT_LE(x, 1.2);
    }
    EXPECT_DOUBLE_EQ(FlickerTrack::flick(3.3, 0), 1);
    // Ties an index to its time, here 5 / 30 s, and shows that a new lamp uses a strength of 0.6.
    // At strength 0 the flicker is a steady 1.
    EXPECT_DOUBLE_EQ(v[5], FlickerTrack::flick(5 / 30.0, 0.6));
    rig.lamp->teardown();
}

TEST(Flicker, StrengthChangesRebuildOnlyTheInstalledAnimations)
{
    Rig rig(lookOf(PendantLook::Kind::gourdlet), true);
    Pendant& p = *rig.lamp;
    p.setFlicker(true, false);
    const KeyframeAnimation* flame = p.layers().hotFlicker->animation("flicker");
    ASSERT_TRUE(flame);
    EXPECT_EQ(flame->values.size(), 721u);
    EXPECT_DOUBLE_EQ(flame->duration, 24);
    EXPECT_TRUE(flame->repeatForever);
    EXPECT_EQ(flame->beginTime, p.layers().flickerEpoch);
    EXPECT_EQ(flame->preferredFps, 30);
    // Kept as a number, because a change of strength may replace the animation and leave the
    // pointer above dangling. The checks below look the animation up again for the same reason.
    const double first = flame->values[100];

    p.setFlicker(0.6); // same value: nothing
    EXPECT_EQ(p.layers().hotFlicker->animation("flicker")->values[100], first);
    p.setFlicker(0.1);
    EXPECT_NE(p.layers().hotFlicker->animation("flicker")->values[100], first);
    EXPECT_TRUE(p.layers().haloWrap->animation("flicker-scale"));
    // Only the flame's flicker was turned on, so the change of strength must not bring an
    // animation to the ember.
    EXPECT_FALSE(p.layers().emberWrap->animation("flicker"));
    p.teardown();
}

TEST(Drawing, EmberAndBulbGlassOpacitiesFollowTheLight)
{
    Rig rig(lookOf(PendantLook::Kind::bulb), true);
    Pendant& p = *rig.lamp;
    rig.run(3);
    p.render(rig.now);
    EXPECT_FLOAT_EQ(p.layers().ember->opacity, 0); // fully down
    // Puts the anchor halfway up by hand instead of simulating a tuck. Half the extent is a
    // fraction of 0.5, so the ember's opacity should be 0.95 * 0.5^1.5, about 0.336.
    p.physics().anchorY = 12 - 0.5 * p.extent();
    p.render(rig.now);
    EXPECT_NEAR(p.layers().ember->opacity, 0.95 * std::pow(0.5, 1.5), 1e-6);

    // Set directly, since no step runs before the render that could move the amount on from one
    // half.
    p.light().amount = 0.5;
    p.render(rig.now);
    EXPECT_NEAR(p.layers().glass->inner->opacity, 0.33, 0.005);
    EXPECT_NEAR(p.layers().glass->filOn->opacity, 0.66, 0.005);
    EXPECT_NEAR(p.layers().glass->filOff->opacity, 0.75, 1e-6);
}

TEST(Drawing, DrawingNeverChangesThePhysics)
{
    Rig rig(lookOf(PendantLook::Kind::handle), true);
    // Stops after 0.4 s, while the lamp is still on its way down, so there is motion that a render
    // could disturb.
    rig.run(0.4);
    Pendant& p = *rig.lamp;
    const std::vector<Pendant::Pt> before = p.particles();
    const double a = p.physics().anchorY, v = p.physics().anchorV, tw = p.physics().twist,
                 lm = p.physics().lastMotion, l = p.light().amount;
    // Drawing 3 s ahead would show up at once if render advanced the simulation to the time it is
    // given. The comparisons below are exact for that reason.
    p.render(rig.now + 3);
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(p.particles()[i].p, before[i].p);
        EXPECT_EQ(p.particles()[i].q, before[i].q);
    }
    EXPECT_EQ(p.physics().anchorY, a);
    EXPECT_EQ(p.physics().anchorV, v);
    EXPECT_EQ(p.physics().twist, tw);
    EXPECT_EQ(p.physics().lastMotion, lm);
    EXPECT_EQ(p.light().amount, l);
}

TEST(Drawing, GourdletIgnitionSputtersBetweenHalfAndFullThenSettles)
{
    Rig rig(lookOf(PendantLook::Kind::gourdlet));
    Pendant& p = *rig.lamp;
    rig.run(1);
    p.setLit(true, false);
    for (double s = 0; s < 0.9; s += 0.01) {
        // No step runs in this loop: the sputter has to follow from the time passed to render,
        // measured from igniteT.
        p.render(p.light().igniteT + s);
        // The lower limit is 0.45, slightly under half, with a margin for float rounding. From 0.9
        // s on the opacity must be exactly 1.
        EXPECT_GE(p.layers().hotIgnite->opacity, 0.45f - 1e-6f);
        EXPECT_LE(p.layers().hotIgnite->opacity, 1.0f);
        // Flame and halo must sputter together, or the glow would come apart from its source.
        EXPECT_EQ(p.layers().hotIgnite->opacity, p.layers().haloIgnite->opacity);
    }
    p.render(p.light().igniteT + 0.9);
    EXPECT_EQ(p.layers().hotIgnite->opacity, 1.0f);
    p.teardown();
}

TEST(Drawing, LitLampsDrawTheirGlowAndUnlitOnesDoNot)
{
    // A bulb's halo is the widest thing it draws: lit, the painted area grows past the glass.
    for (auto kind : {PendantLook::Kind::bulb, PendantLook::Kind::handle}) {
        Rig dark(lookOf(kind));
        Rig lit(lookOf(kind), true);
        dark.run(3);
        lit.run(3);
        const QImage a = LayerRenderer::snapshot(*dark.lamp->root(), QSizeF(400, 300), 2, dark.now);
        const QImage b = LayerRenderer::snapshot(*lit.lamp->root(), QSizeF(400, 300), 2, lit.now);
        EXPECT_EQ(a.size(), QSize(800, 600));
        // Adding up the alpha of every pixel measures how much is painted without depending on the
        // exact picture.
        long sumA = 0, sumB = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                sumA += qAlpha(a.pixel(x, y));
                sumB += qAlpha(b.pixel(x, y));
            }
        EXPECT_GT(sumA, 0);
        // Only the bulb is compared, since its halo is what makes the lit picture clearly larger.
        // For the handle it is enough that the dark one draws something and the strip above the
        // clip line stays empty.
        if (kind == PendantLook::Kind::bulb) {
            EXPECT_GT(sumB, sumA);
        }
        // Nothing above the clip line two points over the ceiling.
        for (int x = 0; x < a.width(); ++x)
            for (int y = 0; y < 2 * (12 - 2); ++y)
                ASSERT_EQ(qAlpha(b.pixel(x, y)), 0);
    }
}

TEST(Drawing, GourdletShowsItsFirstFrameOnceItArrives)
{
    Rig rig(lookOf(PendantLook::Kind::gourdlet), true);
    Pendant& p = *rig.lamp;
    EXPECT_TRUE(p.layers().bodyLayers[0]->contents.isNull());
    // The frame is made on the sprite pool, so the test waits for it, up to a minute. Giving up
    // here also keeps the later lines from reading a frame that is not there.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return p.sprites()->frames[20].has_value(); }, 60000));
    EXPECT_GE(rig.wakes, 1);
    // The arrival wakes the lamp, and the steps that follow are what must put the frame into the
    // body layer.
    rig.run(0.2);
    EXPECT_FALSE(p.layers().bodyLayers[0]->contents.isNull());
    EXPECT_EQ(p.layers().bodyLayers[0]->contents.size(), p.sprites()->frames[20]->unlit.size());
    p.teardown();
}
