/*
 * Plays a fixed timeline on two lamps. script() fills a list of cues and a list of pointer moves,
 * and step() advances the clock, runs the cues that are due, lets one move place the pointer,
 * passes that pointer to the lamps, then eases the darkness and ages the smoke. The lamps feed
 * back through callbacks: a toggle queues a new cue, and smoke queues an emitter. Sounds gather in
 * the world shared by both lamps until takeSounds() empties it, while shot() reads the current
 * state without advancing it.
 */
#include "tools/PromoScene.h"

#include "art/Math.h"
#include "model/BulbConfig.h"
#include "model/GourdletConfig.h"
#include "scene/OfflineSurroundings.h"
#include "scene/Pendant.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace PromoVideo {

namespace {

constexpr double dt = 1.0 / simHz;
// Cues and moves are due this much before their time, so a sum of steps that lands a hair
// short still counts.
constexpr double early = 1e-9;
// The lamps' windows: the region's width, and its height plus the 12 points above the screen.
constexpr QSizeF viewSize(680, 492);
// The pixel scale of the lamps' images.
constexpr double lampScale = 5;

} // namespace

Vec2 glide(double u, Vec2 start, Vec2 target, double arc)
{
    // At the end the pointer is on the target exactly, however the sums round.
    if (u >= 1)
        return target;
    const Vec2 m = target - start;
    const double len = m.len();
    // The unit normal of the move, which carries the sideways bow. Moves of a point or less get a
    // zero normal, which avoids dividing by zero and a bow in a random direction.
    const Vec2 n = len > 1 ? Vec2(-m.y / len, m.x / len) : Vec2();
    const double e = smootherstep(0, 1, u);
    // The sine is 0 at both ends and 1 halfway, so the bow reaches `arc` at u = 0.5 and doesn't
    // shift either end.
    return start + m * e + n * (std::sin(std::numbers::pi * u) * arc);
}

Vec2 path(double u, Vec2 start, double duration, std::span<const Key> keys)
{
    const int k = int(keys.size());
    if (k == 0)
        return start;
    const double tau = u * duration;
    // i becomes the last key already reached, or stays 0 before the first one. The keys must
    // therefore be in ascending order of time.
    int i = 0;
    for (int j = 0; j < k; ++j) {
        if (keys[size_t(j)].t <= tau)
            i = j;
    }
    const int j = std::min(i + 1, k - 1);
    const double ti = keys[size_t(i)].t;
    const double tj = keys[size_t(j)].t;
    // On the last key i and j are the same, so s is 1 and the spline below reduces to p2, the
    // final offset. Otherwise s is the progress between two keys: in the swing, 0.5 s lies between
    // 0.33 and 0.78, so s = 0.17 / 0.45, about 0.38.
    const double s = ti < tj ? clamp((tau - ti) / (tj - ti), 0.0, 1.0) : 1;
    const Vec2 p0 = keys[size_t(std::max(i - 1, 0))].offset;
    const Vec2 p1 = keys[size_t(i)].offset;
    const Vec2 p2 = keys[size_t(j)].offset;
    const Vec2 p3 = keys[size_t(std::min(j + 1, k - 1))].offset;
    return start + (p1 * 2 + (p2 - p0) * s + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * (s * s) +
                    (p1 * 3 - p0 - p2 * 3 + p3) * (s * s * s)) *
                       0.5;
}

Scene::Scene()
    : world(std::make_shared<OfflineSurroundings>())
{
    // The world's clock and scale are set before the lamps are built on it.
    world->time = t;
    world->scale = lampScale;
    const GourdletConfig defaults;
    const auto make = [&](const PendantLook& look, double anchorX) {
        auto lamp = std::make_unique<Pendant>(world, look, viewSize, anchorX, pad, false, false,
                                              true, lampScale);
        lamp->setAutoHide(false);
        return lamp;
    };
    gourdlet_ = make(PendantLook::of(GourdletConfig()), gourdletX - region.left());
    bulb_ = make(PendantLook::of(BulbConfig()), bulbX - region.left());

    // Both lamps take their flicker and glow from the Gourdlet's defaults, the bulb too. The
    // callbacks keep `this` and the lamp's address, which stay valid because a scene can't be
    // copied.
    for (Pendant* lamp : {gourdlet_.get(), bulb_.get()}) {
        lamp->offline = true;
        lamp->setFlicker(defaults.flicker);
        lamp->setGlow(defaults.glow);
        // The lamps play their switch sounds into the world's sink, which the scene empties.
        lamp->soundOn = true;
        lamp->onSmoke = [this, lamp] { emitters.push_back({lamp, t, 0}); };
    }
    // Lighting the Gourdlet means dark, lighting the bulb light, as with the app's defaults.
    gourdlet_->onToggle = [this](bool lit) {
        cues.push_back({t + 0.3, [this, lit] { lampSwitched(lit); }});
    };
    bulb_->onToggle = [this](bool lit) {
        cues.push_back({t + 0.3, [this, lit] { lampSwitched(!lit); }});
    };
    script();
}

