// The glass-bulb lamp's configuration.
#pragma once

#include "model/CordStyle.h"
#include "model/Finish.h"
#include "model/LampAction.h"

struct BulbConfig {
    bool enabled = false;
    // Points from the right edge of the menu-bar screen.
    double offset = 260;
    // Size factor of the bulb drawing; 1 is its natural size.
    double scale = 1.0;
    // Cord length in points.
    double cord = 34;
    Finish finish = Finish::black;
    CordStyle cordStyle = CordStyle::black;
    LampAction action = {.kind = ActionKind::lightMode};
    bool lit = false;

    // The fields whose change needs a new lamp, joined by "|" (not the action or lit state).
    QString structure() const;

    bool operator==(const BulbConfig&) const = default;
};
