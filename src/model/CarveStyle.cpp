/*
 * Maps each carving style to its stored text and title through one table indexed by the enum.
 */
#include "model/CarveStyle.h"

namespace {

// Keep the enum's order: cute is 2 and reads rows[2].
constexpr OptionNames rows[] = {
    {"classic", "经典三角眼", "Classic"},
    {"spooky", "獠牙鬼脸", "Spooky"},
    {"cute", "圆眼笑脸", "Cute"},
    {"mixed", "随缘", "Surprise me"},
};

} // namespace

std::optional<CarveStyle> CarveStyle::fromRawValue(const QString& raw)
{
    return optionFromRawValue(allCases(), raw);
}

QString CarveStyle::rawValue() const
{
    return rows[static_cast<int>(v)].rawValue();
}

QString CarveStyle::title() const
{
    return rows[static_cast<int>(v)].title();
}
