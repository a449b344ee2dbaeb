/*
 * Checks the synthesised click and blow, the WAV bytes wrapped around them, and how plays are
 * shared out among voices. No sound device is involved: loggingVoices gives Sounds a factory whose
 * players write each play into a PlayLog. Plays run on a queue of the Sounds instance, so a test
 * waits with waitFor, or lets the instance go, before it reads the entries. The factory and its
 * players hold references to the log, which therefore has to be declared before the instance and
 * outlive it.
 */
#include "scene/sound/Sounds.h"
#include "art/RNG.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

using Effect = Sounds::Effect;

namespace {

// Condenses the samples into one number, so that a test can pin thousands of them with a single
// constant.
std::uint64_t fnv1a(const std::vector<std::int16_t>& samples)
{
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (const std::int16_t s : samples) {
        // The low byte goes first whatever the machine's byte order, so the hash is the same
        // everywhere. A sample of -2 is 0xfffe and feeds in 0xfe, then 0xff.
        for (const int shift : {0, 8}) {
            h ^= std::uint8_t(std::uint16_t(s) >> shift);
            h *= 0x100000001b3ULL;
        }
    }
    return h;
}

// WAV numbers are little-endian. Nothing here checks the range, so callers assert the size of the
// data first.
std::uint32_t read32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    // The top byte is widened before its shift because 24 places would carry it into the sign bit
    // of an int.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}

std::uint16_t read16(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return std::uint16_t(b[at] | b[at + 1] << 8);
}

std::string tag(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t n = 4)
{
    return std::string(b.begin() + long(at), b.begin() + long(at + n));
}

// Voices that only write down which of them played, and how loud.
struct PlayLog {
    struct Entry {
        Effect effect;
        int voice;
        float volume;
    };
    std::mutex lock;
    std::condition_variable changed;
    std::vector<Entry> entries;
    int made = 0;

    // Returns true as soon as at least `count` plays are logged and false after 10 seconds. Tests
    // then read the entries without the lock, which holds up because they wait for every play they
    // have asked for.
    bool waitFor(std::size_t count)
    {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(10),
                                [&] { return entries.size() >= count; });
    }
};

class LoggingPlayer : public Sounds::Player {
public:
    LoggingPlayer(PlayLog& log, Effect effect, int voice)
        : log(log)
        , effect(effect)
        , voice(voice)
    {
    }
    void play(float volume) override
    {
        // The play arrives on the queue's thread while the test may be waiting in waitFor, so the
        // entry is added under the lock.
        std::lock_guard guard(log.lock);
        log.entries.push_back({effect, voice, volume});
        log.changed.notify_all();
    }

private:
    PlayLog& log;
    Effect effect;
    int voice;
};

// Makes voices for the effects, skipping the voice numbers in `fail` (counted per effect).
Sounds::PlayerFactory loggingVoices(PlayLog& log, std::vector<int> fail = {})
{
    // The counters sit behind a shared pointer, so copies of the factory go on with the same
    // numbering. They are indexed by the effect's value, which must be 0 or 1.
    return [&log, fail, counts = std::make_shared<std::array<int, 2>>()](
               Effect effect, const std::vector<std::uint8_t>&) -> std::unique_ptr<Sounds::Player> {
        // The number is taken before the check for failure, so a voice that fails uses up its
        // number too, and `made` counts attempts rather than voices.
        const int voice = (*counts)[int(effect)]++;
        {
            std::lock_guard guard(log.lock);
            ++log.made;
        }
        if (std::find(fail.begin(), fail.end(), voice) != fail.end()) {
            return nullptr;
        }
        return std::make_unique<LoggingPlayer>(log, effect, voice);
    };
}

} // namespace

TEST(Sounds, SynthesisHasFixedLengthsAndRepeatsExactly)
{
    const auto click = Sounds::pcm(Effect::click);
    const auto blow = Sounds::pcm(Effect::blow);
    // At 44100 samples a second these are 0.16 s and 0.45 s.
    EXPECT_EQ(click.size(), 7056u);
    EXPECT_EQ(blow.size(), 19845u);
    EXPECT_EQ(Sounds::pcm(Effect::click), click);
    EXPECT_EQ(Sounds::pcm(Effect::blow), blow);
    for (const auto* samples : {&click, &blow}) {
        for (const std::int16_t s : *samples) {
            ASSERT_GE(s, -30000);
            ASSERT_LE(s, 30000);
        }
    }
    // The samples must not drift between builds: these pin the formulas and the draw order
    // (the values were checked against a separate implementation of the formulas).
    EXPECT_EQ(fnv1a(click), 0x16940a0e384a2114u) << std::hex << fnv1a(click);
    // On a mismatch the message shows the new hash in hex, ready to compare with the constant.
    EXPECT_EQ(fnv1a(blow), 0x1bf57bcf091f9deeu) << std::hex << fnv1a(blow);
}

