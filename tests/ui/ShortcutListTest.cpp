// The shared list of script names: numbered refreshes, so a slow older listing never replaces
// a newer one, and a listing that hangs is given up.
#include "ui/ShortcutList.h"

#include "UiFixture.h"

#include <condition_variable>
#include <mutex>

namespace {

// Listings that answer only when the test lets them, in any order.
struct Listings {
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<QStringList> answers;
        std::vector<bool> released;
        int calls = 0;
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    explicit Listings(std::vector<QStringList> answers)
    {
        state->answers = std::move(answers);
        state->released.assign(state->answers.size(), false);
    }
    ~Listings() { releaseAll(); }

    ShortcutList::Lister lister() const
    {
        return [state = state] {
            std::unique_lock lock(state->mutex);
            const int n = state->calls++;
            state->changed.wait(lock, [&] { return state->released[n]; });
            return state->answers[n];
        };
    }
    void release(int n)
    {
        std::lock_guard lock(state->mutex);
        state->released[n] = true;
        state->changed.notify_all();
    }
    void releaseAll()
    {
        for (std::size_t n = 0; n < state->released.size(); ++n)
            release(int(n));
    }
    int calls() const
    {
        std::lock_guard lock(state->mutex);
        return state->calls;
    }
};

} // namespace

TEST(ShortcutList, AnOlderListingNeverReplacesANewerOne)
{
    Listings listings({{"old"}, {"new", "newer"}});
    ShortcutList list(listings.lister(), 10000);
    int changes = 0;
    QObject::connect(&list, &ShortcutList::namesChanged, [&] { ++changes; });
    list.refresh();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return listings.calls() == 1; }));
    list.refresh();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return listings.calls() == 2; }));

    listings.release(1);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return list.names() == QStringList({"new", "newer"}); }));
    listings.release(0);
    // The older listing arrives late and is dropped.
    EXPECT_TRUE(TestSupport::holdsFor(
        [&] { return list.names() == QStringList({"new", "newer"}) && changes == 1; }, 300));
}

TEST(ShortcutList, AnUnchangedListingChangesNothing)
{
    ShortcutList list([] { return QStringList({"a", "b"}); }, 10000);
    int changes = 0;
    QObject::connect(&list, &ShortcutList::namesChanged, [&] { ++changes; });
    list.refresh();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return changes == 1; }));
    list.refresh();
    EXPECT_TRUE(TestSupport::holdsFor([&] { return changes == 1; }, 300));
}

TEST(ShortcutList, AListingThatHangsIsGivenUp)
{
    Listings listings({{"late"}, {"quick"}});
    ShortcutList list(listings.lister(), 200);
    list.refresh();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return listings.calls() == 1; }));
    // Past its 200 ms, the listing has been given up.
    TestSupport::runFor(400);
    // It comes back after its time: dropped. A later refresh still works.
    listings.release(0);
    EXPECT_TRUE(TestSupport::holdsFor([&] { return list.names().isEmpty(); }, 200));
    list.refresh();
    listings.release(1);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return list.names() == QStringList({"quick"}); }));
}
