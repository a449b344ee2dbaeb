/*
 * Keeps each cord's names, colours and width in one table row, picked by the enum's numeric value.
 * Reading stored text goes the other way, through the shared option lookup over allCases().
 */
#include "model/CordStyle.h"

namespace {

struct Row {
    OptionNames names;
    RGBA base;
    RGBA braid;
    double width;
};

// Rows follow the enum's order, as the index is not checked: jute is 2 and reads rows[2].
constexpr Row rows[] = {
    {{"black", "黑色布线", "Black fabric"}, {0.08, 0.075, 0.07, 1}, {0.85, 0.8, 0.7, 0.28}, 2.6},
    {{"white", "白色布线", "White fabric"}, {0.9, 0.89, 0.86, 1}, {0.62, 0.6, 0.56, 0.28}, 2.6},
    {{"jute", "麻绳", "Jute twine"}, {0.6, 0.48, 0.3, 1}, {0.32, 0.22, 0.1, 0.65}, 2.4},
    {{"orange", "Gourdlet橙", "Gourdlet orange"},
     {0.93, 0.45, 0.08, 1},
     {0.35, 0.12, 0.02, 0.5},
     2.6},
    {{"candy", "红白拐杖糖", "Candy stripe"}, {0.95, 0.94, 0.92, 1}, {0.85, 0.08, 0.1, 1}, 2.6},
};

} // namespace

std::optional<CordStyle> CordStyle::fromRawValue(const QString& raw)
{
    return optionFromRawValue(allCases(), raw);
}

QString CordStyle::rawValue() const
{
    return rows[static_cast<int>(v)].names.rawValue();
}

QString CordStyle::title() const
{
    return rows[static_cast<int>(v)].names.title();
}

RGBA CordStyle::base() const
{
    return rows[static_cast<int>(v)].base;
}

// Alpha differs by row, from 0.28 for black to 1 for candy.
RGBA CordStyle::braid() const
{
    return rows[static_cast<int>(v)].braid;
}

double CordStyle::width() const
{
    return rows[static_cast<int>(v)].width;
}
