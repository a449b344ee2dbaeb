// The carved-gourd lamp's configuration.
#pragma once

#include "model/CarveStyle.h"
#include "model/CordStyle.h"
#include "model/GlowTheme.h"
#include "model/GourdletSkin.h"
#include "model/LampAction.h"

#include <cstdint>

struct GourdletConfig {
    bool enabled = true;
    // Points from the right edge of the menu-bar screen to the hanging point.
    double offset = 150;
    // Size of the gourd in points.
    double size = 104;
    // Cord length in points.
    double cord = 40;
    CordStyle cordStyle = CordStyle::jute;
    GourdletSkin skin = GourdletSkin::orange;
    CarveStyle carve = CarveStyle::classic;
    GlowTheme theme = GlowTheme::candle;
    // The gourd's shape and face grow from it.
    std::int64_t seed = 11;
    // Strength of the flame's flicker and of the glow, 0...1.
    double flicker = 0.6;
    double glow = 0.85;
    LampAction action = {.kind = ActionKind::darkMode};
    bool lit = true;

    // The fields whose change needs a new lamp, joined by "|"; flicker, glow, action and lit
    // are applied to a live lamp and are left out.
    QString structure() const;

    // A seed for a new gourd, 1 to 999999, from the system's random generator.
    static std::int64_t randomSeed();

    bool operator==(const GourdletConfig&) const = default;
};
