/*
 * Turns the settings of each lamp kind into one common look, chooses the ember colour by kind and
 * limits the sizes. Fields a kind does not use keep their defaults, so they cannot make two looks
 * of that kind differ.
 */
#include "scene/PendantLook.h"

#include "model/SettingsRanges.h"

namespace {

// A lamp of `kind` on the cord its settings give.
template <typename Config>
PendantLook hanging(PendantLook::Kind kind, const Config& c)
{
    // Config needs only the members cord and cordStyle; what is particular to a kind is filled in
    // by the overload of PendantLook::of.
    PendantLook look;
    look.kind = kind;
    look.cordLen = c.cord;
    look.cord = c.cordStyle;
    return look;
}

} // namespace

PendantLook PendantLook::of(const GourdletConfig& c)
{
    PendantLook look = hanging(Kind::gourdlet, c);
    look.gourdlet = Gourdlet{c.seed, c.carve, c.skin, c.theme, c.size};
    return look;
}

PendantLook PendantLook::of(const BulbConfig& c)
{
    PendantLook look = hanging(Kind::bulb, c);
    look.finish = c.finish;
    look.bulbScale = c.scale;
    return look;
}

PendantLook PendantLook::of(const HandleConfig& c)
{
    PendantLook look = hanging(Kind::handle, c);
    look.finish = c.finish;
    look.handle = c.shape;
    return look;
}

RGBA PendantLook::emberColor() const
{
    switch (kind) {
    case Kind::gourdlet:
        // The theme's own alpha is replaced by 1. A default look is a Gourdlet without parameters,
        // so the optional must be tested before use.
        return gourdlet ? gourdlet->theme.halo().alpha(1) : RGBA(1, 0.5, 0.1);
    case Kind::bulb:
        return RGBA(1, 0.78, 0.45);
    case Kind::handle:
        return RGBA(1, 0.85, 0.6);
    }
    return RGBA(1, 0.5, 0.1);
}

const char* PendantLook::kindName() const
{
    switch (kind) {
    case Kind::gourdlet:
        return "gourdlet";
    case Kind::bulb:
        return "bulb";
    case Kind::handle:
        return "handle";
    }
    return "gourdlet";
}

PendantLook PendantLook::clampedToSettings() const
{
    PendantLook look = *this;
    // Supplies the fallbacks for values that are not finite, such as a cord length of 40 for each
    // kind.
    const PendantLook defaults;
    switch (kind) {
    case Kind::gourdlet:
        look.cordLen = SettingsRanges::gourdletCord.clamp(cordLen, defaults.cordLen);
        break;
    case Kind::bulb:
        look.cordLen = SettingsRanges::bulbCord.clamp(cordLen, defaults.cordLen);
        break;
    case Kind::handle:
        look.cordLen = SettingsRanges::handleCord.clamp(cordLen, defaults.cordLen);
        break;
    }
    look.bulbScale = SettingsRanges::bulbScale.clamp(bulbScale, defaults.bulbScale);
    if (look.gourdlet)
        look.gourdlet->size = SettingsRanges::gourdletSize.clamp(gourdlet->size, Gourdlet{}.size);
    return look;
}
