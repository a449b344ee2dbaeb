/*
 * Reads and sets the default output's mute state in short blocking sessions, and follows it over a
 * lasting connection. The watch runs as a chain of callbacks: a ready context subscribes and asks
 * for the server's default sink name, then for that sink, and apply stores its index and hands the
 * reading on. Later events repeat all or part of that chain. Losing the server drops the
 * connection, reports no sink and arms a timer whose delay doubles up to a limit.
 */
#include "platform/pulse/DefaultSink.h"

#include "platform/pulse/PulseConnection.h"
#include "platform/pulse/PulseSession.h"

#include <pulse/glib-mainloop.h>
#include <pulse/introspect.h>
#include <pulse/subscribe.h>
#include <pulse/timeval.h>

#include <algorithm>

namespace {

// The server resolves this name to whatever output is the default at the moment of the request.
const char* const defaultSinkName = "@DEFAULT_SINK@";
// Delays between attempts run 0.5, 1, 2, 4, 5, 5 seconds and start over once a context becomes
// ready.
constexpr pa_usec_t firstRetry = 500 * PA_USEC_PER_MSEC;
constexpr pa_usec_t lastRetry = 5 * PA_USEC_PER_SEC;

// Null means the request could not be issued. Dropping the reference does not cancel a request;
// its callback still comes.
void release(pa_operation* operation)
{
    if (operation) {
        pa_operation_unref(operation);
    }
}

} // namespace

namespace DefaultSink {

std::optional<bool> isMuted(std::chrono::milliseconds budget)
{
    PulseSession session(budget);
    if (!session.ready()) {
        return std::nullopt;
    }
    std::optional<bool> muted;
    // Called once with the sink and once more with null info to end the list, so the null call
    // must not touch the result. With no sink, muted stays empty.
    auto read = [](pa_context*, const pa_sink_info* info, int, void* out) {
        if (info) {
            *static_cast<std::optional<bool>*>(out) = info->mute != 0;
        }
    };
    if (!session.finish(
            pa_context_get_sink_info_by_name(session.context(), defaultSinkName, read, &muted))) {
        return std::nullopt;
    }
    return muted;
}

bool setMuted(bool muted, std::chrono::milliseconds budget, std::string* why)
{
    PulseSession session(budget);
    std::string reason;
    if (!session.ready()) {
        reason = session.error();
    } else {
        int success = 0;
        auto result = [](pa_context*, int ok, void* out) { *static_cast<int*>(out) = ok; };
        if (!session.finish(pa_context_set_sink_mute_by_name(session.context(), defaultSinkName,
                                                             muted, result, &success))) {
            reason = session.error();
        } else if (!success) {
            // The exchange itself went through, but the callback got 0: the server refused.
            reason = session.serverError();
        }
    }
    if (reason.empty()) {
        return true;
    }
    if (why) {
        *why = reason;
    }
    return false;
}

} // namespace DefaultSink

// The subscription. Every libpulse callback below arrives through GLib's main loop.
struct DefaultSinkWatch::Connection {
    explicit Connection(DefaultSinkWatch& owner);

    void connect();
    void lost();
    void scheduleReconnect();
    void refresh();
    void apply(const pa_sink_info* sink);

    static void onState(pa_context* c, void* self);
    static void onEvent(pa_context* c, pa_subscription_event_type_t t, uint32_t index, void* self);
    static void onServer(pa_context* c, const pa_server_info* info, void* self);
    static void onDefaultSink(pa_context* c, const pa_sink_info* info, int eol, void* self);
    static void onWatchedSink(pa_context* c, const pa_sink_info* info, int eol, void* self);
    static void onRetry(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);

    // Whether a callback comes from the context in use, not from one let go of.
    bool mine(pa_context* c) const { return server && c == server->context(); }

    DefaultSinkWatch& owner;
    pa_glib_mainloop* loop = nullptr;
    std::unique_ptr<PulseConnection> server;
    pa_time_event* retry = nullptr;
    pa_usec_t retryDelay = firstRetry;
    // The default output last read; no index while there is none.
    uint32_t sinkIndex = PA_INVALID_INDEX;
};

DefaultSinkWatch::Connection::Connection(DefaultSinkWatch& owner)
    : owner(owner)
{
    loop = pa_glib_mainloop_new(nullptr);
    pa_mainloop_api* api = pa_glib_mainloop_get_api(loop);
    // Created unarmed, and before connect, which may need it at once to schedule another attempt.
    retry = api->time_new(api, nullptr, onRetry, this);
    connect();
}

void DefaultSinkWatch::Connection::connect()
{
    server = std::make_unique<PulseConnection>(pa_glib_mainloop_get_api(loop));
    pa_context* const context = server->context();
    if (!context) {
        server.reset();
        scheduleReconnect();
        return;
    }
    pa_context_set_state_callback(context, onState, this);
    // A refused connection may already have been reported through onState, which let go of it.
    if (!server->connect() && server) {
        // Only when onState has not done so: a second lost would rearm the timer at 1 second
        // instead of 0.5.
        lost();
    }
}

