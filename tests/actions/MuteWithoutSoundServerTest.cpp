// A mute lamp with no sound server to talk to: its state is unknown, switching it reports the
// failure on the main thread, and nothing hangs.
#include "ActionsFixture.h"

using namespace ActionsTesting;

namespace {

using MuteWithoutSoundServer = ActionsTest;

TEST_F(MuteWithoutSoundServer, StateIsUnknownAndSwitchingReportsTheFailure)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A fresh copy of the program, whose sound connection has never been made.
    EXPECT_EXIT(
        {
            setenv("PULSE_SERVER", ("unix:" + dir("no-server") + "/native").toUtf8(), 1);
            if (Actions::mirroredState(action(ActionKind::mute)).has_value())
                std::exit(10);
            std::optional<bool> report;
            Actions::setOnFailure([&](bool noSetting) { report = noSetting; });
            // Unknown counts as different: the mute is tried, and fails.
            Actions::perform(action(ActionKind::mute), true, "bulb");
            if (!waitUntil([&] { return report.has_value(); }, 10000))
                std::exit(11);
            std::exit(*report ? 12 : 0);
        },
        testing::ExitedWithCode(0), "Glowhook mute error: ");
}

} // namespace