Scene::~Scene() = default;

Vec2 Scene::grab(const Pendant& lamp) const
{
    return screen(lamp.debugGrabPoint());
}

void Scene::press(Pendant& lamp)
{
    dragging = &lamp;
    lamp.mouseDown(local(pointer));
}

// The held lamp is forgotten before mouseUp, so code it calls back finds nothing held, and the
// drag later in the same step is skipped.
void Scene::release()
{
    Pendant* lamp = dragging;
    dragging = nullptr;
    if (lamp)
        lamp->mouseUp(local(pointer));
}

// Times are scene seconds. Moves must be listed in order and not overlap, because step() works on
// the first unfinished one and a later move waits for it. A key path's last key equals the length
// of its move, such as 1.3 for 4.35 to 5.65.
void Scene::script()
{
    Pendant& g = *gourdlet_;
    Pendant& b = *bulb_;
    const auto glideTo = [this](double t0, double t1, double arc, std::function<Vec2()> target) {
        moves.push_back({t0, t1,
                         [target = std::move(target), arc](double u, Vec2 start) {
                             // The target is asked for again in each step, so the pointer homes in
                             // on a lamp that is still swinging.
                             return glide(u, start, target(), arc);
                         },
                         std::nullopt});
    };
    const auto pathOf = [this](double t0, double t1, std::vector<Key> keys) {
        moves.push_back({t0, t1,
                         [keys = std::move(keys), d = t1 - t0](double u, Vec2 start) {
                             return path(u, start, d, keys);
                         },
                         std::nullopt});
    };

    cues.push_back({-2.45, [&g, &b] {
                        g.reveal();
                        b.reveal();
                    }});
    cues.push_back({1.55, [this, &g] { press(g); }});
    cues.push_back({1.65, [this] { release(); }});
    cues.push_back({4.35, [this, &g] { press(g); }});
    cues.push_back({5.65, [this] { release(); }});
    cues.push_back({6.7, [this, &b] { press(b); }});
    cues.push_back({7.15, [this] { release(); }});
    cues.push_back({9.25, [this, &g] { press(g); }});
    cues.push_back({9.35, [this] { release(); }});
    cues.push_back({10.2, [&b] { b.tuckAway(); }});

    glideTo(0.55, 1.4, 16, [this, &g] { return grab(g) + Vec2(9, 6); });
    glideTo(3.95, 4.3, 6, [this, &g] { return grab(g) + Vec2(-3, -4); });
    // The swing.
    pathOf(4.35, 5.65,
           {{0, Vec2(0, 0)},
            {0.33, Vec2(-60, 3)},
            {0.78, Vec2(54, 7)},
            {1.1, Vec2(-20, 2)},
            {1.3, Vec2(8, 0)}});
    glideTo(5.95, 6.6, -12, [this, &b] { return grab(b) + Vec2(2, 3); });
    // The pull: past the switch threshold, so the bulb switches during it.
    pathOf(6.7, 7.15,
           {{0, Vec2(0, 0)}, {0.06, Vec2(0, 3)}, {0.27, Vec2(0, 40)}, {0.45, Vec2(0, 41)}});
    glideTo(8.4, 9.1, 14, [this, &g] { return grab(g) + Vec2(9, 6); });
    glideTo(10.0, 10.9, 0, [] { return Vec2(2130, 470); });
}

// A report of the state the desktop already has ends here. Otherwise the fade starts from the
// present darkness, so a switch during a fade causes no jump. A toggle at 1.65 s starts the fade
// at 1.95 s and sets both lamps at 2.10 s.
void Scene::lampSwitched(bool toDark)
{
    if (toDark == isDark)
        return;
    isDark = toDark;
    fade = {dark, toDark ? 1.0 : 0.0, t};
    cues.push_back({t + 0.15, [this, toDark] {
                        gourdlet_->setLit(toDark, false);
                        bulb_->setLit(!toDark, false);
                    }});
}

