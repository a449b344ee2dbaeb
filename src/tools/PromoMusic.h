// The teaser's music, synthesised from fixed note tables: a music box tune, plucked bass and
// chords, a soft pad and three bells, with a convolution reverb. The score sits on a beat grid
// stretched to the three lamp clicks of the video, so the clicks fall on beats 0, 8 and 12.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace PromoMusic {

// Maps beats of the score to seconds of scene time, piecewise linearly through the clicks.
struct Beats {
    struct Point {
        double beat;
        double t;
    };
    std::array<Point, 3> points;

    // Exactly three click times map to beats 0, 8 and 12; any other count uses the times the
    // script's clicks nominally have (1.65, 6.8 and 9.35 s).
    explicit Beats(std::span<const double> clicks = {});

    // Beats up to 8 follow the line through the first two points, later beats the line through
    // the last two, also beyond the ends.
    double t(double beat) const;
};

// The beats of the three bells that bring in the end card's rows.
inline constexpr std::array<double, 3> endCard{15.5, 16, 16.5};

// The frequency of a note name such as "A4", "C#4" or "Bb5" (A4 = 440 Hz). A missing or
// unreadable octave counts as octave 0, an unknown letter as C.
double hz(std::string_view name);

struct Stereo {
    std::vector<float> l;
    std::vector<float> r;
};

// The whole piece: Int(duration x rate) samples per channel, peaking at exactly 0.5 (unless
// silent) and faded out over the last 1.2 s. The same arguments always give the same samples.
Stereo render(const Beats& beats, double duration, double rate);

// The first n samples of the linear convolution of x and h, computed by FFT.
std::vector<float> convolve(std::span<const float> x, std::span<const float> h, std::size_t n);

// The reverb's impulse response: 3.2 s of early reflections and a darkening tail, unit energy.
std::vector<float> impulse(double rate, std::uint64_t seed);

} // namespace PromoMusic
