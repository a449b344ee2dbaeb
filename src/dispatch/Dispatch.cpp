#include "dispatch/Dispatch.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

int usableCores()
{
    static const int cores = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
            return CPU_COUNT(&set);
        return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    }();
    return cores;
}

namespace {

// The calling thread's nice value.
int threadNice()
{
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    return errno == 0 ? nice : 0;
}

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

// The threads that run rows at one nice value. They start with the first job, as children of
// its caller, and set that nice value themselves (a thread may always lower its priority).
class RowPool {
public:
    explicit RowPool(int nice)
        : nice(nice)
        , workerCount(usableCores())
    {
    }

    // The pool whose worker the calling thread is, if any.
    static thread_local const RowPool* current;

    int priority() const { return nice; }

    // With callerTakesRows the caller runs rows too and one worker fewer is woken.
    void run(RowJob& job, bool callerTakesRows)
    {
        {
            std::lock_guard lock(mutex);
            startThreads();
            link(job);
        }
        const int wanted = std::min(job.count - (callerTakesRows ? 1 : 0),
                                    workerCount - (callerTakesRows ? 1 : 0));
        for (int i = 0; i < wanted; ++i)
            work.notify_one();
        if (callerTakesRows)
            runRows(job);
        std::unique_lock lock(mutex);
        finished.wait(lock, [&] {
            return job.helpers == 0 && job.next.load(std::memory_order_relaxed) >= job.count;
        });
        if (job.prev || job.after || head == &job)
            unlink(job);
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
        current = this;
        pthread_setname_np(pthread_self(), "lamp.rows");
        if (threadNice() != nice)
            setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice); // this thread only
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

    const int nice;
    const int workerCount;
    std::mutex mutex;
    std::condition_variable work;
    std::condition_variable finished;
    std::vector<std::thread> threads;
    RowJob* head = nullptr;
};

thread_local const RowPool* RowPool::current = nullptr;

// The pool of a nice value, made on first use. Never destroyed: pool jobs still running during
// exit may call parallelRows after every static object has gone. Idle threads end with the
// process.
RowPool& rowPool(int nice)
{
    constexpr int lowest = -20, highest = 19;
    nice = std::clamp(nice, lowest, highest);
    static std::mutex* made = new std::mutex;
    static RowPool* pools[highest - lowest + 1] = {};
    std::lock_guard lock(*made);
    RowPool*& pool = pools[nice - lowest];
    if (!pool)
        pool = new RowPool(nice);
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

void DispatchDetail::parallelRows(int count, void (*row)(void*, int), void* context,
                                  RowPriority priority)
{
    if (count <= 0)
        return;
    const int nice = threadNice();
    RowPool& pool = rowPool(priority == RowPriority::background ? WorkPool::backgroundNice : nice);
    // A caller of the pool's own priority takes rows; so does one of its workers, which could
    // otherwise wait for rows that no free worker is left to run.
    const bool callerTakesRows = RowPool::current == &pool || nice == pool.priority();
    if (callerTakesRows && (count == 1 || usableCores() == 1)) {
        for (int r = 0; r < count; ++r)
            row(context, r);
        return;
    }
    RowJob job;
    job.row = row;
    job.context = context;
    job.count = count;
    pool.run(job, callerTakesRows);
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