TEST(Sounds, ClickStartsOnItsNoiseDrawAndBlowFadesInFromSilence)
{
    // At t = 0 every sine is 0 and every decay is 1: the click is the first noise draw alone.
    RNG rng(9);
    // This must use the same seed as the click and take its first draw, or the comparison means
    // nothing.
    const double a = rng.unit();
    // The draw from 0 to 1 is stretched to -1 to 1 and scaled, and the cast cuts towards zero: a
    // draw of 0.75 would give 0.9 * 0.5 * 30000 = 13500.
    EXPECT_EQ(Sounds::pcm(Effect::click)[0], std::int16_t(0.9 * (2 * a - 1) * 30000));
    const auto blow = Sounds::pcm(Effect::blow);
    EXPECT_EQ(blow[0], 0);
    EXPECT_NE(blow[2205], 0); // 50 ms in, the fade-in is complete
}

TEST(Sounds, WavHeadersDescribeMonoSixteenBitAt44100)
{
    PlayLog log;
    Sounds sounds(loggingVoices(log));
    const std::pair<Effect, std::uint32_t> effects[] = {{Effect::click, 7056},
                                                        {Effect::blow, 19845}};
    for (const auto& [effect, samples] : effects) {
        const auto& wav = sounds.wav(effect);
        // A header of 44 bytes and two bytes per sample: 14156 for the click. It is an assertion
        // because the reads below rely on this size.
        ASSERT_EQ(wav.size(), 44 + 2 * samples);
        EXPECT_EQ(tag(wav, 0), "RIFF");
        // The RIFF size leaves out its own tag and itself, 8 bytes, hence 36 instead of 44.
        EXPECT_EQ(read32(wav, 4), 36 + 2 * samples);
        EXPECT_EQ(tag(wav, 8, 8), "WAVEfmt ");
        EXPECT_EQ(read32(wav, 16), 16u);
        EXPECT_EQ(read16(wav, 20), 1); // PCM
        EXPECT_EQ(read16(wav, 22), 1); // mono
        EXPECT_EQ(read32(wav, 24), 44100u);
        // Bytes per second: 44100 samples of 2 bytes. The 2 below is the size of one sample frame.
        EXPECT_EQ(read32(wav, 28), 88200u);
        EXPECT_EQ(read16(wav, 32), 2);
        EXPECT_EQ(read16(wav, 34), 16);
        EXPECT_EQ(tag(wav, 36), "data");
        EXPECT_EQ(read32(wav, 40), 2 * samples);
        const auto pcm = Sounds::pcm(effect);
        for (std::size_t i = 0; i < pcm.size(); ++i) {
            ASSERT_EQ(std::int16_t(read16(wav, 44 + 2 * i)), pcm[i]) << i;
        }
    }
}

TEST(Sounds, QuickPlaysTakeTheVoicesInTurn)
{
    PlayLog log;
    Sounds sounds(loggingVoices(log));
    EXPECT_EQ(log.made, 0) << "voices are made on the first play, not before";
    // One play more than the click has voices, so the last one must come round to voice 0.
    for (int n = 0; n < 4; ++n) {
        sounds.play(Effect::click);
    }
    sounds.play(Effect::blow);
    ASSERT_TRUE(log.waitFor(5));
    std::vector<std::pair<Effect, int>> played;
    for (const auto& e : log.entries) {
        played.emplace_back(e.effect, e.voice);
    }
    const std::vector<std::pair<Effect, int>> expected = {
        {Effect::click, 0}, {Effect::click, 1}, {Effect::click, 2},
        {Effect::click, 0}, {Effect::blow, 0},
    };
    EXPECT_EQ(played, expected);
    // Three voices for each of the two effects; the fourth click made no new one.
    EXPECT_EQ(log.made, 6);
}

TEST(Sounds, PlayUsesTheVolumeOfTheMomentItIsCalled)
{
    PlayLog log;
    Sounds sounds(loggingVoices(log));
    EXPECT_FLOAT_EQ(sounds.volume(), 0.7f);
    sounds.setVolume(0.25f);
    sounds.play(Effect::click);
    // The first play may still be waiting in the queue at this point, so its volume has to be
    // taken when play is called, not when the sound starts.
    sounds.setVolume(0.9f);
    sounds.play(Effect::click);
    ASSERT_TRUE(log.waitFor(2));
    EXPECT_FLOAT_EQ(log.entries[0].volume, 0.25f);
    EXPECT_FLOAT_EQ(log.entries[1].volume, 0.9f);
}

TEST(Sounds, VoicesThatCannotBeMadeAreLeftOut)
{
    PlayLog log;
    {
        // Voice 1 of each effect fails: the pools have two voices and alternate between them.
        Sounds sounds(loggingVoices(log, {1}));
        for (int n = 0; n < 3; ++n) {
            sounds.play(Effect::blow);
        }
        ASSERT_TRUE(log.waitFor(3));
        // The failed voice leaves no silent turn behind: the order is 0, 2 and 0 again.
        EXPECT_EQ(log.entries[0].voice, 0);
        EXPECT_EQ(log.entries[1].voice, 2);
        EXPECT_EQ(log.entries[2].voice, 0);
    }
    // Declared outside the block because it is read after the instance has gone.
    PlayLog silent;
    {
        Sounds sounds(loggingVoices(silent, {0, 1, 2}));
        sounds.play(Effect::click);
        sounds.play(Effect::blow);
    } // the queue has run both plays when the instance is gone
    // All three attempts were made for each effect although none gave a voice, and playing on an
    // empty pool does nothing.
    EXPECT_EQ(silent.made, 6);
    EXPECT_TRUE(silent.entries.empty());
}