void Scene::step()
{
    t += dt;
    world->time = t;

    // Cues added while cues run are seen in the same step.
    for (;;) {
        // The search restarts after each cue because a running cue may add others, which can
        // invalidate iterators into the list.
        const auto due = std::find_if(cues.begin(), cues.end(),
                                      [this](const Cue& c) { return c.t <= t + early; });
        if (due == cues.end())
            break;
        // The function is moved out and its cue erased before the call; otherwise a cue that adds
        // another could reallocate the list and destroy the function while it runs.
        const std::function<void()> run = std::move(due->run);
        cues.erase(due);
        run();
    }

    // Only the first move that is due and not done acts.
    const auto move = std::find_if(moves.begin(), moves.end(),
                                   [this](const Move& m) { return !m.done && m.t0 <= t + early; });
    if (move != moves.end()) {
        // The start is taken when the move first acts, so it continues from wherever the previous
        // move left the pointer.
        if (!move->start)
            move->start = pointer;
        const double u = clamp((t - move->t0) / (move->t1 - move->t0), 0.0, 1.0);
        pointer = move->at(u, *move->start);
        if (u >= 1)
            move->done = true;
    }

    if (dragging)
        dragging->mouseDragged(local(pointer));
    for (Pendant* lamp : {gourdlet_.get(), bulb_.get()})
        lamp->step(dt, t, local(pointer), Vec2());

    // The fade lasts 0.4 s with a smoothstep curve: after 0.1 s q is 0.25 and the darkness has
    // gone about 16% of the way. The initial fade time of -100 makes q 1, which keeps the desktop
    // light until the first switch.
    const double q = clamp((t - fade.t0) / 0.4, 0.0, 1.0);
    dark = lerp(fade.from, fade.to, q * q * (3 - 2 * q));

    smoke();
}

void Scene::smoke()
{
    for (Emitter& e : emitters) {
        // Puffs are born 40 per second, one every three steps, until 14 exist; the last comes
        // 13/40 = 0.325 s after the first. The random draws below keep a fixed order, as changing
        // it would change the smoke.
        while (e.born < 14 && t >= e.t0 + e.born / 40.0) {
            ++e.born;
            const double a = rng.d(-0.175, 0.175);
            const double sp = rng.d(-8, 8);
            const Vec2 origin = e.lamp->smokeOrigin();
            const double lf = rng.d(-0.5, 0.5);
            const double sc = rng.d(-0.1, 0.1);
            const double spin = rng.d(-1, 1);
            // Y grows downward, so -pi/2 points up. Each puff leaves within 0.175 radians of that,
            // at 14 to 30 points per second.
            const double up = a - std::numbers::pi / 2;
            puffs.push_back({screen(origin), Vec2(std::cos(up), std::sin(up)) * (22 + sp), 0,
                             1.6 + lf, 0.35 + sc, 0.4 + spin});
        }
    }
    std::erase_if(emitters, [](const Emitter& e) { return e.born >= 14; });

    for (Puff& p : puffs) {
        // Puffs accelerate upward by 14 points per second squared. Those born in this step are
        // moved and aged too.
        p.v.y -= 14.0 / simHz;
        p.age += dt;
        p.p += p.v / simHz;
    }
    std::erase_if(puffs, [](const Puff& p) { return p.age >= p.life; });
}

bool Scene::ready() const
{
    return gourdlet_->spritesReady() && bulb_->spritesReady();
}

std::vector<SoundEvent> Scene::takeSounds()
{
    std::vector<SoundEvent> heard;
    heard.reserve(world->played.size());
    for (const OfflineSurroundings::Played& p : world->played)
        heard.push_back({p.effect, p.time, double(p.volume)});
    world->played.clear();
    return heard;
}

// The lamps' roots go out as raw pointers without ownership, so a shot must not outlive its scene.
Shot Scene::shot() const
{
    Shot s;
    s.dark = dark;
    s.pointer = pointer;
    s.puffs = puffs;
    s.gourdlet = gourdlet_->root().get();
    s.bulb = bulb_->root().get();
    s.now = t;
    return s;
}

void Scene::teardown()
{
    gourdlet_->teardown();
    bulb_->teardown();
}

// It doesn't wait for ready(), since sounds need no sprites. Emptying the sink after each step
// keeps the events in order.
std::vector<SoundEvent> heardSounds(double seconds)
{
    Scene scene;
    std::vector<SoundEvent> heard;
    while (seconds > scene.t) {
        scene.step();
        for (const SoundEvent& e : scene.takeSounds())
            heard.push_back(e);
    }
    scene.teardown();
    return heard;
}

Soundtrack scoredSoundtrack(double seconds)
{
    return scoreSoundtrack(heardSounds(seconds), seconds);
}

} // namespace PromoVideo
