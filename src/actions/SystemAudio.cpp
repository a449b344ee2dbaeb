#include "actions/SystemAudio.h"

#include "art/Dispatch.h"
#include "platform/pulse/PulseClient.h"
#include "platform/pulse/PulseSession.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

#include <pulse/glib-mainloop.h>
#include <pulse/introspect.h>
#include <pulse/subscribe.h>
#include <pulse/timeval.h>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace {

using namespace std::chrono_literals;

// The server resolves this name to whatever output is the default at the moment of the request.
const char* const defaultSinkName = "@DEFAULT_SINK@";
constexpr auto primeBudget = 1000ms;
constexpr auto setBudget = 2000ms;
constexpr pa_usec_t firstRetry = 500 * PA_USEC_PER_MSEC;
constexpr pa_usec_t lastRetry = 5 * PA_USEC_PER_SEC;

// What isMuted() answers. Filled by the first blocking query, then by the subscription.
struct Cache {
    std::mutex lock;
    std::optional<bool> muted;
    bool known = false;
};

Cache& cache()
{
    static Cache* c = new Cache;
    return *c;
}

void release(pa_operation* operation)
{
    if (operation) {
        pa_operation_unref(operation);
    }
}

std::optional<bool> queryMuted()
{
    PulseSession session(primeBudget);
    if (!session.ready()) {
        return std::nullopt;
    }
    std::optional<bool> muted;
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

// The subscription that keeps the cache current and tells the observer. It lives on the main
// thread: Qt runs GLib's main loop there, which delivers every libpulse callback below.
class Monitor {
public:
    void start();
    bool observed() const { return bool(onChange); }
    void setCallback(std::function<void()> callback) { onChange = std::move(callback); }

private:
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

    pa_glib_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_time_event* retry = nullptr;
    pa_usec_t retryDelay = firstRetry;
    // The default output last read; no index while there is none.
    bool applied = false;
    uint32_t sinkIndex = PA_INVALID_INDEX;
    std::string sinkName;
    std::function<void()> onChange;
};

Monitor& monitor()
{
    static Monitor* m = new Monitor;
    return *m;
}

void Monitor::start()
{
    if (loop) {
        return;
    }
    loop = pa_glib_mainloop_new(nullptr);
    pa_mainloop_api* api = pa_glib_mainloop_get_api(loop);
    retry = api->time_new(api, nullptr, onRetry, this);
    connect();
}

void Monitor::connect()
{
    context = PulseClient::newContext(pa_glib_mainloop_get_api(loop));
    if (!context) {
        scheduleReconnect();
        return;
    }
    pa_context_set_state_callback(context, onState, this);
    // A refused connection may already have been reported through onState, which let go of it.
    if (!PulseClient::connect(context) && context) {
        lost();
    }
}

void Monitor::lost()
{
    // libpulse holds its own reference while it reports the failure, so letting go here is safe;
    // callbacks from the old context are recognised by their pointer and ignored.
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_set_subscribe_callback(context, nullptr, nullptr);
    pa_context_unref(context);
    context = nullptr;
    apply(nullptr);
    scheduleReconnect();
}

void Monitor::scheduleReconnect()
{
    struct timeval when;
    pa_timeval_add(pa_gettimeofday(&when), retryDelay);
    pa_glib_mainloop_get_api(loop)->time_restart(retry, &when);
    retryDelay = std::min(retryDelay * 2, lastRetry);
}

void Monitor::onRetry(pa_mainloop_api* api, pa_time_event* event, const struct timeval*, void* self)
{
    api->time_restart(event, nullptr);
    static_cast<Monitor*>(self)->connect();
}

void Monitor::onState(pa_context* c, void* self)
{
    auto* m = static_cast<Monitor*>(self);
    if (c != m->context) {
        return;
    }
    switch (pa_context_get_state(c)) {
    case PA_CONTEXT_READY:
        m->retryDelay = firstRetry;
        pa_context_set_subscribe_callback(c, onEvent, m);
        release(pa_context_subscribe(
            c, pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SINK),
            nullptr, nullptr));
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

void Monitor::onEvent(pa_context* c, pa_subscription_event_type_t t, uint32_t index, void* self)
{
    auto* m = static_cast<Monitor*>(self);
    if (c != m->context) {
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
                m->refresh();
            } else {
                release(pa_context_get_sink_info_by_index(c, index, onWatchedSink, m));
            }
        } else if (m->sinkIndex == PA_INVALID_INDEX && type == PA_SUBSCRIPTION_EVENT_NEW) {
            m->refresh();
        }
    }
}

