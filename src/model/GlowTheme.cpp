/*
 * Gives each theme its names and three light colours from one table row, picked by the enum's
 * numeric value.
 */
#include "model/GlowTheme.h"

namespace {

struct Row {
    OptionNames names;
    RGBA core;
    RGBA mid;
    RGBA halo;
};

// Rows stay in enum order: ghost is 1 and reads rows[1]. In each row the core is the palest colour
// and the halo the most saturated, all with alpha 1.
constexpr Row rows[] = {
    {{"candle", "烛火", "Candlelight"}, {1, 0.95, 0.75, 1}, {1, 0.62, 0.14, 1}, {1, 0.52, 0.1, 1}},
    {{"ghost", "幽绿鬼火", "Ghostly green"},
     {0.9, 1, 0.8, 1},
     {0.45, 1, 0.3, 1},
     {0.35, 1, 0.3, 1}},
    {{"witch", "女巫紫", "Witch purple"}, {1, 0.88, 1, 1}, {0.72, 0.38, 1, 1}, {0.65, 0.3, 1, 1}},
    {{"blood", "血月红", "Blood moon"}, {1, 0.84, 0.66, 1}, {1, 0.26, 0.08, 1}, {1, 0.16, 0.06, 1}},
};

} // namespace

std::optional<GlowTheme> GlowTheme::fromRawValue(const QString& raw)
{
    return optionFromRawValue(allCases(), raw);
}

QString GlowTheme::rawValue() const
{
    return rows[static_cast<int>(v)].names.rawValue();
}

QString GlowTheme::title() const
{
    return rows[static_cast<int>(v)].names.title();
}

RGBA GlowTheme::core() const
{
    return rows[static_cast<int>(v)].core;
}

RGBA GlowTheme::mid() const
{
    return rows[static_cast<int>(v)].mid;
}

RGBA GlowTheme::halo() const
{
    return rows[static_cast<int>(v)].halo;
}
