// The teaser's soundtrack: the lamps' own switch sounds, placed where the scripted scene
// switched them, over the music whose beats are stretched to those switches, turned into
// interleaved 16-bit stereo through a look-ahead limiter with dither.
#pragma once

#include "scene/sound/Sounds.h"
#include "tools/PromoMusic.h"

#include <cstdint>
#include <span>
#include <vector>

namespace PromoVideo {

// A sound the scene heard: which effect, at what scene time, and how loud (0...1 of full
// scale; the lamps sound at 0.7).
struct SoundEvent {
    Sounds::Effect effect;
    double t;
    double volume = 0.7;
};

class Mix {
public:
    explicit Mix(double duration, double rate = Sounds::rate);

    // One lamp sound in the middle of the stereo field; nothing for a negative time.
    void add(Sounds::Effect effect, double t, double volume = 0.7);
    void add(const PromoMusic::Stereo& music);

    // Int(duration x rate) frames, left then right, within -32767...32767. The sum is held
    // under 0.89 of full scale by a 4 ms look-ahead limiter with a 100 ms release.
    std::vector<std::int16_t> stereo() const;

    // The bytes of a WAV file of interleaved stereo samples.
    static std::vector<std::uint8_t> wav(std::span<const std::int16_t> samples, double rate);

    const double rate;
    const double duration;
    // Longer than the output by 4096 samples, which take the tail of a sound started near
    // the end and are never output.
    std::vector<float> left;
    std::vector<float> right;

private:
    std::vector<std::int16_t> click;
    std::vector<std::int16_t> blow;
};

struct Soundtrack {
    std::vector<std::int16_t> samples; // interleaved left, right at Sounds::rate
    std::vector<double> clicks;        // scene times of every click, before 0 too
    PromoMusic::Beats beats;           // the music's beats, stretched to the clicks
};

// The whole mixed track of `duration` seconds from the sounds a scene heard, in the order it
// heard them.
Soundtrack scoreSoundtrack(std::span<const SoundEvent> events, double duration);

} // namespace PromoVideo
