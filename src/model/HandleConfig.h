// The pull-cord handle's configuration.
#pragma once

#include "model/CordStyle.h"
#include "model/Finish.h"
#include "model/HandleShape.h"
#include "model/LampAction.h"

struct HandleConfig {
    bool enabled = false;
    // Points from the right edge of the menu-bar screen.
    double offset = 330;
    // Cord length in points.
    double cord = 60;
    HandleShape shape = HandleShape::ring;
    Finish finish = Finish::nickel;
    CordStyle cordStyle = CordStyle::white;
    LampAction action = {.kind = ActionKind::keepAwake};
    bool lit = false;

    // The fields whose change needs a new lamp, joined by "|" (not the action or lit state).
    QString structure() const;

    bool operator==(const HandleConfig&) const = default;
};
