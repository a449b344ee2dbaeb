/*
 * Turns the settings into one plan per lamp, then compares the plans with the lamps that exist to
 * get the steps of a rebuild. Both functions only compute values; tearing down and making lamps is
 * left to the caller.
 */
#include "app/LampPlan.h"

std::array<LampPlan, 3> lampPlans(const AppSettings& s)
{
    const QString layout = s.layoutKey();

    LampPlan gourdlet;
    gourdlet.id = LampID::gourdlet;
    gourdlet.enabled = s.gourdlet.enabled;
    gourdlet.key = s.gourdlet.structure() + layout;
    gourdlet.look = PendantLook::of(s.gourdlet);
    gourdlet.offset = s.gourdlet.offset;
    gourdlet.lit = s.gourdlet.lit;
    gourdlet.action = s.gourdlet.action;

    LampPlan bulb;
    bulb.id = LampID::bulb;
    bulb.enabled = s.bulb.enabled;
    bulb.key = s.bulb.structure() + layout;
    bulb.look = PendantLook::of(s.bulb);
    bulb.offset = s.bulb.offset;
    bulb.lit = s.bulb.lit;
    bulb.action = s.bulb.action;

    LampPlan handle;
    handle.id = LampID::handle;
    handle.enabled = s.handle.enabled;
    handle.key = s.handle.structure() + layout;
    handle.look = PendantLook::of(s.handle);
    handle.offset = s.handle.offset;
    handle.lit = s.handle.lit;
    handle.action = s.handle.action;

    return {gourdlet, bulb, handle};
}

std::vector<RebuildStep> rebuildSteps(const std::array<LampPlan, 3>& plans,
                                      const std::map<LampID::Value, ExistingLamp>& existing,
                                      BuildReason reason, bool force, bool tuckAtLaunch)
{
    std::vector<RebuildStep> steps;
    for (const LampPlan& plan : plans) {
        const auto found = existing.find(plan.id);
        const bool exists = found != existing.end();
        if (!force) {
            // Without force the key alone decides for an existing lamp, before enabled is looked
            // at. Switching a lamp off therefore has to change its key, or the lamp stays.
            if (exists && found->second.key == plan.key)
                continue;
            if (!plan.enabled && !exists)
                continue;
        }
        // Still needed when force is set: a disabled lamp that does not exist would otherwise get
        // a step that neither tears down nor makes.
        if (!exists && !plan.enabled)
            continue;

        RebuildStep step;
        step.id = plan.id;
        step.tearDown = exists;
        step.make = plan.enabled;
        switch (reason) {
        case BuildReason::settings:
        case BuildReason::selfTest:
            step.tucked = false;
            break;
        case BuildReason::screens:
            // A change of screens keeps a lamp as it was, tucked or hanging. A lamp that had not
            // existed starts as it would at launch.
            step.tucked = exists ? found->second.hidden : tuckAtLaunch;
            break;
        case BuildReason::launch:
            step.tucked = tuckAtLaunch;
            break;
        }
        steps.push_back(step);
    }
    return steps;
}
