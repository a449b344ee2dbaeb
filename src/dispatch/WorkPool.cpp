#include "dispatch/WorkPool.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

WorkPool::WorkPool(std::string name, int threads, bool lowPriority)
    : name(std::move(name))
    , maxThreads(std::max(1, threads))
    , lowPriority(lowPriority)
{
}

WorkPool::~WorkPool()
{
    shutdown();
}

void WorkPool::async(std::function<void()> job)
{
    if (!job)
        return;
    std::lock_guard lock(mutex);
    if (stopping)
        return;
    jobs.push_back(std::move(job));
    // A new thread only when every existing one is busy.
    const int waiting = static_cast<int>(threads.size()) - running;
    if (waiting < static_cast<int>(jobs.size()) && static_cast<int>(threads.size()) < maxThreads)
        threads.emplace_back([this] { run(); });
    wake.notify_one();
}

void WorkPool::waitForIdle()
{
    std::unique_lock lock(mutex);
    idle.wait(lock, [this] { return jobs.empty() && running == 0; });
}

void WorkPool::shutdown()
{
    std::vector<std::thread> joining;
    std::deque<std::function<void()>> dropped; // destroyed outside the lock
    {
        std::lock_guard lock(mutex);
        stopping = true;
        dropped.swap(jobs);
        joining.swap(threads);
        wake.notify_all();
    }
    for (std::thread& t : joining)
        if (t.joinable() && t.get_id() != std::this_thread::get_id())
            t.join();
        else if (t.joinable())
            t.detach();
    idle.notify_all();
}

void WorkPool::run()
{
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    if (lowPriority)
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10); // this thread only
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stopping || !jobs.empty(); });
        if (stopping)
            return;
        std::function<void()> job = std::move(jobs.front());
        jobs.pop_front();
        ++running;
        lock.unlock();
        job();
        job = nullptr;
        lock.lock();
        --running;
        if (jobs.empty() && running == 0)
            idle.notify_all();
    }
}

WorkPool& WorkPool::sprites()
{
    static WorkPool pool("lamp.sprites", 2, true);
    return pool;
}

WorkPool& WorkPool::previews()
{
    static WorkPool pool("lamp.previews", 4, false);
    return pool;
}
