/*
 * Exercises the threading helpers: rows split between a caller and workers, a serial queue, a
 * bounded pool, and calls handed to the main thread. The tests count work with atomics or under a
 * mutex, and read the totals after the call, join or wait that ends the work. Thread priority is
 * checked through Linux nice values, where a higher number means a lower priority. The shutdown
 * tests block a job on purpose, let the deadline pass, then release the job and check that it
 * still finishes.
 */
#include "dispatch/Dispatch.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

TEST(ParallelRows, CoversEveryRowOnce)
{
    for (int count : {0, 1, 2, 7, 1000, 20000}) {
        SCOPED_TRACE(count);
        // One counter per row shows both a skipped row (0) and a repeated one (2). With a count of
        // 0 the vector is empty, so no row may be run at all.
        std::vector<std::atomic<int>> hits(static_cast<std::size_t>(count));
        parallelRows(count, [&](int row) { hits[static_cast<std::size_t>(row)]++; });
        for (int r = 0; r < count; ++r)
            ASSERT_EQ(hits[static_cast<std::size_t>(r)].load(), 1) << r;
    }
}

TEST(ParallelRows, CallerTakesRowsAndOthersHelp)
{
    // Each row waits until the caller and some other thread have both run a row, so the test
    // does not depend on how the scheduler orders them. There are more rows than workers, so a
    // caller that takes rows always finds one left while the workers wait.
    const std::thread::id caller = std::this_thread::get_id();
    const int cores = usableCores();
    const bool helpersExpected = cores > 1;
    // With 4 cores this makes 10 rows. Each waiting thread holds one row, so the workers cannot
    // use them all up before the caller takes one.
    const int rows = 2 * cores + 2;
    std::mutex mutex;
    std::condition_variable changed;
    std::set<std::thread::id> threads;
    parallelRows(rows, [&](int) {
        std::unique_lock lock(mutex);
        threads.insert(std::this_thread::get_id());
        changed.notify_all();
        // Waiting gives up the mutex, which lets other rows record their threads. The 10 second
        // limit turns a missing helper into a failed check instead of a hang.
        changed.wait_for(lock, std::chrono::seconds(10), [&] {
            return threads.count(caller) && (!helpersExpected || threads.size() > 1);
        });
    });
    EXPECT_TRUE(threads.count(caller));
    if (helpersExpected) {
        EXPECT_GT(threads.size(), 1u);
    }
}

TEST(ParallelRows, NestedAndConcurrentCallsFinish)
{
    constexpr int outer = 12;
    constexpr int inner = 300;
    std::vector<std::atomic<int>> hits(outer * inner * 4);
    std::vector<std::thread> callers;
    for (int c = 0; c < 4; ++c)
        callers.emplace_back([&, c] {
            parallelRows(outer, [&](int o) {
                parallelRows(inner, [&](int i) {
                    // Gives each caller, outer row and inner row its own slot: c = 1, o = 2, i = 5
                    // lands on (12 + 2) * 300 + 5 = 4205 of 14400.
                    hits[static_cast<std::size_t>((c * outer + o) * inner + i)]++;
                });
            });
        });
    for (std::thread& t : callers)
        t.join();
    for (std::size_t k = 0; k < hits.size(); ++k)
        ASSERT_EQ(hits[k].load(), 1) << k;
}

namespace {

int ownNice()
{
    // Linux keeps a nice value per thread, so passing the thread id reads the calling thread's own
    // value and not that of the whole process.
    return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
}

// The nice values and threads the rows of one call ran on.
struct RowThreads {
    std::mutex mutex;
    std::set<int> nices;
    std::set<std::thread::id> threads;
    void note()
    {
        std::lock_guard lock(mutex);
        nices.insert(ownNice());
        threads.insert(std::this_thread::get_id());
    }
};

} // namespace

