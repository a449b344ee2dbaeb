/*
 * Checks how a self-test run is picked from the command line and which settings it lays over the
 * user's own. SelfTests::chosen gives the run and its folder, or nothing; SelfTests::patched takes
 * the run, the user's settings and two flags for the snapshot's position, and returns an adjusted
 * copy. The tests compare that copy with the user's settings field by field or as a whole.
 */
#include "app/SelfTests.h"

#include <gtest/gtest.h>

using Run = SelfTests::Run;
using Choice = SelfTests::Choice;

TEST(SelfTests, RunIsChosenFromAnyArgument)
{
    struct Case {
        std::vector<std::string> args;
        std::optional<Choice> chosen;
    };
    // Rank decides, not position: a snapshot with a folder comes before bench, and bench before
    // the hover test, so "--hover-test --bench" gives bench. The first argument is searched like
    // the others, and names must match in full and in case.
    const Case cases[] = {
        {{"glowhook"}, std::nullopt},
        {{"glowhook", "--snapshot", "out"}, Choice{Run::snapshot, "out"}},
        {{"glowhook", "-v", "--bench", "--snapshot", "快照"}, Choice{Run::snapshot, "快照"}},
        // The first "--snapshot" takes the next argument, whatever it is.
        {{"glowhook", "--snapshot", "--bench", "--snapshot", "b"},
         Choice{Run::snapshot, "--bench"}},
        // Without a folder it is ignored and the other runs are looked for.
        {{"glowhook", "--hover-test", "--snapshot"}, Choice{Run::hoverTest, {}}},
        {{"glowhook", "--bench", "--snapshot"}, Choice{Run::bench, {}}},
        {{"glowhook", "--hover-test", "--bench"}, Choice{Run::bench, {}}},
        {{"--bench"}, Choice{Run::bench, {}}},
        {{"glowhook", "--Bench", "--hover"}, std::nullopt},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args)
            line += a + " ";
        EXPECT_EQ(SelfTests::chosen(c.args), c.chosen) << line;
    }
}

TEST(SelfTests, SnapshotRunHangsAllThreeLampsApart)
{
    AppSettings user;
    user.bulb.lit = true;
    // An offset unlike the run's 330, so that the check below shows it being replaced.
    user.bulb.offset = 500;
    user.autoHide = false;
    user.gourdlet.cord = 70;
    const AppSettings s = SelfTests::patched(Run::snapshot, user, false, false);
    EXPECT_TRUE(s.gourdlet.enabled && s.bulb.enabled && s.handle.enabled);
    EXPECT_EQ(s.bulb.offset, 330);
    EXPECT_EQ(s.handle.offset, 470);
    EXPECT_EQ(s.hideDelay, 8);
    // Everything else is the user's.
    AppSettings rest = s;
    rest.bulb.enabled = rest.handle.enabled = false;
    rest.bulb.offset = 500;
    rest.handle.offset = user.handle.offset;
    rest.hideDelay = user.hideDelay;
    EXPECT_EQ(rest, user);
}

TEST(SelfTests, SnapshotRunHangsBelowThePanelOrAtTheTopEdge)
{
    struct Case {
        bool user, below, top, expected;
    };
    // The result is (user or below) and not top: the below flag can turn the setting on, and the
    // top flag overrides both.
    const Case cases[] = {
        {false, false, false, false}, {true, false, false, true}, {false, true, false, true},
        {true, false, true, false},   {false, true, true, false},
    };
    for (const Case& c : cases) {
        AppSettings user;
        user.belowMenuBar = c.user;
        EXPECT_EQ(SelfTests::patched(Run::snapshot, user, c.below, c.top).belowMenuBar, c.expected)
            << c.user << c.below << c.top;
    }
}

TEST(SelfTests, BenchLightsAllThreeAndHoverHangsOnlyTheGourdlet)
{
    // Most fields start opposite to what a run should set, so a value that was merely passed
    // through would fail the checks.
    AppSettings user;
    user.gourdlet.enabled = false;
    user.gourdlet.lit = false;
    user.bulb.enabled = true;
    user.handle.enabled = true;
    user.autoHide = false;
    user.onboarded = false;

    // The below flag is passed as true on purpose, to show that this run ignores it.
    const AppSettings bench = SelfTests::patched(Run::bench, user, true, false);
    EXPECT_TRUE(bench.gourdlet.enabled && bench.bulb.enabled && bench.handle.enabled);
    EXPECT_TRUE(bench.gourdlet.lit && bench.bulb.lit && bench.handle.lit);
    EXPECT_EQ(bench.bulb.offset, 330);
    EXPECT_EQ(bench.handle.offset, 470);
    // GH_BELOW is the snapshot run's alone.
    EXPECT_FALSE(bench.belowMenuBar);

    const AppSettings hover = SelfTests::patched(Run::hoverTest, user, false, false);
    EXPECT_TRUE(hover.gourdlet.enabled);
    EXPECT_FALSE(hover.bulb.enabled || hover.handle.enabled);
    EXPECT_TRUE(hover.autoHide);
    // Shorter than the snapshot run's delay of 8.
    EXPECT_EQ(hover.hideDelay, 2);
    // A welcomed user with auto-hide: the Gourdlet starts tucked away.
    EXPECT_TRUE(hover.onboarded);
    // Unlike bench, this run does not switch the light on: the user's false is still there.
    EXPECT_FALSE(hover.gourdlet.lit);
}
