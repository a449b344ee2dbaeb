// The detector's polls on synthetic window lists: what it publishes and when it says so.
#include "scene/systemui/SystemUI.h"

#include "TestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace {

using TestSupport::holdsFor;
using TestSupport::waitUntil;

class SystemUITest : public testing::Test {
protected:
    void SetUp() override
    {
        SystemUI::updateBar(); // the offscreen screen: 800 × 600, no top panel
        // The timer's polls run on the worker while the test changes the list.
        SystemUI::setWindowSource(
            [this] {
                std::lock_guard guard(listLock);
                ++polls;
                return windows;
            },
            [this] { return now.load(); });
        SystemUI::setOnChange([this] { ++changes; });
    }

    void TearDown() override
    {
        SystemUI::setOnChange(nullptr);
        SystemUI::setWindowSource(nullptr, nullptr);
    }

    // One poll, then the main-thread callbacks it queued.
    void poll(double at)
    {
        now = at;
        SystemUI::refreshNow();
        QCoreApplication::processEvents();
    }

    static WindowRecord menu(uint32_t id, int x)
    {
        WindowRecord w;
        w.id = id;
        w.x = x;
        w.y = 24;
        w.width = 160;
        w.height = 200;
        w.type = WindowType::PopupMenu;
        w.overrideRedirect = true;
        return w;
    }

    void show(std::vector<WindowRecord> list)
    {
        std::lock_guard guard(listLock);
        windows = std::move(list);
    }

    std::mutex listLock;
    std::vector<WindowRecord> windows;
    std::atomic<int> polls{0};
    std::atomic<double> now{0};
    int changes = 0;
};

} // namespace

TEST_F(SystemUITest, CallsBackOncePerChangeOfTheOverlays)
{
    poll(1);
    EXPECT_EQ(changes, 0) << "nothing before, nothing now";

    show({menu(1, 100)});
    poll(2);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(SystemUI::overlays(), std::vector<QRectF>{QRectF(100, 24, 160, 200)});
    poll(2.12);
    EXPECT_EQ(changes, 1) << "the same overlays again";

    show({menu(1, 100), menu(2, 400)});
    poll(2.24);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(SystemUI::overlays().size(), 2u);

    show({menu(2, 400)});
    poll(2.36);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(SystemUI::overlays(), std::vector<QRectF>{QRectF(400, 24, 160, 200)});

    show({menu(2, 420)}); // moved
    poll(2.48);
    EXPECT_EQ(changes, 4);

    show({});
    poll(2.6);
    poll(2.72);
    EXPECT_EQ(changes, 5);
    EXPECT_TRUE(SystemUI::overlays().empty());
}

TEST_F(SystemUITest, ReportsAPanelThatStaysWhenItAppearsAndWhenItDropsOut)
{
    show({menu(7, 100)});
    poll(10);
    EXPECT_EQ(changes, 1);
    poll(29.9);
    EXPECT_EQ(SystemUI::overlays().size(), 1u);
    poll(30);
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(SystemUI::overlays().empty());
    poll(40);
    EXPECT_EQ(changes, 2);
}

TEST_F(SystemUITest, LampPanelsNeverCount)
{
    show({menu(0x4400001, 100)});
    SystemUI::registerWindow(0x4400001);
    poll(1);
    SystemUI::unregisterWindow(0x4400001);
    EXPECT_TRUE(SystemUI::overlays().empty());
    EXPECT_EQ(changes, 0);
    poll(1.12);
    EXPECT_EQ(changes, 1) << "no longer a lamp panel";
}

TEST_F(SystemUITest, PausesWhileEveryLampIsTuckedAndNothingIsOnScreen)
{
    SystemUI::setActive(false);
    SystemUI::registerWindow(0x4400002); // starts the timer, unless an earlier test did
    // A lamp comes down and tucks away again, whatever an earlier test left the timer doing:
    // polls at once, then at the slow rate a quiet detector pauses.
    SystemUI::setActive(true);
    ASSERT_TRUE(waitUntil([&] { return polls >= 1; }, 2000));
    SystemUI::setActive(false);
    EXPECT_EQ(SystemUI::polling(), SystemUI::Polling::paused);
    const int before = polls;
    EXPECT_TRUE(holdsFor([&] { return polls == before; }, 2600)) << "a slow poll ran";

    // A lamp's own look finds a panel: the detector watches it slowly until it has gone.
    show({menu(3, 100)});
    poll(5);
    EXPECT_EQ(SystemUI::polling(), SystemUI::Polling::slow);
    ASSERT_TRUE(waitUntil([&] { return polls >= before + 2; }, 2600)) << "no slow poll";
    show({});
    ASSERT_TRUE(waitUntil([&] { return SystemUI::polling() == SystemUI::Polling::paused; }, 2600));
    const int after = polls;
    EXPECT_TRUE(holdsFor([&] { return polls == after; }, 2600)) << "a slow poll ran";

    SystemUI::setActive(true);
    EXPECT_EQ(SystemUI::polling(), SystemUI::Polling::fast);
    EXPECT_TRUE(waitUntil([&] { return polls >= after + 3; }, 1000)) << "no fast polls";
    SystemUI::setActive(false);
    SystemUI::unregisterWindow(0x4400002);
}
