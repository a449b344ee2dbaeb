#include "dispatch/SerialQueue.h"

#include <pthread.h>

SerialQueue::SerialQueue(std::string name)
    : queueName(std::move(name))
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
    std::lock_guard lock(mutex);
    if (stopping)
        return;
    jobs.push_back(std::move(job));
    if (!thread.joinable())
        thread = std::thread([this] { run(); });
    wake.notify_one();
}

void SerialQueue::sync(const std::function<void()>& job)
{
    if (!job)
        return;
    if (isCurrent()) {
        job();
        return;
    }
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool done = false;
    bool queued = false;
    {
        std::lock_guard lock(mutex);
        if (!stopping) {
            jobs.push_back([&] {
                job();
                std::lock_guard doneLock(doneMutex);
                done = true;
                doneSignal.notify_one();
            });
            if (!thread.joinable())
                thread = std::thread([this] { run(); });
            wake.notify_one();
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

void SerialQueue::shutdown()
{
    std::thread joining;
    {
        std::lock_guard lock(mutex);
        stopping = true;
        joining.swap(thread);
        wake.notify_all();
    }
    if (joining.joinable()) {
        if (joining.get_id() == std::this_thread::get_id())
            joining.detach();
        else
            joining.join();
    }
}

bool SerialQueue::isCurrent() const
{
    return worker.load() == std::this_thread::get_id();
}

void SerialQueue::run()
{
    worker.store(std::this_thread::get_id());
    pthread_setname_np(pthread_self(), queueName.substr(0, 15).c_str());
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stopping || !jobs.empty(); });
        if (jobs.empty())
            return; // stopping with nothing left
        std::function<void()> job = std::move(jobs.front());
        jobs.pop_front();
        lock.unlock();
        job();
        job = nullptr;
        lock.lock();
    }
}
