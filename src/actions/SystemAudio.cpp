#include "actions/SystemAudio.h"

#include "dispatch/Dispatch.h"
#include "platform/pulse/DefaultSink.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace {

using namespace std::chrono_literals;

constexpr auto primeBudget = 1000ms;
constexpr auto setBudget = 2000ms;

// What isMuted() answers. Filled by the first blocking query, then by the watch.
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

// The watch that keeps the cache current and tells the observer. It lives on the main thread.
struct Follower {
    // The default output last read; no index while there is none.
    bool applied = false;
    std::optional<std::uint32_t> sinkIndex;
    std::string sinkName;
    std::function<void()> onChange;
    DefaultSinkWatch watch{
        [this](const std::optional<DefaultSinkWatch::Sink>& sink) { apply(sink); }};

    void apply(const std::optional<DefaultSinkWatch::Sink>& sink)
    {
        const std::optional<std::uint32_t> index =
            sink ? std::optional<std::uint32_t>(sink->index) : std::nullopt;
        const std::string name = sink ? sink->name : "";
        const std::optional<bool> muted = sink ? std::optional(sink->muted) : std::nullopt;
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
            // Copied: the callback may replace itself.
            const std::function<void()> callback = onChange;
            callback();
        }
    }
};

Follower& follower()
{
    static Follower* f = new Follower;
    return *f;
}

// Whether the watch runs (or has been asked to start on the main thread).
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
        follower().watch.start();
    } else if (!requested.exchange(true)) {
        runOnMain([] { follower().watch.start(); });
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
    const std::optional<bool> muted = DefaultSink::isMuted(primeBudget);
    if (!following) {
        return muted;
    }
    std::lock_guard guard(c.lock);
    // A reading the watch made meanwhile is the newer one.
    if (!c.known) {
        c.muted = muted;
        c.known = true;
    }
    return c.muted;
}

bool setMuted(bool muted, std::string* why)
{
    return DefaultSink::setMuted(muted, setBudget, why);
}

void observe(std::function<void()> callback)
{
    follower().onChange = std::move(callback);
    follow();
}

} // namespace SystemAudio
