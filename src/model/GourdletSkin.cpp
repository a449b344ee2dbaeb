/*
 * Maps each skin to its stored text and title through one table indexed by the enum.
 */
#include "model/GourdletSkin.h"

namespace {

// Keep the enum's order: heirloom is 3 and reads rows[3], the last.
constexpr OptionNames rows[] = {
    {"orange", "经典橙", "Classic orange"},
    {"cinderella", "灰姑娘红", "Cinderella red"},
    {"ghost", "幽灵白", "Ghost white"},
    {"heirloom", "老品种花皮", "Heirloom"},
};

} // namespace

std::optional<GourdletSkin> GourdletSkin::fromRawValue(const QString& raw)
{
    return optionFromRawValue(allCases(), raw);
}

QString GourdletSkin::rawValue() const
{
    return rows[static_cast<int>(v)].rawValue();
}

QString GourdletSkin::title() const
{
    return rows[static_cast<int>(v)].title();
}
