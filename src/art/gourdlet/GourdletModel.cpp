/*
 * Grows a gourd from a seed and evaluates the implicit surfaces that describe it. The constructor
 * draws the shape numbers, colours and carved face one after another from a single generator, so
 * the order of its draws decides what a seed looks like. The methods only read those numbers:
 * body(), inner() and stem() hand single points to the formulas in GourdletBody, while the normals
 * go through GourdletLanes, which evaluates eight points per call.
 */
#include "art/gourdlet/GourdletModel.h"

#include "art/RNG.h"
#include "art/gourdlet/FloatMath.h"
#include "art/gourdlet/GourdletBody.h"
#include "art/gourdlet/GourdletLanes.h"
#include "model/RGBA.h"

#include <algorithm>
#include <cmath>

namespace {

using GourdletBody::kPi;

// A plain 2.2 power stands in for sRGB decoding; 0.42 becomes about 0.148. The renderer undoes it
// with the inverse exponent when it writes bytes, so the two exponents belong together.
Float3 linearised(const RGBA& c)
{
    return {float(std::pow(c.r, 2.2)), float(std::pow(c.g, 2.2)), float(std::pow(c.b, 2.2))};
}

} // namespace

GourdletModel::GourdletModel(uint64_t seed, CarveStyle carve, GourdletSkin skin)
    : seed(seed)
{
    // Each draw advances the generator, so adding, removing or reordering one changes the values
    // after it for every existing seed. The rib count also sets how many scales are drawn: 9 ribs
    // take 9 draws, 10 take 10.
    RNG rng(seed);
    b = float(rng.d(0.7, 0.8));
    ribs = int(rng.i(9, 11));
    ribDepth = float(rng.d(0.085, 0.115));
    ribSharp = float(rng.d(0.38, 0.5));
    ribScales.reserve(size_t(ribs));
    for (int k = 0; k < ribs; ++k) {
        const double scale = rng.d(0.965, 1.035);
        ribScales.push_back(float(scale));
    }
    ribTwist = float(rng.d(-0.12, 0.12));
    e = float(rng.d(2.15, 2.45));
    dimpleTop = float(rng.d(0.2, 0.27));
    dimpleBot = float(rng.d(0.1, 0.16));
    bulgeLow = float(rng.d(0.02, 0.07));
    stemH = float(rng.d(0.44, 0.56));
    stemR = float(rng.d(0.095, 0.12));
    stemBendX = float(rng.d(-0.16, 0.16));
    stemBendZ = float(rng.d(-0.06, 0.06));
    stemTwist = float(rng.d(-2.5, 2.5));
    stemRidges = int(rng.i(5, 7));

    // The skins use different numbers of draws (orange three, heirloom two, cinderella one, ghost
    // none), so the stem hue and the face that follow can differ between skins of the same seed.
    switch (skin) {
    case GourdletSkin::orange: {
        // Hue and saturation go into locals first because C++ leaves the order in which arguments
        // are evaluated open; two draws inside the hsb() call could swap from one compiler to
        // another.
        const double hue = rng.d(0.058, 0.07);
        const double saturation = rng.d(0.93, 0.98);
        const double drawnGreen = rng.d(0, 0.25);
        albedo = linearised(RGBA::hsb(hue, saturation, 0.93));
        green = float(drawnGreen);
        break;
    }
    case GourdletSkin::cinderella: {
        const double hue = rng.d(0.035, 0.045);
        albedo = linearised(RGBA::hsb(hue, 0.93, 0.86));
        green = 0.05f;
        break;
    }
    case GourdletSkin::ghost:
        albedo = linearised(RGBA::hsb(0.11, 0.1, 0.95));
        green = 0.12f;
        break;
    case GourdletSkin::heirloom: {
        const double hue = rng.d(0.062, 0.072);
        const double drawnGreen = rng.d(0.55, 0.8);
        albedo = linearised(RGBA::hsb(hue, 0.82, 0.88));
        green = float(drawnGreen);
        break;
    }
    }
    albedoDark = albedo * Float3(0.45f, 0.22f, 0.12f);
    const double stemHue = rng.d(0.13, 0.2);
    stemCol = linearised(RGBA::hsb(stemHue, 0.42, 0.42));
    face = FaceDesign(rng, carve);
}

