// The detector's polls on synthetic window lists: what it publishes and when it says so.
#include "scene/systemui/SystemUI.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

class SystemUITest : public testing::Test {
protected:
    void SetUp() override
    {
        SystemUI::updateBar(); // the offscreen screen: 800 × 600, no top panel
        SystemUI::setWindowSource([this] { return windows; }, [this] { return now; });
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

    std::vector<WindowRecord> windows;
    double now = 0;
    int changes = 0;
};

} // namespace

TEST_F(SystemUITest, CallsBackOncePerChangeOfTheOverlays)
{
    poll(1);
    EXPECT_EQ(changes, 0) << "nothing before, nothing now";

    windows = {menu(1, 100)};
    poll(2);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(SystemUI::overlays(), std::vector<QRectF>{QRectF(100, 24, 160, 200)});
    poll(2.12);
    EXPECT_EQ(changes, 1) << "the same overlays again";

    windows = {menu(1, 100), menu(2, 400)};
    poll(2.24);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(SystemUI::overlays().size(), 2u);

    windows = {menu(2, 400)};
    poll(2.36);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(SystemUI::overlays(), std::vector<QRectF>{QRectF(400, 24, 160, 200)});

    windows = {menu(2, 420)}; // moved
    poll(2.48);
    EXPECT_EQ(changes, 4);

    windows.clear();
    poll(2.6);
    poll(2.72);
    EXPECT_EQ(changes, 5);
    EXPECT_TRUE(SystemUI::overlays().empty());
}

TEST_F(SystemUITest, ReportsAPanelThatStaysWhenItAppearsAndWhenItDropsOut)
{
    windows = {menu(7, 100)};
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
    windows = {menu(0x4400001, 100)};
    SystemUI::registerWindow(0x4400001);
    poll(1);
    SystemUI::unregisterWindow(0x4400001);
    EXPECT_TRUE(SystemUI::overlays().empty());
    EXPECT_EQ(changes, 0);
    poll(1.12);
    EXPECT_EQ(changes, 1) << "no longer a lamp panel";
}
