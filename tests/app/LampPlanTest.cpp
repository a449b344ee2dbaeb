/*
 * Checks the way from settings to lamps on screen in its two stages. lampPlans turns the settings
 * into plans with an id, a key, a look and an enabled flag; rebuildSteps compares plans with the
 * lamps that exist and says which to tear down, which to make and which to start tucked away. Most
 * tests hang lamps from one group of settings with built, change the settings and look at the
 * steps that follow.
 */
#include "app/LampPlan.h"

#include <gtest/gtest.h>

namespace {

// Stands for the lamps already hung from these settings. Disabled lamps are left out of the map,
// and an absent id is what makes a lamp count as not existing.
std::map<LampID::Value, ExistingLamp> built(const AppSettings& s, bool hidden = false)
{
    std::map<LampID::Value, ExistingLamp> lamps;
    for (const LampPlan& plan : lampPlans(s)) {
        if (plan.enabled)
            lamps[plan.id] = {plan.key, hidden};
    }
    return lamps;
}

// Keeps the order of the steps, so comparing the result checks the order as well. Steps that only
// tear down are dropped.
std::vector<LampID::Value> made(const std::vector<RebuildStep>& steps)
{
    std::vector<LampID::Value> ids;
    for (const RebuildStep& step : steps) {
        if (step.make)
            ids.push_back(step.id);
    }
    return ids;
}

} // namespace

TEST(LampPlan, PlansFollowTheSettings)
{
    AppSettings s;
    s.bulb.scale = 1.3;
    s.handle.shape = HandleShape::fromRawValue("acorn").value_or(HandleShape::ring);
    // The tests below use the plans by position: the Gourdlet first, then the bulb, then the
    // handle.
    const auto plans = lampPlans(s);
    EXPECT_EQ(plans[0].id, LampID::gourdlet);
    EXPECT_EQ(plans[0].key, s.gourdlet.structure() + "false");
    // An assertion, because the next line dereferences the optional.
    ASSERT_TRUE(plans[0].look.gourdlet);
    EXPECT_EQ(plans[0].look.gourdlet->seed, s.gourdlet.seed);
    EXPECT_EQ(plans[0].look.finish, Finish::black);
    EXPECT_EQ(plans[1].look.bulbScale, 1.3);
    EXPECT_FALSE(plans[1].look.gourdlet);
    EXPECT_EQ(plans[2].look.handle, s.handle.shape);
    // The bulb's scale of 1.3 must not carry over to the handle.
    EXPECT_EQ(plans[2].look.bulbScale, 1);
}

TEST(LampPlan, RebuildKeepsLampsWhoseKeyIsUnchanged)
{
    AppSettings s;
    s.bulb.enabled = true;
    const auto lamps = built(s);
    // Light and action are not part of the key.
    s.gourdlet.lit = !s.gourdlet.lit;
    s.bulb.action.kind = ActionKind::mute;
    // The last two arguments are force and tuckAtLaunch. Without force, equal keys give no steps
    // at all.
    EXPECT_TRUE(rebuildSteps(lampPlans(s), lamps, BuildReason::settings, false, true).empty());
}

TEST(LampPlan, RebuildRuleTable)
{
    AppSettings s;
    s.bulb.enabled = true;
    const auto lamps = built(s);

    AppSettings below = s;
    below.belowMenuBar = true;
    // The menu bar setting is part of the key, so both existing lamps are torn down and made
    // again. They are not tucked although tuckAtLaunch is true, since the reason is a settings
    // change.
    auto steps = rebuildSteps(lampPlans(below), lamps, BuildReason::settings, false, true);
    EXPECT_EQ(made(steps), (std::vector<LampID::Value>{LampID::gourdlet, LampID::bulb}));
    for (const RebuildStep& step : steps) {
        EXPECT_TRUE(step.tearDown);
        EXPECT_FALSE(step.tucked);
    }

    AppSettings noBulb = s;
    noBulb.bulb.enabled = false;
    // The bulb exists but is no longer enabled, which gives a step that tears down and makes
    // nothing. The Gourdlet's key is unchanged, so it gets no step.
    steps = rebuildSteps(lampPlans(noBulb), lamps, BuildReason::settings, false, true);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].id, LampID::bulb);
    EXPECT_TRUE(steps[0].tearDown);
    EXPECT_FALSE(steps[0].make);

    // A disabled lamp that does not exist is skipped, even when forced.
    steps = rebuildSteps(lampPlans(s), lamps, BuildReason::screens, true, false);
    EXPECT_EQ(made(steps), (std::vector<LampID::Value>{LampID::gourdlet, LampID::bulb}));
}

TEST(LampPlan, TuckedStartByReason)
{
    AppSettings s;
    s.bulb.enabled = true;
    auto hiddenLamps = built(s, true);
    // The Gourdlet stays as an existing, hidden lamp, while the bulb now counts as new.
    hiddenLamps.erase(LampID::bulb);

    struct Case {
        BuildReason reason;
        bool force;
        bool tuckAtLaunch;
        bool gourdletTucked; // exists, hidden
        bool bulbTucked;     // new
    };
    // At launch both lamps follow tuckAtLaunch. After a screen change an existing lamp stays
    // hidden if it was, and a new one follows tuckAtLaunch: with false, the Gourdlet is tucked and
    // the bulb is not. For settings and self-tests both show, even with tuckAtLaunch true.
    const Case cases[] = {
        {BuildReason::launch, true, true, true, true},
        {BuildReason::launch, true, false, false, false},
        {BuildReason::screens, true, false, true, false},
        {BuildReason::screens, true, true, true, true},
        {BuildReason::settings, true, true, false, false},
        {BuildReason::selfTest, true, true, false, false},
    };
    for (const Case& c : cases) {
        const auto steps =
            rebuildSteps(lampPlans(s), hiddenLamps, c.reason, c.force, c.tuckAtLaunch);
        ASSERT_EQ(steps.size(), 2u);
        EXPECT_EQ(steps[0].tucked, c.gourdletTucked) << int(c.reason);
        EXPECT_EQ(steps[1].tucked, c.bulbTucked) << int(c.reason);
    }
}
