// What the settings ask of each lamp (enabled, rebuild key, look, offset, light), and the rule
// that decides which lamps a rebuild tears down and makes again.
#pragma once

#include "model/AppSettings.h"
#include "model/LampID.h"
#include "scene/PendantLook.h"

#include <QString>

#include <array>
#include <map>
#include <optional>
#include <vector>

// Why the lamps are being rebuilt; decides whether new lamps start tucked away.
enum class BuildReason { launch, screens, settings, selfTest };

struct LampPlan {
    LampID id;
    bool enabled = false;
    // The settings that need a new lamp when they change: the lamp's structure string followed
    // by the layout key.
    QString key;
    PendantLook look;
    double offset = 0;
    bool lit = false;
    LampAction action;
};

// The three plans in the fixed order gourdlet, bulb, handle.
std::array<LampPlan, 3> lampPlans(const AppSettings& s);

// A lamp as a rebuild finds it.
struct ExistingLamp {
    QString key;
    bool hidden = false;
};

struct RebuildStep {
    LampID id;
    // Tear the existing lamp down first.
    bool tearDown = false;
    // Then make it from the plan, tucked away or not.
    bool make = false;
    bool tucked = false;
};

// The steps of a rebuild, in lamp order; lamps that stay as they are get no step.
// `tuckAtLaunch` is the settings' autoHide and onboarded both set.
std::vector<RebuildStep> rebuildSteps(const std::array<LampPlan, 3>& plans,
                                      const std::map<LampID::Value, ExistingLamp>& existing,
                                      BuildReason reason, bool force, bool tuckAtLaunch);
