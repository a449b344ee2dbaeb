// A voice of a sound effect on the sound server: each play opens a short playback stream with
// the event role, so the desktop's volume for event sounds applies, and a new play on the same
// voice cuts the previous one off. All voices share one connection, made on the first play and
// made again, at most every few seconds, when the server has gone away; without a server every
// play is silent, with one line on stderr.
#pragma once

#include <cstdint>
#include <vector>

struct pa_stream;

class PulseVoice {
public:
    // Mono 16-bit samples at `rate`. Makes no connection: that waits for the first play.
    PulseVoice(const char* name, std::vector<std::int16_t> samples, unsigned rate);
    ~PulseVoice();
    PulseVoice(const PulseVoice&) = delete;
    PulseVoice& operator=(const PulseVoice&) = delete;

    // Plays the samples from the start at a volume in 0...1, without waiting for them.
    void play(float volume);

private:
    void stop();
    static void onState(pa_stream* s, void* self);
    static void onDrained(pa_stream* s, int success, void* self);

    const char* name;
    const std::vector<std::int16_t> samples;
    const unsigned rate;
    std::vector<std::int16_t> scaled; // what the current stream plays
    pa_stream* stream = nullptr;
};
