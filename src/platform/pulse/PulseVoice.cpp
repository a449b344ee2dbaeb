#include "platform/pulse/PulseVoice.h"

#include "platform/pulse/PulseConnection.h"

#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace {

constexpr pa_usec_t connectBudget = 1 * PA_USEC_PER_SEC;
constexpr auto retryPause = std::chrono::seconds(5);

// The one connection all voices share, driven by libpulse's own thread. Made on the first play
// and made again, at most every few seconds, when the server has gone away.
class Output {
public:
    // Runs fn with the loop locked and a ready context, or with nullptr when no server answers.
    void withContext(const std::function<void(pa_context*)>& fn);
    // Runs fn with the loop locked, without connecting.
    void locked(const std::function<void()>& fn);

private:
    bool start();
    bool connect();
    void drop();

    std::once_flag started;
    pa_threaded_mainloop* loop = nullptr;
    bool running = false;
    // The fields below are guarded by the loop's lock. While one caller waits for a connection
    // the lock is free, and other callers must leave that connection alone.
    bool connecting = false;
    std::unique_ptr<PulseConnection> connection;
    std::chrono::steady_clock::time_point lastTry{};
    bool tried = false;
    bool logged = false;
};

Output& output()
{
    // Never destroyed: its thread may be mid-callback when the process exits.
    static Output* o = new Output;
    return *o;
}

void Output::withContext(const std::function<void(pa_context*)>& fn)
{
    if (!start()) {
        fn(nullptr);
        return;
    }
    pa_threaded_mainloop_lock(loop);
    if (!connecting) {
        if (connection && !connection->ready()) {
            drop();
        }
        const auto now = std::chrono::steady_clock::now();
        if (!connection && (!tried || now - lastTry >= retryPause)) {
            tried = true;
            lastTry = now;
            connecting = true;
            connect();
            connecting = false;
        }
    }
    const bool ready = !connecting && connection && connection->ready();
    fn(ready ? connection->context() : nullptr);
    pa_threaded_mainloop_unlock(loop);
}

void Output::locked(const std::function<void()>& fn)
{
    if (!start()) {
        fn();
        return;
    }
    pa_threaded_mainloop_lock(loop);
    fn();
    pa_threaded_mainloop_unlock(loop);
}

bool Output::start()
{
    std::call_once(started, [this] {
        loop = pa_threaded_mainloop_new();
        running = loop && pa_threaded_mainloop_start(loop) >= 0;
        if (!running) {
            std::fprintf(stderr, "Glowhook: sounds are silent: libpulse could not start\n");
            logged = true;
        }
    });
    return running;
}

// Called with the loop locked; waits for the server at most connectBudget.
bool Output::connect()
{
    connection = std::make_unique<PulseConnection>(pa_threaded_mainloop_get_api(loop));
    pa_context* context = connection->context();
    if (!context) {
        connection.reset();
        return false;
    }
    pa_context_set_state_callback(
        context,
        [](pa_context*, void* l) {
            pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(l), 0);
        },
        loop);
    struct Wait {
        pa_threaded_mainloop* loop;
        bool late = false;
    } wait{loop};
    pa_time_event* timer = nullptr;
    if (connection->connect()) {
        timer = pa_context_rttime_new(
            context, pa_rtclock_now() + connectBudget,
            [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* w) {
                static_cast<Wait*>(w)->late = true;
                pa_threaded_mainloop_signal(static_cast<Wait*>(w)->loop, 0);
            },
            &wait);
        pa_context_state_t state;
        while ((state = pa_context_get_state(context)) != PA_CONTEXT_READY &&
               PA_CONTEXT_IS_GOOD(state) && !wait.late) {
            pa_threaded_mainloop_wait(loop);
        }
    }
    if (timer) {
        pa_threaded_mainloop_get_api(loop)->time_free(timer);
    }
    if (pa_context_get_state(context) == PA_CONTEXT_READY) {
        return true;
    }
    if (!logged) {
        const std::string why =
            wait.late ? "the sound server did not answer in time" : connection->error();
        std::fprintf(stderr, "Glowhook: sounds are silent: no sound server (%s)\n", why.c_str());
        logged = true;
    }
    drop();
    return false;
}

void Output::drop()
{
    connection.reset();
}

} // namespace

PulseVoice::PulseVoice(const char* name, std::vector<std::int16_t> samples, unsigned rate)
    : name(name)
    , samples(std::move(samples))
    , rate(rate)
{
}

PulseVoice::~PulseVoice()
{
    output().locked([this] { stop(); });
}

void PulseVoice::play(float volume)
{
    output().withContext([&](pa_context* context) {
        if (!context) {
            return;
        }
        stop();
        // The volume is applied to the samples, not to the stream: a stream volume would be
        // remembered by the server as the volume of every event sound.
        const float v = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
        scaled.resize(samples.size());
        for (std::size_t i = 0; i < samples.size(); ++i) {
            scaled[i] = std::int16_t(std::lround(samples[i] * v));
        }
        const pa_sample_spec spec{PA_SAMPLE_S16LE, std::uint32_t(rate), 1};
        pa_proplist* props = pa_proplist_new();
        pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "event");
        pa_proplist_sets(props, PA_PROP_MEDIA_NAME, name);
        stream = pa_stream_new_with_proplist(context, name, &spec, nullptr, props);
        pa_proplist_free(props);
        if (!stream) {
            return;
        }
        const auto bytes = std::uint32_t(scaled.size() * sizeof(std::int16_t));
        // The whole sound fits the buffer and starts as soon as it has been written.
        const pa_buffer_attr attr{std::uint32_t(-1), bytes, bytes, std::uint32_t(-1),
                                  std::uint32_t(-1)};
        pa_stream_set_state_callback(stream, onState, this);
        if (pa_stream_connect_playback(stream, nullptr, &attr, PA_STREAM_NOFLAGS, nullptr,
                                       nullptr) < 0) {
            stop();
        }
    });
}

void PulseVoice::stop()
{
    if (!stream) {
        return;
    }
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) {
        pa_stream_disconnect(stream);
    }
    pa_stream_unref(stream);
    stream = nullptr;
}

void PulseVoice::onState(pa_stream* s, void* self)
{
    auto* player = static_cast<PulseVoice*>(self);
    if (s != player->stream) {
        return;
    }
    switch (pa_stream_get_state(s)) {
    case PA_STREAM_READY: {
        const std::size_t bytes = player->scaled.size() * sizeof(std::int16_t);
        if (pa_stream_write(s, player->scaled.data(), bytes, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
            player->stop();
            return;
        }
        // Draining starts what is buffered at once and tells when it has been heard.
        if (pa_operation* op = pa_stream_drain(s, onDrained, player)) {
            pa_operation_unref(op);
        }
        break;
    }
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        player->stop();
        break;
    default:
        break;
    }
}

void PulseVoice::onDrained(pa_stream* s, int, void* self)
{
    auto* player = static_cast<PulseVoice*>(self);
    if (s == player->stream) {
        player->stop();
    }
}
