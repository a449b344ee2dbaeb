// A voice of a sound effect on the sound server: each play opens a short playback stream with
// the event role, so the desktop's volume for event sounds applies, and a new play on the same
// voice cuts the previous one off.
#pragma once

#include "scene/sound/Sounds.h"

#include <pulse/stream.h>

class PulsePlayer : public Sounds::Player {
public:
    // The factory of the shared `Sounds`. Makes no connection: that waits for the first play.
    static std::unique_ptr<Sounds::Player> make(Sounds::Effect effect,
                                                const std::vector<std::uint8_t>& wav);

    PulsePlayer(const char* name, std::vector<std::int16_t> samples);
    ~PulsePlayer() override;

    void play(float volume) override;

private:
    void stop();
    static void onState(pa_stream* s, void* self);
    static void onDrained(pa_stream* s, int success, void* self);

    const char* name;
    const std::vector<std::int16_t> samples;
    std::vector<std::int16_t> scaled; // what the current stream plays
    pa_stream* stream = nullptr;
};