void DefaultSinkWatch::Connection::lost()
{
    // Callbacks from the old context are recognised by their pointer and ignored.
    server.reset();
    apply(nullptr);
    scheduleReconnect();
}

void DefaultSinkWatch::Connection::scheduleReconnect()
{
    struct timeval when;
    pa_timeval_add(pa_gettimeofday(&when), retryDelay);
    pa_glib_mainloop_get_api(loop)->time_restart(retry, &when);
    retryDelay = std::min(retryDelay * 2, lastRetry);
}

void DefaultSinkWatch::Connection::onRetry(pa_mainloop_api* api, pa_time_event* event,
                                           const struct timeval*, void* self)
{
    // Disarms before connecting, because connect may arm the timer again and a later disarm would
    // cancel that.
    api->time_restart(event, nullptr);
    static_cast<Connection*>(self)->connect();
}

void DefaultSinkWatch::Connection::onState(pa_context* c, void* self)
{
    auto* m = static_cast<Connection*>(self);
    if (!m->mine(c)) {
        return;
    }
    switch (pa_context_get_state(c)) {
    case PA_CONTEXT_READY:
        m->retryDelay = firstRetry;
        pa_context_set_subscribe_callback(c, onEvent, m);
        release(pa_context_subscribe(
            c, pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SINK),
            nullptr, nullptr));
        // Asked after subscribing, so a change that comes between the two is reported as an event
        // rather than missed.
        m->refresh();
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        m->lost();
        break;
    default:
        break;
    }
}

void DefaultSinkWatch::Connection::onEvent(pa_context* c, pa_subscription_event_type_t t,
                                           uint32_t index, void* self)
{
    auto* m = static_cast<Connection*>(self);
    if (!m->mine(c)) {
        return;
    }
    const auto facility = t & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const auto type = t & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
        // The default output may have moved to another device.
        m->refresh();
    } else if (facility == PA_SUBSCRIPTION_EVENT_SINK) {
        if (index == m->sinkIndex) {
            if (type == PA_SUBSCRIPTION_EVENT_REMOVE) {
                // The index is dead now; only the server can name the next default.
                m->refresh();
            } else {
                // The default is unchanged, so one request by index is enough. Volume changes
                // arrive here too, so the handler can get the same reading again.
                release(pa_context_get_sink_info_by_index(c, index, onWatchedSink, m));
            }
        } else if (m->sinkIndex == PA_INVALID_INDEX && type == PA_SUBSCRIPTION_EVENT_NEW) {
            m->refresh();
        }
    }
}

// Starts the two-step lookup, server info and then the sink by name, that ends in apply. The
// server must not be null: each caller has passed mine first.
void DefaultSinkWatch::Connection::refresh()
{
    release(pa_context_get_server_info(server->context(), onServer, this));
}

void DefaultSinkWatch::Connection::onServer(pa_context* c, const pa_server_info* info, void* self)
{
    auto* m = static_cast<Connection*>(self);
    if (!m->mine(c)) {
        return;
    }
    if (!info || !info->default_sink_name || !*info->default_sink_name) {
        m->apply(nullptr);
        return;
    }
    release(pa_context_get_sink_info_by_name(c, info->default_sink_name, onDefaultSink, m));
}

void DefaultSinkWatch::Connection::onDefaultSink(pa_context* c, const pa_sink_info* info, int eol,
                                                 void* self)
{
    auto* m = static_cast<Connection*>(self);
    if (!m->mine(c)) {
        return;
    }
    // Negative means the request failed, for instance because the sink went away after its name
    // was read; the positive end mark brings null info and is ignored.
    if (eol < 0) {
        m->apply(nullptr);
    } else if (info) {
        m->apply(info);
    }
}

void DefaultSinkWatch::Connection::onWatchedSink(pa_context* c, const pa_sink_info* info, int eol,
                                                 void* self)
{
    auto* m = static_cast<Connection*>(self);
    if (!m->mine(c)) {
        return;
    }
    if (eol < 0) {
        // The watched sink can no longer be read, so the default is looked up from the start.
        m->refresh();
    } else if (info && info->index == m->sinkIndex) {
        // An answer about a sink that stopped being the default meanwhile is ignored.
        m->apply(info);
    }
}

void DefaultSinkWatch::Connection::apply(const pa_sink_info* sink)
{
    // Stored before the handler runs, and even without one, since onEvent compares against it.
    sinkIndex = sink ? sink->index : PA_INVALID_INDEX;
    if (!owner.onReading) {
        return;
    }
    if (sink) {
        // libpulse's sink info is valid only during the callback, so the name is copied.
        owner.onReading(Sink{sink->index, sink->name ? sink->name : "", sink->mute != 0});
    } else {
        owner.onReading(std::nullopt);
    }
}

DefaultSinkWatch::DefaultSinkWatch(Handler onReading)
    : onReading(std::move(onReading))
{
}

DefaultSinkWatch::~DefaultSinkWatch() = default;

void DefaultSinkWatch::start()
{
    if (!connection) {
        // The handler can already run in here, with no reading, when the connection attempt fails
        // at once.
        connection = std::make_unique<Connection>(*this);
    }
}
