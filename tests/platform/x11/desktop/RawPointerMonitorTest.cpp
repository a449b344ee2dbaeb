// Global pointer moves, clicks and the button mask, driven by xdotool on the private desktop.
#include "platform/x11/RawPointerMonitor.h"
#include "platform/x11/PointerButtons.h"

#include "XcbTestWindow.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using TestSupport::waitUntil;

void xdotool(const QStringList& arguments)
{
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0) << "xdotool failed";
}

using Kind = RawPointerMonitor::Kind;

// Clicks land on a window of the test's own, never on the desktop, where the window manager
// would open its menus.
class GlobalPointer : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.ok());
        XcbWindowSpec spec;
        spec.width = 1000;
        spec.height = 800;
        spec.overrideRedirect = true;
        pad.emplace(x, spec);
        pad->map();
    }

    XcbTestConnection x;
    std::optional<XcbTestWindow> pad;
};

} // namespace

TEST_F(GlobalPointer, RawMonitorSeesMovesAndClicksAnywhereOnTheDesktop)
{
    std::vector<RawPointerMonitor::Event> events;
    RawPointerMonitor monitor([&](const RawPointerMonitor::Event& e) { events.push_back(e); });
    ASSERT_TRUE(monitor.start());
    EXPECT_TRUE(monitor.start()) << "a second start is harmless";

    // A mouse moves relatively; an absolute XTest move (plain `xdotool mousemove`) is a warp,
    // for which the X server makes no raw event.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("100"), QStringLiteral("100")});
    xdotool({QStringLiteral("mousemove_relative"), QStringLiteral("40"), QStringLiteral("30")});
    ASSERT_TRUE(waitUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events.front().kind, Kind::Motion);

    events.clear();
    xdotool({QStringLiteral("click"), QStringLiteral("3")});
    auto saw = [&](Kind kind) {
        for (const auto& e : events) {
            if (e.kind == kind && e.button == 3)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(waitUntil([&] { return saw(Kind::ButtonRelease); }));
    EXPECT_TRUE(saw(Kind::ButtonPress));

    monitor.stop();
    EXPECT_FALSE(monitor.isRunning());
    events.clear();
    // A second monitor sees the same events: once it has the release, so would the first.
    bool witnessed = false;
    RawPointerMonitor witness([&](const RawPointerMonitor::Event& e) {
        witnessed = witnessed || e.kind == Kind::ButtonRelease;
    });
    ASSERT_TRUE(witness.start());
    xdotool({QStringLiteral("mousemove_relative"), QStringLiteral("20"), QStringLiteral("20")});
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(waitUntil([&] { return witnessed; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(events.empty()) << "events after stop()";
}

TEST_F(GlobalPointer, RawMonitorHandlerMayStopTheMonitor)
{
    int calls = 0;
    RawPointerMonitor* self = nullptr;
    RawPointerMonitor monitor([&](const RawPointerMonitor::Event&) {
        ++calls;
        self->stop();
    });
    self = &monitor;
    ASSERT_TRUE(monitor.start());
    // A second monitor sees the same events: once it has the release, so would the first.
    bool witnessed = false;
    RawPointerMonitor witness([&](const RawPointerMonitor::Event& e) {
        witnessed = witnessed || e.kind == Kind::ButtonRelease;
    });
    ASSERT_TRUE(witness.start());
    xdotool({QStringLiteral("click"), QStringLiteral("1")}); // press and release, one batch
    ASSERT_TRUE(waitUntil([&] { return calls > 0 && witnessed; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(monitor.isRunning());
}

TEST_F(GlobalPointer, PointerButtonsReportAButtonHeldDownAnywhere)
{
    xdotool({QStringLiteral("mousemove"), QStringLiteral("700"), QStringLiteral("500")});
    EXPECT_EQ(PointerButtons::pressed(), Qt::NoButton);
    xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    EXPECT_EQ(PointerButtons::pressed(), Qt::LeftButton);
    xdotool({QStringLiteral("mousedown"), QStringLiteral("3")});
    EXPECT_EQ(PointerButtons::pressed(), Qt::LeftButton | Qt::RightButton);
    xdotool({QStringLiteral("mouseup"), QStringLiteral("3")});
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    EXPECT_EQ(PointerButtons::pressed(), Qt::NoButton);
}
