#include "tools/PromoScene.h"

#include "scene/Pendant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace PromoVideo;

namespace {

// What the run's scene goes through: the preroll up to the first frame, then two steps per
// frame of a 15 s video.
struct Filmed {
    std::vector<SoundEvent> sounds;
    // The desktop's darkness, the lamps' light and the puffs at the start of every frame.
    std::vector<double> dark;
    std::vector<bool> gourdletLit;
    std::vector<bool> bulbLit;
    std::vector<bool> bulbHidden;
    std::vector<std::size_t> puffs;
    std::size_t emitted = 0; // particles of the lamps' own smoke emitters
};

Filmed film(Scene& scene)
{
    Filmed f;
    const auto hear = [&] {
        for (const SoundEvent& e : scene.takeSounds())
            f.sounds.push_back(e);
    };
    while (scene.t < -1e-9) {
        scene.step();
        hear();
    }
    for (int n = 0; n < 900; ++n) {
        f.dark.push_back(scene.dark);
        f.gourdletLit.push_back(scene.gourdlet().lit());
        f.bulbLit.push_back(scene.bulb().lit());
        f.bulbHidden.push_back(scene.bulb().hidden());
        f.puffs.push_back(scene.puffs.size());
        f.emitted += scene.gourdlet().layers().smoke->liveParticles();
        scene.step();
        hear();
        scene.step();
        hear();
    }
    scene.teardown();
    return f;
}

// The frame of video time t.
std::size_t frame(double t)
{
    return std::size_t(std::lround(t * 60));
}

} // namespace

