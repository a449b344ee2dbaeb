/*
 * Runs jobs on up to maxThreads threads, which are added as demand grows and then kept until
 * shutdown. One mutex guards the queue, the thread list and the counters; jobs themselves run
 * unlocked. Three conditions separate the waits: wake for workers, idle for waitForIdle, ended for
 * shutdown. Each thread shares ownership of the state, so it can outlive the pool object.
 */
#include "dispatch/WorkPool.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

struct WorkPool::State {
    State(std::string name, int maxThreads, bool lowPriority)
        : name(std::move(name))
        , maxThreads(maxThreads)
        , lowPriority(lowPriority)
    {
    }

    const std::string name;
    const int maxThreads;
    const bool lowPriority;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::condition_variable ended; // a thread has left run()
    std::deque<std::function<void()>> jobs;
    std::vector<std::thread> threads;
    int running = 0;
    int alive = 0; // threads that have not left run()
    bool stopping = false;
};

namespace {

void run(const std::shared_ptr<WorkPool::State>& shared)
{
    WorkPool::State& s = *shared;
    pthread_setname_np(pthread_self(), s.name.substr(0, 15).c_str());
    if (s.lowPriority) // this thread only
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), WorkPool::backgroundNice);
    std::unique_lock lock(s.mutex);
    for (;;) {
        s.wake.wait(lock, [&] { return s.stopping || !s.jobs.empty(); });
        // Stopping is tested before the queue, so a worker takes no further job once shutdown has
        // begun.
        if (s.stopping)
            break;
        std::function<void()> job = std::move(s.jobs.front());
        s.jobs.pop_front();
        // Counted before the mutex is released; otherwise waitForIdle could see an empty queue
        // while this job is about to run.
        ++s.running;
        lock.unlock();
        job();
        job = nullptr;
        lock.lock();
        --s.running;
        if (s.jobs.empty() && s.running == 0)
            s.idle.notify_all();
    }
    --s.alive;
    s.ended.notify_all();
}

} // namespace

// At least one thread is allowed, as a pool of none would never run its jobs.
WorkPool::WorkPool(std::string name, int threads, bool lowPriority)
    : state(std::make_shared<State>(std::move(name), std::max(1, threads), lowPriority))
{
}

WorkPool::~WorkPool()
{
    shutdown(std::chrono::seconds(1));
}

void WorkPool::async(std::function<void()> job)
{
    if (!job)
        return;
    State& s = *state;
    std::lock_guard lock(s.mutex);
    if (s.stopping)
        return;
    s.jobs.push_back(std::move(job));
    // A new thread only when every existing one is busy.
    const int waiting = static_cast<int>(s.threads.size()) - s.running;
    // With 2 threads both running and 1 job queued, 0 waiting is less than 1, so a third thread
    // starts if the limit allows. With 1 idle thread and 1 job nothing is added.
    if (waiting < static_cast<int>(s.jobs.size()) &&
        static_cast<int>(s.threads.size()) < s.maxThreads) {
        // Counted here rather than in run(), so a shutdown that comes before the thread gets going
        // still waits for it.
        ++s.alive;
        s.threads.emplace_back([shared = state] { run(shared); });
    }
    s.wake.notify_one();
}

void WorkPool::waitForIdle()
{
    State& s = *state;
    std::unique_lock lock(s.mutex);
    s.idle.wait(lock, [&] { return s.jobs.empty() && s.running == 0; });
}

bool WorkPool::shutdown(std::chrono::milliseconds deadline)
{
    State& s = *state;
    std::vector<std::thread> threads;
    std::deque<std::function<void()>> dropped; // destroyed outside the lock
    bool allEnded = true;
    {
        std::unique_lock lock(s.mutex);
        s.stopping = true;
        dropped.swap(s.jobs);
        threads.swap(s.threads);
        s.wake.notify_all();
        // Dropping the queue can make the pool idle without a job finishing, so waitForIdle
        // callers must check again.
        s.idle.notify_all();
        // Threads an earlier shutdown left behind are not waited for again.
        if (threads.empty())
            return s.alive == 0;
        // A job that calls shutdown from its own thread cannot wait for itself.
        const bool fromInside = std::any_of(threads.begin(), threads.end(), [](const auto& t) {
            return t.get_id() == std::this_thread::get_id();
        });
        // The calling worker is itself still counted in alive, so from inside a job the wait ends
        // at 1 instead of 0.
        const int own = fromInside ? 1 : 0;
        const auto allLeft = [&] { return s.alive <= own; };
        if (deadline == std::chrono::milliseconds::max())
            s.ended.wait(lock, allLeft);
        else
            allEnded = s.ended.wait_for(lock, deadline, allLeft);
    }
    // Threads that have left run() are joined; the others keep the shared state alive.
    for (std::thread& t : threads) {
        // After a timeout all handles are detached, even those of finished threads, because
        // joining a busy one would block past the deadline.
        if (allEnded && t.get_id() != std::this_thread::get_id())
            t.join();
        else
            t.detach();
    }
    return allEnded;
}

WorkPool& WorkPool::sprites()
{
    // Made on first use and destroyed at exit, where the destructor waits up to a second for
    // running jobs.
    static WorkPool pool("lamp.sprites", 2, false);
    return pool;
}

WorkPool& WorkPool::previews()
{
    static WorkPool pool("lamp.previews", 4, false);
    return pool;
}
