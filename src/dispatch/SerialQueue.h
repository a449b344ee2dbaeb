// A named worker thread running its jobs one at a time in the order they were queued (the
// queues "lamp.actions", "lamp.systemui" and "lamp.sounds").
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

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
    // Runs what is already queued, then joins the thread, waiting at most `deadline`: a thread
    // still busy then is left to end with its jobs (or with the process). True when the thread
    // has ended.
    bool shutdown(std::chrono::milliseconds deadline = std::chrono::milliseconds::max());

    bool isCurrent() const;

    // What the thread shares with the queue; it outlives a queue whose shutdown gave up.
    struct State;

private:
    const std::string queueName;
    std::shared_ptr<State> state;
};
