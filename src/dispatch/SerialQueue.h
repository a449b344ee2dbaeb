// A named worker thread running its jobs one at a time in the order they were queued (the
// queues "lamp.actions", "lamp.systemui" and "lamp.sounds").
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class SerialQueue {
public:
    // The thread starts with the first job and carries the name (cut to 15 characters).
    explicit SerialQueue(std::string name);
    ~SerialQueue(); // shutdown()

    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& name() const { return queueName; }

    // Ignored after shutdown.
    void async(std::function<void()> job);
    // Runs the job on the queue after everything queued before it and waits for it. Called from
    // the queue's own thread, or after shutdown, it runs the job at once on the caller.
    void sync(const std::function<void()>& job);
    // Runs what is already queued, then joins the thread.
    void shutdown();

    bool isCurrent() const;

private:
    void run();

    const std::string queueName;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    std::thread thread;
    std::atomic<std::thread::id> worker;
    bool stopping = false;
};
