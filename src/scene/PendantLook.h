// What a hanging lamp looks like: its kind, cord, finish, bulb size, handle shape and, for the
// Gourdlet, the parameters its gourd grows from.
#pragma once

#include "model/BulbConfig.h"
#include "model/CarveStyle.h"
#include "model/CordStyle.h"
#include "model/Finish.h"
#include "model/GlowTheme.h"
#include "model/GourdletConfig.h"
#include "model/GourdletSkin.h"
#include "model/HandleConfig.h"
#include "model/HandleShape.h"
#include "model/RGBA.h"

#include <cstdint>
#include <optional>

struct PendantLook {
    enum class Kind { gourdlet, bulb, handle };

    struct Gourdlet {
        std::int64_t seed = 11;
        CarveStyle carve = CarveStyle::classic;
        GourdletSkin skin = GourdletSkin::orange;
        GlowTheme theme = GlowTheme::candle;
        double size = 104;
        bool operator==(const Gourdlet&) const = default;
    };

    Kind kind = Kind::gourdlet;
    double cordLen = 40;
    CordStyle cord = CordStyle::black;
    Finish finish = Finish::black;
    double bulbScale = 1;
    HandleShape handle = HandleShape::ring;
    std::optional<Gourdlet> gourdlet;

    // The look each lamp's settings give.
    static PendantLook of(const GourdletConfig& c);
    static PendantLook of(const BulbConfig& c);
    static PendantLook of(const HandleConfig& c);

    // The colour of the glow left at the hook of a retracted lit lamp (alpha 1).
    RGBA emberColor() const;
    // The kind's name in log lines: "gourdlet", "bulb" or "handle".
    const char* kindName() const;
    // The look with its cord length, bulb scale and gourd size brought into the settings
    // window's ranges (values that are not finite take the defaults): what a lamp and its
    // window are built from.
    PendantLook clampedToSettings() const;

    bool operator==(const PendantLook&) const = default;
};
