// The lamps' switch sounds: a mechanical click for every switch and a breath of air when a
// Gourdlet is blown out. Both are synthesised once from fixed formulas and played on a few voices
// each, so rapid switching never cuts a sound short; the same samples feed the teaser soundtrack.
#pragma once

#include "dispatch/SerialQueue.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class Sounds {
public:
    enum class Effect { click, blow };

    // One voice of an effect: plays its sound from the start, at a volume in 0...1.
    class Player {
    public:
        virtual ~Player() = default;
        virtual void play(float volume) = 0;
    };
    // Makes a voice from an effect's in-memory WAV data; nullptr when none can be made.
    using PlayerFactory =
        std::function<std::unique_ptr<Player>(Effect, const std::vector<std::uint8_t>& wav)>;

    static constexpr double rate = 44100;
    static constexpr int playersPerEffect = 3;

    // The process-wide instance, playing on the sound server. Made on first use; it reaches the
    // server only when something is first played.
    static Sounds& shared();
    // The voices of the shared instance: each plays the effect on the sound server.
    static std::unique_ptr<Player> serverVoice(Effect effect, const std::vector<std::uint8_t>& wav);

    // An instance whose voices come from makePlayer, made on the first play.
    explicit Sounds(PlayerFactory makePlayer);
    ~Sounds();
    Sounds(const Sounds&) = delete;
    Sounds& operator=(const Sounds&) = delete;

    // Any thread: plays the effect at the volume of the moment, without waiting for it.
    void play(Effect effect);

    // The effect's samples, mono at `rate`: the same every call.
    static std::vector<std::int16_t> pcm(Effect effect);

    // The effect's samples as the WAV file the voices play.
    const std::vector<std::uint8_t>& wav(Effect effect) const;

    float volume() const { return level.load(); }
    void setVolume(float volume) { level.store(volume); }

private:
    static constexpr int effectCount = 2;

    PlayerFactory makePlayer;
    std::atomic<float> level{0.7f};
    std::array<std::vector<std::uint8_t>, effectCount> wavs;
    // Touched only on the queue.
    bool poolsBuilt = false;
    std::array<std::vector<std::unique_ptr<Player>>, effectCount> pools;
    std::array<std::size_t, effectCount> next{};
    SerialQueue queue{"lamp.sounds"};
};