float GourdletModel::body(const Float3& p) const
{
    return body(p, bodyParts(p));
}

GourdletModel::BodyParts GourdletModel::bodyParts(const Float3& p) const
{
    return GourdletBody::parts(*this, p.x, p.y, p.z);
}

// Of p only the height is read here, since x and z are already contained in the parts. The parts
// must therefore come from bodyParts() of the same p.
float GourdletModel::body(const Float3& p, const BodyParts& parts) const
{
    return GourdletBody::value(*this, parts, p.y);
}

// Dividing the argument scales the body's surface about the origin by 1 - shell, 0.915 by default.
// The wall is thus 8.5% of the distance from the origin, not equally thick everywhere.
float GourdletModel::inner(const Float3& p) const
{
    return body(p / (1.0f - shell));
}

// The sine is zero at both ends of the stem and 1 halfway up, so stemBendX and stemBendZ are the
// offsets at mid-height. With stemBendX = 0.16, t = 0.5 gives 0.16 and t = 0.25 about 0.113.
// Heights beyond the stem are clamped to its ends and get practically no offset.
Float3 GourdletModel::stemCenter(float y) const
{
    const float t = std::clamp((y - y0()) / stemH, 0.0f, 1.0f);
    const float bow = FloatMath::sin(t * kPi);
    return {stemBendX * bow, 0.0f, stemBendZ * bow};
}

float GourdletModel::stem(const Float3& p) const
{
    return GourdletBody::stem(*this, p.x, p.y, p.z);
}

Float3 GourdletModel::grad(const Float3& p, Surface f) const
{
    constexpr float h = 0.0015f;
    const float dx = (this->*f)({p.x + h, p.y, p.z}) - (this->*f)({p.x - h, p.y, p.z});
    const float dy = (this->*f)({p.x, p.y + h, p.z}) - (this->*f)({p.x, p.y - h, p.z});
    const float dz = (this->*f)({p.x, p.y, p.z + h}) - (this->*f)({p.x, p.y, p.z - h});
    // The differences are not divided by 2h, because normalising removes any common factor. The
    // result points outward since the functions rise from negative inside to positive outside.
    return normalize({dx, dy, dz});
}

namespace {

// The six points of a central difference with step 0.0015 (and p twice more), each divided by
// `shrink` as inner() divides its argument, and the normal from the surface's values there.
Float3 differenceNormal(const GourdletModel& m, const Float3& p, float shrink,
                        void (*surface)(const GourdletModel&, const float*, const float*,
                                        const float*, float*))
{
    // Has to stay equal to the step in grad(), or the normals from the two ways no longer agree.
    constexpr float h = 0.0015f;
    const Float3 points[8] = {{p.x + h, p.y, p.z},
                              {p.x - h, p.y, p.z},
                              {p.x, p.y + h, p.z},
                              {p.x, p.y - h, p.z},
                              {p.x, p.y, p.z + h},
                              {p.x, p.y, p.z - h},
                              p,
                              p};
    // The surface functions fill eight lanes but the difference needs six. The two spare lanes
    // hold p, an ordinary input, and their results f[6] and f[7] are ignored.
    float x[8], y[8], z[8], f[8];
    for (int i = 0; i < 8; ++i) {
        const Float3 q = points[i] / shrink;
        x[i] = q.x;
        y[i] = q.y;
        z[i] = q.z;
    }
    surface(m, x, y, z, f);
    return normalize({f[0] - f[1], f[2] - f[3], f[4] - f[5]});
}

} // namespace

Float3 GourdletModel::bodyNormal(const Float3& p) const
{
    return differenceNormal(*this, p, 1.0f, GourdletLanes::body);
}

Float3 GourdletModel::innerNormal(const Float3& p) const
{
    return differenceNormal(*this, p, 1.0f - shell, GourdletLanes::body);
}

Float3 GourdletModel::stemNormal(const Float3& p) const
{
    return differenceNormal(*this, p, 1.0f, GourdletLanes::stem);
}