// The pictures' scene and the soundtrack's own scene click at the same times, and those are
// the script's: the Gourdlet's two releases and the bulb's pull passing the switch threshold.
TEST(PromoScene, BothScenesClickWhereTheScriptSwitches)
{
    Scene pictures;
    const Filmed filmed = film(pictures);
    const std::vector<SoundEvent> heard = heardSounds(15);

    ASSERT_EQ(filmed.sounds.size(), 3u);
    ASSERT_EQ(heard.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(filmed.sounds[i].effect, Sounds::Effect::click) << i;
        EXPECT_EQ(heard[i].effect, Sounds::Effect::click) << i;
        EXPECT_EQ(filmed.sounds[i].t, heard[i].t) << i;
        EXPECT_EQ(heard[i].volume, double(0.7f));
    }
    EXPECT_NEAR(heard[0].t, 1.65, 1e-6);
    EXPECT_GT(heard[1].t, 6.7);
    EXPECT_LT(heard[1].t, 7.15);
    EXPECT_NEAR(heard[2].t, 9.35, 1e-6);

    const Soundtrack track = scoredSoundtrack(15);
    ASSERT_EQ(track.clicks.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(track.clicks[i], heard[i].t);
    EXPECT_EQ(track.samples.size(), 2u * 661500);
}

// The story the frames tell: the desktop darkens 0.3 s after the first click, lightens after
// the bulb is let go and darkens again after the third click; the lamps follow 0.15 s later;
// one burst of 14 puffs rises from the blown-out Gourdlet; the bulb tucks away at the end.
TEST(PromoScene, TheDesktopAndTheLampsFollowTheSwitches)
{
    Scene scene;
    const Filmed f = film(scene);

    for (double t : {0.0, 1.0, 1.9})
        EXPECT_EQ(f.dark[frame(t)], 0) << t;
    EXPECT_GT(f.dark[frame(2.15)], 0.1);
    EXPECT_LT(f.dark[frame(2.15)], 0.9);
    for (double t : {2.4, 5.0, 7.4})
        EXPECT_EQ(f.dark[frame(t)], 1) << t;
    EXPECT_GT(f.dark[frame(7.65)], 0.1);
    EXPECT_LT(f.dark[frame(7.65)], 0.9);
    for (double t : {7.9, 9.0, 9.6})
        EXPECT_EQ(f.dark[frame(t)], 0) << t;
    for (double t : {10.1, 12.0, 14.9})
        EXPECT_EQ(f.dark[frame(t)], 1) << t;

    EXPECT_FALSE(f.gourdletLit[frame(1.6)]);
    EXPECT_TRUE(f.gourdletLit[frame(1.7)]);
    EXPECT_FALSE(f.bulbLit[frame(6.7)]);
    EXPECT_TRUE(f.bulbLit[frame(7.15)]); // switched during the pull
    EXPECT_TRUE(f.gourdletLit[frame(7.55)]);
    EXPECT_FALSE(f.gourdletLit[frame(7.65)]); // followed the light desktop
    EXPECT_TRUE(f.bulbLit[frame(9.7)]);
    EXPECT_FALSE(f.bulbLit[frame(9.85)]);
    EXPECT_TRUE(f.gourdletLit[frame(9.4)]);
    EXPECT_FALSE(f.bulbHidden[frame(10.15)]);
    EXPECT_TRUE(f.bulbHidden[frame(10.25)]);

    EXPECT_EQ(f.puffs[frame(7.55)], 0u);
    EXPECT_EQ(f.puffs[frame(8)], 14u);
    EXPECT_EQ(f.puffs[frame(11)], 0u);
    EXPECT_EQ(*std::max_element(f.puffs.begin(), f.puffs.end()), 14u);
    // The scene draws the smoke itself; the lamp's own emitter stays empty.
    EXPECT_EQ(f.emitted, 0u);
}

// Nothing but the script and the fixed step decides what a scene does.
TEST(PromoScene, TwoScenesTellTheSameStory)
{
    Scene a;
    Scene b;
    for (int i = 0; i < 1260; ++i) { // to t = 8, while the smoke rises
        a.step();
        b.step();
    }
    EXPECT_EQ(a.t, b.t);
    EXPECT_EQ(a.pointer, b.pointer);
    EXPECT_EQ(a.dark, b.dark);
    ASSERT_EQ(a.puffs.size(), b.puffs.size());
    ASSERT_FALSE(a.puffs.empty());
    for (std::size_t i = 0; i < a.puffs.size(); ++i) {
        EXPECT_EQ(a.puffs[i].p, b.puffs[i].p);
        EXPECT_EQ(a.puffs[i].life, b.puffs[i].life);
    }
    EXPECT_EQ(a.gourdlet().debugState(), b.gourdlet().debugState());
    EXPECT_EQ(a.bulb().debugState(), b.bulb().debugState());
    const std::vector<SoundEvent> sa = a.takeSounds();
    const std::vector<SoundEvent> sb = b.takeSounds();
    ASSERT_EQ(sa.size(), sb.size());
    for (std::size_t i = 0; i < sa.size(); ++i)
        EXPECT_EQ(sa[i].t, sb[i].t);
    a.teardown();
    b.teardown();
}

TEST(PromoScene, PointerMoves)
{
    const Vec2 start(10, 20);
    const Vec2 target(110, 20);
    // A glide leaves bowed sideways and settles exactly on its target.
    EXPECT_EQ(glide(0, start, target, 16), start);
    EXPECT_EQ(glide(1, start, target, 16), target);
    const Vec2 half = glide(0.5, start, target, 16);
    EXPECT_NEAR(half.x, 60, 1e-9);
    EXPECT_NEAR(half.y, 36, 1e-9); // bowed 16 points to the side
    EXPECT_EQ(glide(0.5, start, start + Vec2(0.5, 0), 16), start + Vec2(0.25, 0));

    // A path runs through its keys and stays at the last one.
    const Key keys[] = {{0, Vec2(0, 0)}, {0.33, Vec2(-60, 3)}, {0.78, Vec2(54, 7)}};
    const double d = 1.3;
    for (const Key& k : keys) {
        const Vec2 p = path(k.t / d, start, d, keys);
        EXPECT_NEAR(p.x, start.x + k.offset.x, 1e-9) << k.t;
        EXPECT_NEAR(p.y, start.y + k.offset.y, 1e-9) << k.t;
    }
    EXPECT_EQ(path(1, start, d, keys), start + Vec2(54, 7));
}
