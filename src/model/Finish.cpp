/*
 * Describes each finish by one table row with its names and its six gradient stops, picked by the
 * enum's numeric value. The metal and wood groups are not in the table but listed by hand in their
 * own methods, so a new finish touches the enum, allCases(), the table and perhaps a group.
 */
#include "model/Finish.h"

namespace {

struct Row {
    OptionNames names;
    std::array<Finish::Stop, 6> stops;
};

// Row order must equal enum order: brass is 2 and reads rows[2]. Each row needs all six stops,
// because a shorter list still compiles and the missing ones get location 0, after the stop at 1.
constexpr Row rows[] = {
    {{"black", "哑光黑", "Matte black"},
     {{{0, {0.03, 0.03, 0.035, 1}},
       {0.2, {0.11, 0.11, 0.12, 1}},
       {0.36, {0.3, 0.3, 0.32, 1}},
       {0.5, {0.13, 0.13, 0.14, 1}},
       {0.82, {0.07, 0.07, 0.075, 1}},
       {1, {0.02, 0.02, 0.02, 1}}}}},
    {{"nickel", "拉丝镍", "Brushed nickel"},
     {{{0, {0.3, 0.31, 0.33, 1}},
       {0.18, {0.62, 0.63, 0.66, 1}},
       {0.34, {0.96, 0.97, 0.98, 1}},
       {0.5, {0.7, 0.71, 0.74, 1}},
       {0.8, {0.44, 0.45, 0.48, 1}},
       {1, {0.22, 0.23, 0.25, 1}}}}},
    {{"brass", "做旧黄铜", "Aged brass"},
     {{{0, {0.26, 0.19, 0.09, 1}},
       {0.18, {0.52, 0.41, 0.22, 1}},
       {0.34, {0.86, 0.76, 0.52, 1}},
       {0.5, {0.62, 0.5, 0.28, 1}},
       {0.8, {0.38, 0.29, 0.14, 1}},
       {1, {0.2, 0.14, 0.06, 1}}}}},
    {{"copper", "紫铜", "Copper"},
     {{{0, {0.25, 0.11, 0.06, 1}},
       {0.18, {0.55, 0.27, 0.16, 1}},
       {0.34, {0.95, 0.66, 0.5, 1}},
       {0.5, {0.68, 0.36, 0.22, 1}},
       {0.8, {0.4, 0.18, 0.1, 1}},
       {1, {0.2, 0.08, 0.04, 1}}}}},
    {{"porcelain", "白瓷", "Porcelain"},
     {{{0, {0.62, 0.62, 0.6, 1}},
       {0.2, {0.86, 0.86, 0.84, 1}},
       {0.36, {1, 1, 0.99, 1}},
       {0.55, {0.93, 0.93, 0.91, 1}},
       {0.85, {0.76, 0.76, 0.74, 1}},
       {1, {0.58, 0.58, 0.56, 1}}}}},
    {{"walnut", "胡桃木", "Walnut"},
     {{{0, {0.13, 0.07, 0.04, 1}},
       {0.2, {0.27, 0.16, 0.09, 1}},
       {0.38, {0.45, 0.3, 0.18, 1}},
       {0.55, {0.32, 0.2, 0.11, 1}},
       {0.85, {0.19, 0.11, 0.06, 1}},
       {1, {0.11, 0.06, 0.03, 1}}}}},
    {{"oak", "橡木", "Oak"},
     {{{0, {0.36, 0.25, 0.14, 1}},
       {0.2, {0.6, 0.45, 0.28, 1}},
       {0.38, {0.86, 0.72, 0.52, 1}},
       {0.55, {0.7, 0.55, 0.36, 1}},
       {0.85, {0.5, 0.36, 0.21, 1}},
       {1, {0.32, 0.22, 0.12, 1}}}}},
};

} // namespace

std::optional<Finish> Finish::fromRawValue(const QString& raw)
{
    return optionFromRawValue(allCases(), raw);
}

QString Finish::rawValue() const
{
    return rows[static_cast<int>(v)].names.rawValue();
}

QString Finish::title() const
{
    return rows[static_cast<int>(v)].names.title();
}

// Black and porcelain are in neither group, so false here does not mean wood.
bool Finish::isMetal() const
{
    return v == nickel || v == brass || v == copper;
}

bool Finish::isWood() const
{
    return v == walnut || v == oak;
}

// The reference points into the static table, so it stays valid after this Finish is gone.
const std::array<Finish::Stop, 6>& Finish::stops() const
{
    return rows[static_cast<int>(v)].stops;
}
