// The detector on the private desktop: real popups of another client, this program's own
// windows, and the timer's callback on the main thread.
#include "scene/systemui/SystemUI.h"

#include "../../../platform/x11/desktop/XcbTestWindow.h"

#include "TestSupport.h"

#include <QApplication>
#include <QMenu>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

namespace {

using TestSupport::waitUntil;

// Compares whole rectangles exactly, so it suits windows that stay where the test put them; one
// that a window manager may move needs another check.
bool listed(const QRectF& rect)
{
    const std::vector<QRectF> now = SystemUI::overlays();
    return std::find(now.begin(), now.end(), rect) != now.end();
}

class SystemUIDesktop : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body, so no test runs without a connection.
        ASSERT_TRUE(x.ok());
        SystemUI::updateBar();
    }

    XcbWindowSpec popupAt(int left, int top, int width, int height)
    {
        return XcbWindowSpec::popupMenu(left, top, width, height, "popup", "Popup");
    }

    // As a fixture member the connection outlives the windows that the test bodies create on it.
    XcbTestConnection x;
};

} // namespace

TEST_F(SystemUIDesktop, APopupShowsUpInOnePollAndLeavesWithIt)
{
    XcbTestWindow popup(x, popupAt(700, 5, 200, 300));
    popup.map();
    // One poll without waiting is enough: an override-redirect window is mapped with no window
    // manager in between.
    SystemUI::refreshNow();
    EXPECT_TRUE(listed(QRectF(700, 5, 200, 300)));

    popup.unmap();
    SystemUI::refreshNow();
    EXPECT_FALSE(listed(QRectF(700, 5, 200, 300)));
}

TEST_F(SystemUIDesktop, AManagedDropdownMenuCountsOnceTheWindowManagerShowsIt)
{
    XcbWindowSpec spec = popupAt(300, 40, 160, 120);
    spec.overrideRedirect = false;
    spec.type = "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU";
    XcbTestWindow menu(x, spec);
    menu.map();
    // The window manager decides when and where a managed window shows, so each try polls again
    // and looks for the size, 160 × 120, not the position.
    auto sized = [] {
        SystemUI::refreshNow();
        for (const QRectF& r : SystemUI::overlays()) {
            if (r.size() == QSizeF(160, 120))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(waitUntil(sized));

    XcbWindowSpec normalSpec = spec;
    normalSpec.type = "_NET_WM_WINDOW_TYPE_NORMAL";
    // One pixel wider than the menu, which is still mapped, so the loop at the end can tell the
    // two apart.
    normalSpec.width = 161;
    XcbTestWindow normal(x, normalSpec);
    normal.map();
    // Without this wait the final check could pass merely because the window was not on screen
    // yet.
    ASSERT_TRUE(waitUntil([&] {
        for (const WindowRecord& w : WindowList().snapshot())
            if (w.id == normal.id)
                return true;
        return false;
    })) << "the window never showed";
    SystemUI::refreshNow();
    for (const QRectF& r : SystemUI::overlays())
        EXPECT_NE(r.width(), 161) << "an ordinary window counted as a panel";
}

TEST_F(SystemUIDesktop, WindowsOfThisProgramNeverCount)
{
    QMenu menu;
    menu.addAction(QStringLiteral("Tuck away"));
    menu.addAction(QStringLiteral("Settings…"));
    menu.popup(QPoint(400, 10));
    ASSERT_TRUE(waitUntil([&] { return menu.isVisible(); }));
    const auto onScreen = [&] {
        for (const WindowRecord& w : WindowList().snapshot())
            if (QRectF(w.x, w.y, w.width, w.height) == QRectF(menu.geometry()))
                return true;
        return false;
    };
    // isVisible() is Qt's own state and can be true before the X server shows the window, so the
    // window list is asked as well.
    ASSERT_TRUE(waitUntil(onScreen)) << "the menu never showed";

    XcbTestWindow panel(x, popupAt(1000, -12, 120, 200));
    panel.map();
    SystemUI::registerWindow(panel.id);

    // The menu is on screen as a popup of this process, so only its owner keeps it out.
    const QRectF menuRect(menu.geometry());
    bool seen = false;
    for (const WindowRecord& w : WindowList().snapshot()) {
        if (QRectF(w.x, w.y, w.width, w.height) == menuRect) {
            seen = true;
            EXPECT_TRUE(w.overrideRedirect);
            EXPECT_EQ(w.pid, int(getpid()));
        }
    }
    EXPECT_TRUE(seen);

    SystemUI::refreshNow();
    for (const QRectF& r : SystemUI::overlays()) {
        EXPECT_FALSE(r.intersects(menuRect)) << "this program's own menu counted";
        EXPECT_NE(r, QRectF(1000, -12, 120, 200)) << "a lamp panel counted";
    }
    // The counter-check: once unregistered the same window counts, so it was the registration that
    // kept it out.
    SystemUI::unregisterWindow(panel.id);
    SystemUI::refreshNow();
    EXPECT_TRUE(listed(QRectF(1000, -12, 120, 200)));
}

TEST_F(SystemUIDesktop, ThePollingTimerReportsChangesOnTheMainThread)
{
    int changes = 0;
    bool onMain = true;
    SystemUI::setOnChange([&] {
        ++changes;
        // One callback on another thread leaves this false for good.
        onMain = onMain && QThread::currentThread() == qApp->thread();
    });
    SystemUI::setActive(true);
    SystemUI::registerWindow(0x7fffff0); // starts the polling
    // What the polls found before the test's own popup is not counted.
    SystemUI::refreshNow();
    // Delivers the callbacks already queued, which would otherwise arrive after the reset and be
    // counted as the popup's.
    QCoreApplication::processEvents();
    changes = 0;

    XcbTestWindow popup(x, popupAt(500, 60, 90, 90));
    popup.map();
    // No refreshNow() here, so the popup can only be found by the timer's polls.
    EXPECT_TRUE(waitUntil([&] { return changes > 0 && listed(QRectF(500, 60, 90, 90)); }, 1000))
        << "no fast poll saw the popup";
    popup.unmap();
    EXPECT_TRUE(waitUntil([&] { return changes >= 2; }, 1000));
    EXPECT_FALSE(listed(QRectF(500, 60, 90, 90)));
    EXPECT_TRUE(onMain);
    // The callback refers to locals of this test and must be gone before they are.
    SystemUI::setOnChange(nullptr);
}
