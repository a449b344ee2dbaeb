/*
 * Runs jobs in order on one thread that starts with the first job. Callers push under the state's
 * mutex and signal; the thread pops under the same mutex but runs each job unlocked. The queue and
 * its thread both own the state, so a detached thread can go on after the queue object is
 * destroyed. Once stopping is set nothing more is accepted, yet jobs already queued still run.
 */
#include "dispatch/SerialQueue.h"

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

struct SerialQueue::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable ended;
    std::deque<std::function<void()>> jobs;
    std::thread thread;
    // Atomic because isCurrent reads it without the mutex. Before the thread starts it holds the
    // empty id, which matches no running thread.
    std::atomic<std::thread::id> worker;
    bool stopping = false;
    bool running = false; // the thread has not left its loop
};

namespace {

void run(const std::shared_ptr<SerialQueue::State>& shared, const std::string& name)
{
    SerialQueue::State& s = *shared;
    s.worker.store(std::this_thread::get_id());
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    std::unique_lock lock(s.mutex);
    for (;;) {
        s.wake.wait(lock, [&] { return s.stopping || !s.jobs.empty(); });
        if (s.jobs.empty())
            break; // stopping with nothing left
        std::function<void()> job = std::move(s.jobs.front());
        s.jobs.pop_front();
        lock.unlock();
        job();
        // The job's captures are destroyed before the mutex is taken again, so a destructor that
        // calls async does not deadlock.
        job = nullptr;
        lock.lock();
    }
    s.running = false;
    s.ended.notify_all();
}

// Starts the thread with the first job; the state's mutex is held.
void start(const std::shared_ptr<SerialQueue::State>& shared, const std::string& name)
{
    if (shared->thread.joinable() || shared->running)
        return;
    shared->running = true;
    shared->thread = std::thread([shared, name] { run(shared, name); });
}

} // namespace

SerialQueue::SerialQueue(std::string name)
    : queueName(std::move(name))
    , state(std::make_shared<State>())
{
}

SerialQueue::~SerialQueue()
{
    shutdown();
}

void SerialQueue::async(std::function<void()> job)
{
    if (!job)
        return;
    std::lock_guard lock(state->mutex);
    if (state->stopping)
        return;
    state->jobs.push_back(std::move(job));
    start(state, queueName);
    state->wake.notify_one();
}

void SerialQueue::sync(const std::function<void()>& job)
{
    if (!job)
        return;
    // Queueing here would deadlock: the thread would wait for a job that only it can run.
    if (isCurrent()) {
        job();
        return;
    }
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool done = false;
    bool queued = false;
    {
        std::lock_guard lock(state->mutex);
        if (!state->stopping) {
            // Capturing the caller's locals by reference is sound because sync does not return
            // until done is set. Signalling with doneMutex held keeps doneSignal from being
            // destroyed during the call.
            state->jobs.push_back([&] {
                job();
                std::lock_guard doneLock(doneMutex);
                done = true;
                doneSignal.notify_one();
            });
            start(state, queueName);
            state->wake.notify_one();
            queued = true;
        }
    }
    if (!queued) {
        job();
        return;
    }
    std::unique_lock doneLock(doneMutex);
    doneSignal.wait(doneLock, [&] { return done; });
}

bool SerialQueue::shutdown(std::chrono::milliseconds deadline)
{
    State& s = *state;
    std::thread joining;
    bool ended = true;
    {
        std::unique_lock lock(s.mutex);
        s.stopping = true;
        // The handle moves out under the lock, so only one shutdown call joins or detaches it.
        joining.swap(s.thread);
        s.wake.notify_all();
        // The queue's own thread cannot wait for itself.
        if (joining.joinable() && joining.get_id() != std::this_thread::get_id()) {
            const auto left = [&] { return !s.running; };
            // The longest duration gets a plain wait, since wait_for would overflow when adding it
            // to the current time.
            if (deadline == std::chrono::milliseconds::max())
                s.ended.wait(lock, left);
            else
                ended = s.ended.wait_for(lock, deadline, left);
        }
    }
    // Destroying a joinable std::thread terminates the process, so the handle is joined or
    // detached on every path.
    if (joining.joinable()) {
        if (ended && joining.get_id() != std::this_thread::get_id())
            joining.join();
        else
            joining.detach();
    }
    return ended;
}

bool SerialQueue::isCurrent() const
{
    return state->worker.load() == std::this_thread::get_id();
}
