// A bounded pool of worker threads taking jobs first come, first served: one for sprite
// rendering at low priority, one for previews and tools.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class WorkPool {
public:
    // Threads start with the first job. Low-priority threads run at nice 10.
    WorkPool(std::string name, int threads, bool lowPriority);
    ~WorkPool(); // shutdown()

    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    // Ignored after shutdown.
    void async(std::function<void()> job);
    // Blocks until no job is queued or running.
    void waitForIdle();
    // Drops the jobs not yet started, waits for the running ones and joins the threads.
    void shutdown();

    static WorkPool& sprites();
    static WorkPool& previews();

private:
    void run();

    const std::string name;
    const int maxThreads;
    const bool lowPriority;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<std::function<void()>> jobs;
    std::vector<std::thread> threads;
    int running = 0;
    bool stopping = false;
};
