/*
 * Synthesizes two short effects as 16-bit samples, wraps them as WAV data and plays them through
 * small pools of players. The constructor prepares the data; play() hands a job to queue, and the
 * first job builds the pools by calling makePlayer. serverVoice, the factory behind shared(),
 * turns the WAV bytes back into samples for a ServerVoice. The pool state is touched only inside
 * those jobs.
 */
#include "scene/sound/Sounds.h"

#include "art/Math.h"
#include "art/RNG.h"
#include "platform/pulse/PulseVoice.h"
#include "scene/sound/Wav.h"

#include <cmath>
#include <numbers>

namespace {

constexpr std::size_t wavHeaderBytes = 44;
constexpr std::size_t clickSamples = 7056; // 0.16 s
constexpr std::size_t blowSamples = 19845; // 0.45 s
constexpr std::uint64_t noiseSeed = 9;
constexpr double twoPi = 2.0 * std::numbers::pi;

std::int16_t sample(double x)
{
    // Clamped before the cast, since a double outside the 16-bit range has no defined conversion:
    // 1.3 becomes 30000, 0.5 becomes 15000.
    return static_cast<std::int16_t>(clamp(x, -1.0, 1.0) * 30000.0);
}

std::vector<std::int16_t> click()
{
    struct Ping {
        double start;
        double frequency;
    };
    constexpr Ping pings[] = {{0.07, 6800}, {0.087, 7700}, {0.104, 8600}, {0.121, 9500}};
    RNG rng(noiseSeed);
    std::vector<std::int16_t> out(clickSamples);
    for (std::size_t i = 0; i < clickSamples; ++i) {
        const double t = double(i) / Sounds::rate;
        const double a = rng.unit();
        double x = 0.55 * std::sin(twoPi * 3100 * t) * std::exp(-t / 0.01) +
                   0.9 * (2 * a - 1) * std::exp(-t / 0.0012) +
                   0.3 * std::sin(twoPi * 1450 * t) * std::exp(-t / 0.022);
        const double h = t - 0.045;
        if (h > 0) {
            // From sample 1985 on (0.045 s is 1984.5 samples) each sample draws a second random
            // number, so moving this start also changes the noise that follows.
            const double b = rng.unit();
            x += 0.35 * (2 * b - 1) * std::exp(-h / 0.0015) +
                 0.25 * std::sin(twoPi * 5200 * h) * std::exp(-h / 0.006);
        }
        for (const Ping& ping : pings) {
            const double s = t - ping.start;
            if (s > 0) {
                x += 0.08 * std::sin(twoPi * ping.frequency * s) * std::exp(-s / 0.004);
            }
        }
        out[i] = sample(x);
    }
    return out;
}

// High-passed white noise with a 50 ms fade-in and an exponential decay.
std::vector<std::int16_t> blow()
{
    RNG rng(noiseSeed);
    double hp = 0;
    double hpPrev = 0;
    std::vector<std::int16_t> out(blowSamples);
    for (std::size_t i = 0; i < blowSamples; ++i) {
        const double t = double(i) / Sounds::rate;
        const double w = 2 * rng.unit() - 1;
        // hpPrev holds the previous input, not the previous output, so a constant input fades out:
        // two inputs of 1 give 0.85, then 0.7225.
        hp = (hp + w - hpPrev) * 0.85;
        hpPrev = w;
        out[i] = sample(hp * smoothstep(0, 0.05, t) * std::exp(-t / 0.14) * 0.5);
    }
    return out;
}

class ServerVoice : public Sounds::Player {
public:
    ServerVoice(const char* name, std::vector<std::int16_t> samples)
        : voice(name, std::move(samples), unsigned(Sounds::rate))
    {
    }
    void play(float volume) override { voice.play(volume); }

private:
    PulseVoice voice;
};

} // namespace

Sounds& Sounds::shared()
{
    // Never destroyed: a play may still be under way when the process exits.
    static Sounds* instance = new Sounds(serverVoice);
    return *instance;
}

std::unique_ptr<Sounds::Player> Sounds::serverVoice(Effect effect,
                                                    const std::vector<std::uint8_t>& wav)
{
    if (wav.size() < wavHeaderBytes) {
        return nullptr;
    }
    std::vector<std::int16_t> samples((wav.size() - wavHeaderBytes) / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::uint8_t* p = wav.data() + wavHeaderBytes + 2 * i;
        // Low byte first. Going through 16 unsigned bits restores the sign: bytes ff ff become -1,
        // bytes 34 12 become 4660.
        samples[i] = std::int16_t(std::uint16_t(p[0] | (p[1] << 8)));
    }
    const char* name = effect == Effect::click ? "Glowhook click" : "Glowhook blow";
    return std::make_unique<ServerVoice>(name, std::move(samples));
}

Sounds::Sounds(PlayerFactory makePlayer)
    : makePlayer(std::move(makePlayer))
{
    wavs[int(Effect::click)] = wavFile(click(), 1, rate);
    wavs[int(Effect::blow)] = wavFile(blow(), 1, rate);
}

Sounds::~Sounds()
{
    // Jobs carry a bare this and use the pools, so the queue is shut down before the members go.
    queue.shutdown();
}

void Sounds::play(Effect effect)
{
    // Read on the calling side, so a later volume change leaves this play as it was.
    const float volumeNow = volume();
    queue.async([this, effect, volumeNow] {
        if (!poolsBuilt) {
            // Set before building, so a factory that yields no player is not asked again at each
            // play.
            poolsBuilt = true;
            for (const Effect e : {Effect::click, Effect::blow}) {
                for (int k = 0; k < playersPerEffect; ++k) {
                    if (std::unique_ptr<Player> player = makePlayer(e, wavs[int(e)])) {
                        pools[int(e)].push_back(std::move(player));
                    }
                }
            }
        }
        auto& pool = pools[int(effect)];
        if (pool.empty()) {
            return;
        }
        // Takes the players in turn: a pool of 3 goes 0, 1, 2, 0, so one is used again only after
        // the others have had their turn.
        const std::size_t k = next[int(effect)] % pool.size();
        next[int(effect)] = k + 1;
        pool[k]->play(volumeNow);
    });
}

std::vector<std::int16_t> Sounds::pcm(Effect effect)
{
    return effect == Effect::click ? click() : blow();
}

const std::vector<std::uint8_t>& Sounds::wav(Effect effect) const
{
    return wavs[int(effect)];
}