TEST(ParallelRows, BackgroundRowsRunLowWhileTheCallerWaits)
{
    // The caller must start at a higher priority than background, or the checks below could not
    // tell a lowered worker from an unchanged thread.
    ASSERT_LT(ownNice(), WorkPool::backgroundNice);
    RowThreads seen;
    parallelRows(
        64,
        [&](int) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            seen.note();
        },
        RowPriority::background);
    EXPECT_EQ(seen.nices, std::set<int>{WorkPool::backgroundNice});
    // The caller runs none of the background rows itself, since they would then run at its own
    // higher priority.
    EXPECT_FALSE(seen.threads.count(std::this_thread::get_id()));
    EXPECT_LT(ownNice(), WorkPool::backgroundNice);
}

TEST(ParallelRows, RowsRunAtTheCallersPriority)
{
    // A low-priority caller's rows, its own and its helpers', all run low; nested background
    // calls inside background rows finish, though every worker waits in one.
    RowThreads seen;
    std::atomic<int> nested = 0;
    // Uses a thread of its own because an unprivileged thread usually cannot raise its priority
    // again; lowering the test thread would affect later tests.
    std::thread caller([&] {
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), WorkPool::backgroundNice);
        parallelRows(64, [&](int) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            seen.note();
        });
        parallelRows(
            2 * static_cast<int>(std::thread::hardware_concurrency()),
            [&](int) {
                parallelRows(
                    4, [&](int) { ++nested; }, RowPriority::background);
            },
            RowPriority::background);
    });
    caller.join();
    EXPECT_EQ(seen.nices, std::set<int>{WorkPool::backgroundNice});
    // Twice the thread count times 4 nested rows: 8 hardware threads give 16 * 4 = 64.
    EXPECT_EQ(nested.load(), 8 * static_cast<int>(std::thread::hardware_concurrency()));
}

TEST(SerialQueue, RunsInOrderOnOneNamedThread)
{
    SerialQueue queue("lamp.actions");
    std::vector<int> order;
    std::set<std::thread::id> threads;
    std::string threadName;
    for (int n = 0; n < 200; ++n)
        queue.async([&, n] {
            // These plain variables need no lock: the jobs run one at a time on the queue's
            // thread, and the sync call below returns after all of them.
            order.push_back(n);
            threads.insert(std::this_thread::get_id());
            // Linux thread names hold at most 15 characters and a terminator.
            char name[16] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            threadName = name;
        });
    bool inlineRan = false;
    queue.sync([&] {
        // A sync call from the queue's own thread runs at once instead of waiting for itself.
        EXPECT_TRUE(queue.isCurrent());
        queue.sync([&] { inlineRan = true; });
    });
    EXPECT_TRUE(inlineRan);
    ASSERT_EQ(order.size(), 200u);
    for (int n = 0; n < 200; ++n)
        EXPECT_EQ(order[static_cast<std::size_t>(n)], n);
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_FALSE(threads.count(std::this_thread::get_id()));
    EXPECT_EQ(threadName, "lamp.actions");
    EXPECT_FALSE(queue.isCurrent());
}

TEST(SerialQueue, ShutdownRunsWhatIsQueuedAndJoins)
{
    std::atomic<int> ran = 0;
    {
        SerialQueue queue("lamp.sounds");
        for (int n = 0; n < 20; ++n)
            queue.async([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ran++;
            });
        queue.shutdown();
        EXPECT_EQ(ran.load(), 20);
        queue.async([&] { ran++; }); // ignored once shut down
        bool syncRan = false;
        // Unlike async, sync still runs its job after shutdown, so a caller waiting on a result
        // gets one.
        queue.sync([&] { syncRan = true; });
        EXPECT_TRUE(syncRan);
    }
    EXPECT_EQ(ran.load(), 20);
}

