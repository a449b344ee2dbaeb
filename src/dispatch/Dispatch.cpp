#include "dispatch/Dispatch.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// One parallelRows call: it lives on the caller's stack and sits in the pool's list while
// rows are left to hand out.
struct RowJob {
    void (*row)(void*, int) = nullptr;
    void* context = nullptr;
    int count = 0;
    std::atomic<int> next{0};
    int helpers = 0; // workers inside the job, guarded by the pool mutex
    RowJob* prev = nullptr;
    RowJob* after = nullptr;
};

class RowPool {
public:
    RowPool()
    {
        const unsigned cores = std::thread::hardware_concurrency();
        workerCount = cores > 1 ? static_cast<int>(cores) - 1 : 0;
    }

    bool parallel() const { return workerCount > 0; }

    void run(RowJob& job)
    {
        {
            std::lock_guard lock(mutex);
            startThreads();
            link(job);
        }
        // Wake only as many workers as there are rows beyond the caller's first.
        const int wanted = std::min(job.count - 1, workerCount);
        for (int i = 0; i < wanted; ++i)
            work.notify_one();
        runRows(job);
        std::unique_lock lock(mutex);
        if (job.prev || job.after || head == &job)
            unlink(job);
        finished.wait(lock, [&] { return job.helpers == 0; });
    }

private:
    static void runRows(RowJob& job)
    {
        for (;;) {
            const int r = job.next.fetch_add(1, std::memory_order_relaxed);
            if (r >= job.count)
                return;
            job.row(job.context, r);
        }
    }

    void startThreads()
    {
        if (!threads.empty())
            return;
        threads.reserve(static_cast<std::size_t>(workerCount));
        for (int i = 0; i < workerCount; ++i)
            threads.emplace_back([this] { worker(); });
    }

    void link(RowJob& job)
    {
        job.prev = nullptr;
        job.after = head;
        if (head)
            head->prev = &job;
        head = &job;
    }

    void unlink(RowJob& job)
    {
        if (job.prev)
            job.prev->after = job.after;
        else
            head = job.after;
        if (job.after)
            job.after->prev = job.prev;
        job.prev = job.after = nullptr;
    }

    RowJob* openJob()
    {
        for (RowJob* j = head; j; j = j->after)
            if (j->next.load(std::memory_order_relaxed) < j->count)
                return j;
        return nullptr;
    }

    void worker()
    {
        pthread_setname_np(pthread_self(), "lamp.rows");
        std::unique_lock lock(mutex);
        for (;;) {
            RowJob* job = nullptr;
            work.wait(lock, [&] { return (job = openJob()) != nullptr; });
            ++job->helpers;
            lock.unlock();
            runRows(*job);
            lock.lock();
            // Exhausted jobs leave the list so idle workers go back to sleep.
            if (job->prev || job->after || head == job)
                unlink(*job);
            if (--job->helpers == 0)
                finished.notify_all();
        }
    }

    int workerCount = 0;
    std::mutex mutex;
    std::condition_variable work;
    std::condition_variable finished;
    std::vector<std::thread> threads;
    RowJob* head = nullptr;
};

RowPool& rowPool()
{
    // Never destroyed: pool jobs still running during exit may call parallelRows after every
    // static object has gone. Its idle threads end with the process.
    static RowPool* pool = new RowPool;
    return *pool;
}

// The application object to post to; cleared by a post routine while it is destroyed.
std::mutex appMutex;
QCoreApplication* liveApp = nullptr;

void appGone()
{
    std::lock_guard lock(appMutex);
    liveApp = nullptr;
}

} // namespace

void DispatchDetail::parallelRows(int count, void (*row)(void*, int), void* context)
{
    if (count <= 0)
        return;
    RowPool& pool = rowPool();
    if (count == 1 || !pool.parallel()) {
        for (int r = 0; r < count; ++r)
            row(context, r);
        return;
    }
    RowJob job;
    job.row = row;
    job.context = context;
    job.count = count;
    pool.run(job);
}

void runOnMain(std::function<void()> fn)
{
    if (!fn)
        return;
    std::lock_guard lock(appMutex);
    if (!liveApp) {
        liveApp = QCoreApplication::instance();
        if (!liveApp)
            return;
        qAddPostRoutine(appGone);
    }
    QMetaObject::invokeMethod(liveApp, std::move(fn), Qt::QueuedConnection);
}
