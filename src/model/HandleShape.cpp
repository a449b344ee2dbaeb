/*
 * Maps each handle shape to its stored text and title through one table indexed by the enum.
 */
#include "model/HandleShape.h"

namespace {

// Keep the enum's order: bell is 2 and reads rows[2].
constexpr OptionNames rows[] = {
    {"ring", "圆环", "Ring"},
    {"toggle", "木棒横柄", "Toggle bar"},
    {"bell", "铃铛坠", "Bell pull"},
    {"acorn", "橡果坠", "Acorn"},
};

} // namespace

std::optional<HandleShape> HandleShape::fromRawValue(const QString& raw)
{
    return optionFromRawValue(allCases(), raw);
}

QString HandleShape::rawValue() const
{
    return rows[static_cast<int>(v)].rawValue();
}

QString HandleShape::title() const
{
    return rows[static_cast<int>(v)].title();
}
