#include "scene/systemui/SystemUI.h"

#include "dispatch/Dispatch.h"
#include "scene/systemui/OverlayFilter.h"
#include "scene/systemui/OwnerCache.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QtGlobal>

#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

namespace {

constexpr auto fastInterval = std::chrono::milliseconds(120);
constexpr auto fastLeeway = std::chrono::milliseconds(30);
constexpr auto slowInterval = std::chrono::milliseconds(2000);
constexpr auto slowLeeway = std::chrono::milliseconds(500);

double mediaTime()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Fires the polls: a thread that sleeps until the next interval and then queues one poll on
// the worker (never a second one while the first still waits). Its leeway is the thread's
// timer slack, which lets the kernel merge the wake-up with others. At the slow rate it pauses
// while the last poll found nothing to watch: then nothing on screen keeps a tucked lamp up,
// and a lamp takes a fresh look of its own before it comes down.
class PollTimer {
public:
    // `quiet` tells whether the last poll found nothing to watch; `pausing` is called as the
    // timer pauses.
    PollTimer(std::function<void()> fire, std::function<bool()> quiet,
              std::function<void()> pausing)
        : fire(std::move(fire))
        , quiet(std::move(quiet))
        , pausing(std::move(pausing))
    {
    }

    ~PollTimer()
    {
        {
            std::lock_guard guard(mutex);
            stopping = true;
        }
        wake.notify_all();
        if (thread.joinable())
            thread.join();
    }

    bool exists()
    {
        std::lock_guard guard(mutex);
        return thread.joinable();
    }

    // Starts the thread (first fire at once); later calls only change the rate, and fire at
    // once again.
    void schedule(bool fast)
    {
        {
            std::lock_guard guard(mutex);
            this->fast = fast;
            rescheduled = true;
            if (!thread.joinable())
                thread = std::thread([this] { run(); });
        }
        wake.notify_all();
    }

    // A poll outside the timer found something to watch: a paused timer goes on slowly.
    void resume()
    {
        {
            std::lock_guard guard(mutex);
            if (!paused)
                return;
            paused = false;
            resumed = true;
        }
        wake.notify_all();
    }

    SystemUI::Polling state()
    {
        std::lock_guard guard(mutex);
        if (!thread.joinable())
            return SystemUI::Polling::stopped;
        if (fast)
            return SystemUI::Polling::fast;
        // A quiet detector at the slow rate polls no more: its timer pauses when it next wakes.
        return paused || quiet() ? SystemUI::Polling::paused : SystemUI::Polling::slow;
    }

private:
    void run()
    {
        prctl(PR_SET_NAME, "lamp.systemui.t", 0, 0, 0);
        std::unique_lock guard(mutex);
        auto next = std::chrono::steady_clock::now();
        bool wasFast = !fast;
        while (!stopping) {
            if (rescheduled) {
                rescheduled = false;
                paused = resumed = false;
                next = std::chrono::steady_clock::now(); // first fire now
            }
            if (fast != wasFast) {
                wasFast = fast;
                const auto slack = std::chrono::nanoseconds(fast ? fastLeeway : slowLeeway);
                prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(slack.count()), 0, 0, 0);
            }
            if (paused) {
                wake.wait(guard, [this] { return stopping || rescheduled || resumed; });
                if (resumed) {
                    resumed = false;
                    next = std::chrono::steady_clock::now() + slowInterval;
                }
                continue;
            }
            if (wake.wait_until(guard, next, [this] { return stopping || rescheduled; }))
                continue;
            if (!fast && quiet()) {
                paused = true;
                resumed = false;
                guard.unlock();
                pausing();
                guard.lock();
                continue;
            }
            guard.unlock();
            fire();
            guard.lock();
            const auto interval = fast ? fastInterval : slowInterval;
            next += interval;
            const auto now = std::chrono::steady_clock::now();
            if (next < now)
                next = now + interval; // a missed fire is not made up for
        }
    }

    std::function<void()> fire;
    std::function<bool()> quiet;
    std::function<void()> pausing;
    std::mutex mutex;
    std::condition_variable wake;
    std::thread thread;
    bool fast = false;
    bool rescheduled = false;
    bool paused = false;
    bool resumed = false;
    bool stopping = false;
};

struct Detector {
    // Shared with the main thread, under `lock`.
    std::mutex lock;
    std::vector<Overlay> latest;
    OverlayRules rules;

    // Touched only on the worker.
    OverlayFilter filter;
    OwnerCache owners;
    WindowList windowList;
    // The list's last snapshot, shown again while the server tells of no change.
    std::vector<WindowRecord> windows;
    std::function<std::vector<WindowRecord>()> source;
    std::function<double()> clock;
    const QString ownIdentity = OwnerCache::ownIdentity();
    const int ownPid = int(getpid());

    // Main thread only.
    std::function<void()> onChange;
    bool active = false;

    const bool profiling = std::getenv("GH_PROFILE") != nullptr;

