// The gourd's body and stem surfaces and the noise's lattice hash, written once for one float
// and for eight or sixteen lanes: the model, the renderer's SSE2 lanes and their AVX2 build all
// instantiate these, so every lane gives the bits of the scalar function. Include FloatMath.h (and
// its lane types) first.
#pragma once

#include "art/gourdlet/GourdletModel.h"

#include <type_traits>
#include <vector>

namespace GourdletBody {

// One unit in the last place below the nearest floats of pi and 2 pi, as the shape was tuned.
inline constexpr float kPi = 3.1415925f;
inline constexpr float kTwoPi = 6.283185f;

// ribScales[floor(a) mod ribs], negative values wrapping upward. The floored values are whole
// numbers far below 2^23, so the float division and product are exact enough to find the wrap.
template <class V>
FLOATMATH_INLINE V ribScaleAt(const std::vector<float>& scales, const V& floored)
{
    const int count = int(scales.size());
    const V ribs = V(float(count));
    const V k = floored - ribs * FloatMath::floor(floored / ribs);
    // A lane that is not a number reads rib 0.
    const V safe = Lanes::select((k >= V(0.0f)) & (k < ribs), k, V(0.0f));
    return Lanes::gather(scales.data(), Lanes::truncToInt(safe));
}

template <class V>
FLOATMATH_INLINE ::GourdletModel::Parts<V> parts(const ::GourdletModel& m, const V& x, const V& y,
                                                 const V& z)
{
    ::GourdletModel::Parts<V> p;
    p.theta = FloatMath::atan2(x, z);
    p.A = (p.theta + V(m.ribTwist) * y) * V(float(m.ribs));
    const V a = p.A / V(kTwoPi);
    p.scale = ribScaleAt(m.ribScales, FloatMath::floor(a));
    p.lobe = FloatMath::pow(Lanes::abs(FloatMath::sin(a * V(kPi))), V(m.ribSharp));
    p.r = Lanes::sqrt(x * x + z * z);
    return p;
}

template <class V>
FLOATMATH_INLINE V value(const ::GourdletModel& m, const ::GourdletModel::Parts<V>& p, const V& y)
{
    const V r = p.r;
    // Above the equator the stem's dimple pulls l up, below it the bottom's dimple down.
    const auto upper = y > V(0.0f);
    const V pull = FloatMath::exp(-(r * r) / Lanes::select(upper, V(0.085f), V(0.05f)));
    const V l = Lanes::select(upper, y + V(m.dimpleTop) * pull, y - V(m.dimpleBot) * pull);
    const V R =
        (V(1.0f) - y * V(m.bulgeLow)) * (V(1.0f) - V(m.ribDepth) * (V(1.0f) - p.scale * p.lobe));
    return FloatMath::pow(Lanes::abs(r / R), V(m.e)) +
           FloatMath::pow(Lanes::abs(l / V(m.b)), V(m.e)) - V(1.0f);
}

// The stem, as GourdletModel::stem describes it. Lanes outside its heights compute the rest all
// the same and give 1; one float returns early.
template <class V>
FLOATMATH_INLINE V stem(const ::GourdletModel& m, const V& x, const V& y, const V& z)
{
    const V t = (y - V(m.y0())) / V(m.stemH);
    const auto beyond = (t < V(-0.05f)) | (t > V(1.02f));
    if constexpr (std::is_same_v<V, float>) {
        if (beyond)
            return 1.0f;
    }
    // The axis's offset at this height.
    const V tc = Lanes::select(t < V(0.0f), V(0.0f), Lanes::select(V(1.0f) < t, V(1.0f), t));
    const V bow = FloatMath::sin(tc * V(kPi));
    const V hx = x - V(m.stemBendX) * bow;
    const V hz = z - V(m.stemBendZ) * bow;
    const V phi = FloatMath::atan2(hx, hz);
    const V flare =
        Lanes::select(t <= V(0.0f), V(1.75f), V(1.0f) + V(0.75f) * FloatMath::exp(t / V(-0.1f)));
    const V ridge =
        V(1.0f) + V(0.09f) * FloatMath::cos(phi * V(float(m.stemRidges)) + t * V(m.stemTwist));
    const V radius = V(m.stemR) * (V(1.0f) - V(0.22f) * t) * flare * ridge;
    const V q = Lanes::sqrt(hx * hx + hz * hz) / radius;
    const V value = Lanes::max(q * q - V(1.0f), V(25.0f) * (y - V(m.y1())));
    return Lanes::select(beyond, V(1.0f), value);
}

// The lanes' parts and values into per-point records.
template <class V>
void scatter(const ::GourdletModel::Parts<V>& p, const V& value, ::GourdletModel::BodyParts* out,
             float* values)
{
    for (int i = 0; i < int(sizeof(V) / sizeof(float)); ++i) {
        out[i] = {p.theta[i], p.A[i], p.scale[i], p.lobe[i], p.r[i]};
        values[i] = value[i];
    }
}

// fract(sin(74.7 z + (127.1 x + 311.7 y)) x 43758.547).
template <class V>
FLOATMATH_INLINE V hash(const V& x, const V& y, const V& z)
{
    const V v = FloatMath::sin(V(74.7f) * z + (V(127.1f) * x + V(311.7f) * y)) * V(43758.547f);
    return v - FloatMath::floor(v);
}

} // namespace GourdletBody
