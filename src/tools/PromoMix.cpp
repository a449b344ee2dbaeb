/*
 * Sums the lamp sounds and the music into two float buffers, then turns the sum into 16-bit
 * samples. scoreSoundtrack runs the whole path: it adds the scene's sounds and gathers the click
 * times, stretches the beats to them, renders the music at the mix's own rate and calls stereo()
 * last, since that reads whatever the buffers hold. Adding never clips; peaks are handled only in
 * stereo().
 */
#include "tools/PromoMix.h"

#include "art/RNG.h"
#include "scene/sound/Wav.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace PromoVideo {

namespace {

std::size_t framesFor(double duration, double rate)
{
    const double n = duration * rate;
    return n >= 1 ? std::size_t(n) : 0;
}

constexpr std::size_t tail = 4096;

} // namespace

Mix::Mix(double duration, double rate)
    : rate(rate)
    , duration(duration)
    , left(framesFor(duration, rate) + tail)
    , right(framesFor(duration, rate) + tail)
    , click(Sounds::pcm(Sounds::Effect::click))
    , blow(Sounds::pcm(Sounds::Effect::blow))
{
}

void Mix::add(Sounds::Effect effect, double t, double volume)
{
    const std::vector<std::int16_t>& pcm = effect == Sounds::Effect::click ? click : blow;
    // The negated test also turns away NaN. The upper bound below is checked before the cast,
    // because converting an out-of-range double to an integer is undefined.
    if (!(t >= 0) || pcm.empty())
        return;
    const double first = t * rate;
    if (!(first < double(left.size())))
        return;
    const auto i0 = std::size_t(first);
    const auto gain = float(volume);
    for (std::size_t k = 0; k < pcm.size() && i0 + k < left.size(); ++k) {
        const float v = float(pcm[k]) * 0x1p-15f * gain;
        left[i0 + k] += v;
        right[i0 + k] += v;
    }
}

void Mix::add(const PromoMusic::Stereo& music)
{
    const std::size_t n = std::min({music.l.size(), music.r.size(), left.size()});
    for (std::size_t i = 0; i < n; ++i) {
        left[i] += music.l[i];
        right[i] += music.r[i];
    }
}

std::vector<std::int16_t> Mix::stereo() const
{
    const std::size_t n = framesFor(duration, rate);
    std::vector<std::int16_t> out(2 * n);
    if (n == 0)
        return out;
    const auto la = std::max<std::size_t>(1, std::size_t(rate * 0.004));
    const auto c = float(std::exp(-1 / (0.1 * rate)));
    constexpr float ceiling = 0.89f;

    const auto gainFor = [&](std::size_t i) {
        const float peak = std::max(std::abs(left[i]), std::abs(right[i]));
        return peak > ceiling ? ceiling / peak : 1.0f;
    };

    // Look-ahead: each sample takes the smallest gain of the la samples from it on, so a
    // reduction starts la - 1 samples before the peak that needs it.
    std::vector<float> g(n);
    for (std::size_t i = 0; i < n; ++i)
        g[i] = gainFor(i);
    std::vector<float> h(n);
    // Holds indices with rising gains, so the front is the smallest in the window. An index enters
    // and leaves at most once, which keeps the pass linear in n.
    std::deque<std::size_t> window;
    std::size_t next = 0;
    for (std::size_t j = 0; j < n; ++j) {
        const std::size_t end = std::min(j + la - 1, n - 1);
        for (; next <= end; ++next) {
            while (!window.empty() && g[window.back()] >= g[next])
                window.pop_back();
            window.push_back(next);
        }
        while (window.front() < j)
            window.pop_front();
        h[j] = g[window.front()];
    }

    RNG rng(5);
    float sum = float(la); // samples before the start count as gain 1
    float e = 1;
    const auto convert = [&](float x) {
        const double u1 = rng.unit();
        const double u2 = rng.unit();
        const float v = std::round((x * e + float(u1 - u2) * 0x1p-15f) * 32767.0f);
        return std::int16_t(std::clamp(v, -32767.0f, 32767.0f));
    };
    for (std::size_t i = 0; i < n; ++i) {
        // From i = la - 1 on, every h in this average has looked as far as sample i, so the
        // average can't exceed g[i]. A peak of 1.78 needs gain 0.5: h holds 0.5 for la samples and
        // the average arrives there right at the peak.
        sum += h[i] - (i >= la ? h[i - la] : 1.0f);
        const float v = sum / float(la);
        // The gain drops with v at once but climbs back slowly, so e never rises above v.
        e = v < e ? v : c * e + (1 - c) * v;
        out[2 * i] = convert(left[i]);
        out[2 * i + 1] = convert(right[i]);
    }
    return out;
}

std::vector<std::uint8_t> Mix::wav(std::span<const std::int16_t> samples, double rate)
{
    return wavFile(samples, 2, rate);
}

Soundtrack scoreSoundtrack(std::span<const SoundEvent> events, double duration)
{
    Mix mix(duration);
    Soundtrack track;
    for (const SoundEvent& event : events) {
        mix.add(event.effect, event.t, event.volume);
        // A click before time 0 is not heard in the mix but still counts here, because Beats needs
        // all three.
        if (event.effect == Sounds::Effect::click)
            track.clicks.push_back(event.t);
    }
    track.beats = PromoMusic::Beats(track.clicks);
    mix.add(PromoMusic::render(track.beats, duration, mix.rate));
    track.samples = mix.stereo();
    return track;
}

} // namespace PromoVideo