void Monitor::refresh()
{
    release(pa_context_get_server_info(context, onServer, this));
}

void Monitor::onServer(pa_context* c, const pa_server_info* info, void* self)
{
    auto* m = static_cast<Monitor*>(self);
    if (c != m->context) {
        return;
    }
    if (!info || !info->default_sink_name || !*info->default_sink_name) {
        m->apply(nullptr);
        return;
    }
    release(pa_context_get_sink_info_by_name(c, info->default_sink_name, onDefaultSink, m));
}

void Monitor::onDefaultSink(pa_context* c, const pa_sink_info* info, int eol, void* self)
{
    auto* m = static_cast<Monitor*>(self);
    if (c != m->context) {
        return;
    }
    if (eol < 0) {
        m->apply(nullptr);
    } else if (info) {
        m->apply(info);
    }
}

void Monitor::onWatchedSink(pa_context* c, const pa_sink_info* info, int eol, void* self)
{
    auto* m = static_cast<Monitor*>(self);
    if (c != m->context) {
        return;
    }
    if (eol < 0) {
        m->refresh();
    } else if (info && info->index == m->sinkIndex) {
        // An answer about a sink that stopped being the default meanwhile is ignored.
        m->apply(info);
    }
}

void Monitor::apply(const pa_sink_info* sink)
{
    const uint32_t index = sink ? sink->index : PA_INVALID_INDEX;
    const std::string name = sink ? sink->name : "";
    const std::optional<bool> muted = sink ? std::optional(sink->mute != 0) : std::nullopt;
    const bool moved = applied && (index != sinkIndex || name != sinkName);
    applied = true;
    sinkIndex = index;
    sinkName = name;
    bool changed;
    {
        Cache& c = cache();
        std::lock_guard guard(c.lock);
        changed = c.known && c.muted != muted;
        c.muted = muted;
        c.known = true;
    }
    if ((moved || changed) && onChange) {
        onChange();
    }
}

// Whether the subscription runs (or has been asked to start on the main thread).
bool follow()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        return false;
    }
    static const bool onGlib = [app] {
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(app->thread());
        const bool glib = dispatcher && dispatcher->inherits("QEventDispatcherGlib");
        if (!glib) {
            std::fprintf(stderr, "Glowhook: the event loop is not GLib's, so mute changes made "
                                 "elsewhere are not followed\n");
        }
        return glib;
    }();
    if (!onGlib) {
        return false;
    }
    static std::atomic<bool> requested{false};
    if (QThread::currentThread() == app->thread()) {
        monitor().start();
    } else if (!requested.exchange(true)) {
        runOnMain([] { monitor().start(); });
    }
    return true;
}

} // namespace

namespace SystemAudio {

std::optional<bool> isMuted()
{
    const bool following = follow();
    Cache& c = cache();
    if (following) {
        std::lock_guard guard(c.lock);
        if (c.known) {
            return c.muted;
        }
    }
    const std::optional<bool> muted = queryMuted();
    if (!following) {
        return muted;
    }
    std::lock_guard guard(c.lock);
    // A reading the subscription made meanwhile is the newer one.
    if (!c.known) {
        c.muted = muted;
        c.known = true;
    }
    return c.muted;
}

bool setMuted(bool muted, std::string* why)
{
    PulseSession session(setBudget);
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
            reason = PulseClient::lastError(session.context());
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

void observe(std::function<void()> callback)
{
    Monitor& m = monitor();
    if (m.observed()) {
        return;
    }
    m.setCallback(std::move(callback));
    follow();
}

} // namespace SystemAudio