TEST(WorkPool, RunsEveryJobWithinItsBound)
{
    WorkPool pool("test.pool", 3, true);
    std::atomic<int> ran = 0;
    std::atomic<int> active = 0;
    std::atomic<int> peak = 0;
    // Lies outside the nice range of -20 to 19, so a value no job has written fails the check
    // below.
    std::atomic<int> niceness = -100;
    for (int n = 0; n < 40; ++n)
        pool.async([&] {
            const int now = ++active;
            int seen = peak.load();
            // Raises peak to now unless another job has already stored as much. A failed exchange
            // reloads seen: with now = 2, if another job stores 3 first, seen becomes 3 and the
            // loop ends.
            while (now > seen && !peak.compare_exchange_weak(seen, now)) {
            }
            niceness = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            --active;
            ++ran;
        });
    pool.waitForIdle();
    EXPECT_EQ(ran.load(), 40);
    EXPECT_LE(peak.load(), 3);
    EXPECT_GE(niceness.load(), 10);
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())) < 10, true);
    pool.shutdown();
    pool.async([&] { ++ran; });
    EXPECT_EQ(ran.load(), 40);
}

TEST(WorkPool, ShutdownLeavesAStuckJobBehindAtItsDeadline)
{
    std::mutex mutex;
    std::condition_variable wake;
    bool release = false;
    std::atomic<bool> started = false;
    std::atomic<bool> finished = false;
    {
        WorkPool pool("test.stuck", 2, false);
        pool.async([&] {
            started = true;
            std::unique_lock lock(mutex);
            wake.wait(lock, [&] { return release; });
            finished = true;
        });
        // Makes sure the job is running and not merely queued when shutdown begins, so the
        // deadline is met by a job that cannot end.
        while (!started)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto before = std::chrono::steady_clock::now();
        EXPECT_FALSE(pool.shutdown(std::chrono::milliseconds(100)));
        const auto waited = std::chrono::steady_clock::now() - before;
        EXPECT_GE(waited, std::chrono::milliseconds(100));
        EXPECT_LT(waited, std::chrono::seconds(5));
        EXPECT_FALSE(finished.load());
    } // the pool is gone; its stuck thread still holds what it shares
    {
        // Changing release under the mutex keeps the change from falling between the job's test of
        // it and its going to sleep, which would lose the wake-up.
        std::lock_guard lock(mutex);
        release = true;
    }
    wake.notify_all();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return finished.load(); }));
    WorkPool idle("test.idle", 2, false);
    idle.async([] {});
    idle.waitForIdle();
    // Its idle threads leave as soon as they are woken, whatever the stuck pool still holds.
    EXPECT_TRUE(idle.shutdown(std::chrono::seconds(5)));
}

TEST(SerialQueue, ShutdownLeavesAStuckJobBehindAtItsDeadline)
{
    std::mutex mutex;
    std::condition_variable wake;
    bool release = false;
    std::atomic<int> ran = 0;
    {
        SerialQueue queue("test.stuck");
        queue.async([&] {
            std::unique_lock lock(mutex);
            wake.wait(lock, [&] { return release; });
            ++ran;
        });
        queue.async([&] { ++ran; }); // queued behind it: it still runs once the first ends
        const auto before = std::chrono::steady_clock::now();
        EXPECT_FALSE(queue.shutdown(std::chrono::milliseconds(100)));
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
        // Neither job has counted: the first is blocked and the second may not overtake it.
        EXPECT_EQ(ran.load(), 0);
    }
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    wake.notify_all();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return ran.load() == 2; }));
}

TEST(RunOnMain, RunsQueuedOnTheMainThread)
{
    std::atomic<bool> onMain = false;
    std::atomic<bool> done = false;
    std::thread worker([&] {
        runOnMain([&] {
            onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
            done = true;
        });
    });
    worker.join();
    // The join handles no events, so the queued call cannot have run yet. Both flags are captured
    // by reference and must live until the wait below sees done.
    EXPECT_FALSE(done.load()); // queued, not run inside the call
    EXPECT_TRUE(TestSupport::waitUntil([&] { return done.load(); }));
    EXPECT_TRUE(onMain.load());
}
