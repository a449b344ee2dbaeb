// A bounded pool of worker threads taking jobs first come, first served: one for sprite
// rendering, one for previews and tools.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

class WorkPool {
public:
    // The nice value of low-priority threads, and of the rows run at background priority.
    static constexpr int backgroundNice = 10;

    // Threads start with the first job. Low-priority threads run at backgroundNice.
    WorkPool(std::string name, int threads, bool lowPriority);
    // shutdown() with a deadline of a second.
    ~WorkPool();

    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    // Ignored after shutdown.
    void async(std::function<void()> job);
    // Blocks until no job is queued or running.
    void waitForIdle();
    // Drops the jobs not yet started and waits for the running ones, at most `deadline`. The
    // threads still running a job then are left to end with it (or with the process); true
    // when every thread has ended.
    bool shutdown(std::chrono::milliseconds deadline = std::chrono::milliseconds::max());

    static WorkPool& sprites();
    static WorkPool& previews();

    // What the threads share with the pool; it outlives a pool whose shutdown gave up.
    struct State;

private:
    std::shared_ptr<State> state;
};