    // The worker and the timer come last: at exit they stop before the state that their polls
    // use goes away, the timer first, so that nothing is queued on a worker that is gone.
    std::atomic<bool> pollQueued{false};
    // The last poll found no window to watch (none counts, none is remembered).
    std::atomic<bool> quiet{false};
    SerialQueue queue{"lamp.systemui"};
    PollTimer timer{[this] {
                        if (!pollQueued.exchange(true))
                            queue.async([this] {
                                pollQueued = false;
                                poll();
                            });
                    },
                    [this] { return quiet.load(); },
                    // Paused, the detector takes no news of the windows.
                    [this] { queue.async([this] { windowList.stopWatching(); }); }};

    void poll();
};

Detector& detector()
{
    static Detector d;
    return d;
}

QString describe(const std::vector<Overlay>& overlays)
{
    QStringList entries;
    for (const Overlay& o : overlays) {
        entries << QStringLiteral("%1 %2,%3 %4×%5")
                       .arg(o.label)
                       .arg(qint64(o.rect.x()))
                       .arg(qint64(o.rect.y()))
                       .arg(qint64(o.rect.width()))
                       .arg(qint64(o.rect.height()));
    }
    return entries.join(QStringLiteral(" · "));
}

void Detector::poll()
{
    if (source)
        windows = source();
    else if (windowList.changed())
        windows = windowList.snapshot(OverlayFilter::isPanelKind);

    OverlayRules copied;
    {
        std::lock_guard guard(lock);
        copied = rules;
    }
    copied.ownPid = ownPid;
    copied.ownIdentity = ownIdentity;

    const double now = clock ? clock() : mediaTime();
    std::vector<Overlay> found =
        filter.apply(windows, copied, now, [this](int pid) { return owners.identity(pid); });
    quiet = filter.watchesNothing();

    bool changed = false;
    {
        std::lock_guard guard(lock);
        changed = found.size() != latest.size();
        for (size_t i = 0; !changed && i < found.size(); ++i)
            changed = found[i].rect != latest[i].rect;
        latest = found;
    }
    if (!changed)
        return;
    if (profiling)
        qInfo("profile SystemUI: %s", describe(found).toUtf8().constData());
    runOnMain([] {
        // Copied: the callback may replace itself.
        const std::function<void()> callback = detector().onChange;
        if (callback)
            callback();
    });
}

void readBar(Detector& d)
{
    const QScreen* screen = QGuiApplication::primaryScreen(); // the first screen
    if (!screen)
        return;
    const QRect frame = screen->geometry();
    const QRect visible = screen->availableGeometry();
    std::lock_guard guard(d.lock);
    d.rules.barHeight = double(visible.top() - frame.top()) + 1;
    d.rules.screenSize = QSizeF(frame.size());
    // A screen's logical top-left is its position on the root window in device pixels.
    d.rules.screenOrigin = QPointF(frame.topLeft());
    d.rules.scale = screen->devicePixelRatio();
}

void start()
{
    Detector& d = detector();
    if (d.timer.exists())
        return;
    readBar(d);
    d.timer.schedule(d.active);
}

} // namespace

void SystemUI::registerWindow(WId window)
{
    Detector& d = detector();
    {
        std::lock_guard guard(d.lock);
        d.rules.ownWindows.insert(uint32_t(window));
    }
    start();
}

void SystemUI::unregisterWindow(WId window)
{
    Detector& d = detector();
    std::lock_guard guard(d.lock);
    d.rules.ownWindows.erase(uint32_t(window));
}

void SystemUI::updateBar()
{
    readBar(detector());
}

void SystemUI::setActive(bool on)
{
    Detector& d = detector();
    if (on == d.active)
        return;
    d.active = on;
    if (d.timer.exists())
        d.timer.schedule(on);
}

void SystemUI::refreshNow()
{
    Detector& d = detector();
    d.queue.sync([&d] { d.poll(); });
    if (!d.quiet)
        d.timer.resume();
}

SystemUI::Polling SystemUI::polling()
{
    return detector().timer.state();
}

void SystemUI::trayMenuOpening()
{
    Detector& d = detector();
    std::lock_guard guard(d.lock);
    d.rules.trayMenuOpens += 1;
}

void SystemUI::setTrayMenuShown(bool shown)
{
    Detector& d = detector();
    std::lock_guard guard(d.lock);
    d.rules.trayMenuShown = shown;
}

std::vector<QRectF> SystemUI::overlays()
{
    Detector& d = detector();
    std::lock_guard guard(d.lock);
    std::vector<QRectF> rects;
    rects.reserve(d.latest.size());
    for (const Overlay& o : d.latest)
        rects.push_back(o.rect);
    return rects;
}

void SystemUI::setOnChange(std::function<void()> callback)
{
    detector().onChange = std::move(callback);
}

bool SystemUI::profiling()
{
    return detector().profiling;
}

void SystemUI::setWindowSource(std::function<std::vector<WindowRecord>()> source,
                               std::function<double()> clock)
{
    Detector& d = detector();
    d.queue.sync([&] {
        d.source = std::move(source);
        d.clock = std::move(clock);
        d.filter = OverlayFilter();
        std::lock_guard guard(d.lock);
        d.latest.clear();
    });
}
