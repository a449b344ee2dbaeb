// The little world the teaser films: the app's two real hanging lamps (the Gourdlet and the
// glass bulb) run offline on a clock of their own, a pointer that a fixed script moves, presses
// and releases, the desktop's darkness following the lamps' switching, and the smoke puffs of a
// blown-out Gourdlet. It advances in fixed steps of 1/120 s and is fully deterministic, so the
// pictures and the soundtrack, each from a scene of its own, tell the same story at the same
// times. Coordinates are points of the virtual screen unless said otherwise.
#pragma once

#include "art/RNG.h"
#include "art/Vec2.h"
#include "tools/PromoFrame.h"
#include "tools/PromoMix.h"
#include "tools/PromoVideo.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class OfflineSurroundings;
class Pendant;

namespace PromoVideo {

class Scene {
public:
    // The two lamps are built tucked away under the top bar and the script is laid out; the
    // first step is at t = -2.5 + 1/120.
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The lamps' windows cover the region and 12 points above the screen.
    static Vec2 screen(Vec2 local) { return Vec2(local.x + region.left(), local.y - pad); }
    static Vec2 local(Vec2 screen) { return Vec2(screen.x - region.left(), screen.y + pad); }

    // One step of 1/120 s: cues, pointer moves, the held lamp, both lamps, the desktop's
    // darkness, smoke.
    void step();
    // Both lamps have all their sprite frames (sounds don't need them).
    bool ready() const;
    // The switch sounds heard since the last call, in order, with their scene times.
    std::vector<SoundEvent> takeSounds();
    // What a frame at this moment shows.
    Shot shot() const;
    // Cancels the Gourdlet's sprite rendering.
    void teardown();

    double t = -preroll;
    Vec2 pointer{2110, 300};
    double dark = 0; // 0 light ... 1 dark, eased
    std::vector<Puff> puffs;

    const Pendant& gourdlet() const { return *gourdlet_; }
    const Pendant& bulb() const { return *bulb_; }

private:
    struct Cue {
        double t;
        std::function<void()> run;
    };
    struct Move {
        double t0;
        double t1;
        std::function<Vec2(double u, Vec2 start)> at;
        std::optional<Vec2> start;
        bool done = false;
    };
    struct Fade {
        double from = 0;
        double to = 0;
        double t0 = -100;
    };
    struct Emitter {
        Pendant* lamp;
        double t0;
        int born = 0;
    };

    void script();
    void press(Pendant& lamp);
    void release();
    // The desktop follows a switch the person made; the other lamp follows it silently.
    void lampSwitched(bool toDark);
    void smoke();
    Vec2 grab(const Pendant& lamp) const;

    // The lamps' own world: the scene's clock, no panels, a sink for their sounds.
    std::shared_ptr<OfflineSurroundings> world;
    std::unique_ptr<Pendant> gourdlet_;
    std::unique_ptr<Pendant> bulb_;
    bool isDark = false;
    Fade fade;
    std::vector<Cue> cues;
    std::vector<Move> moves;
    Pendant* dragging = nullptr;
    std::vector<Emitter> emitters;
    RNG rng{31};
};

// The glide of the pointer from where a move began to a target, bowed sideways by up to `arc`
// points, settling without overshoot; u is the move's progress 0...1.
Vec2 glide(double u, Vec2 start, Vec2 target, double arc);

// The path through keys (seconds into the move, offset from the start) of a move lasting
// `duration`: a uniform Catmull-Rom spline.
struct Key {
    double t;
    Vec2 offset;
};
Vec2 path(double u, Vec2 start, double duration, std::span<const Key> keys);

// The switch sounds a scene of its own hears while t < seconds (its lamps are torn down after).
std::vector<SoundEvent> heardSounds(double seconds);

// The soundtrack of the teaser: the sounds of a scene that runs only to be heard, over the
// music scored on its clicks. The pictures' scene makes its clicks at the same times, because
// both scenes are deterministic.
Soundtrack scoredSoundtrack(double seconds = duration());

} // namespace PromoVideo
