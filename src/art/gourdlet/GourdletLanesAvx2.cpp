// The AVX2 build of the lane functions. Everything compiled for AVX2 lives in the namespace
// below (the lane types, the math and the body templates are included into it), so none of it
// can stand in for the SSE2 code that runs on processors without AVX2.
#include "art/gourdlet/GourdletLanes.h"

#include <immintrin.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

#pragma GCC push_options
#pragma GCC target("avx2")

namespace GourdletAvx2 {
#include "art/gourdlet/LanesAvx2.h"

#include "art/gourdlet/FloatMath.h"

#include "art/gourdlet/GourdletBody.h"

// Each entry point below takes every lane helper it calls inline. A helper left out of line
// returns its lanes in a 256-bit register, and GCC 12 clears the upper half of that register
// (vzeroupper) before such a return: half the lanes would come back as zeros wherever the
// optimiser leaves one out of line, as it does in the sanitizer builds.
#define LANES_ENTRY [[gnu::flatten]]

namespace {

template <int N>
Lanes::FV<N> load(const float* p)
{
    Lanes::FV<N> v;
    for (int i = 0; i < Lanes::FV<N>::R; ++i)
        v.v[i] = _mm256_loadu_ps(p + 8 * i);
    return v;
}

template <int N>
void store(const Lanes::FV<N>& v, float* out)
{
    for (int i = 0; i < Lanes::FV<N>::R; ++i)
        _mm256_storeu_ps(out + 8 * i, v.v[i]);
}

template <int N>
LANES_ENTRY void body(const ::GourdletModel& m, const float* x, const float* y, const float* z,
                      float* out)
{
    const Lanes::FV<N> vx = load<N>(x), vy = load<N>(y), vz = load<N>(z);
    store(GourdletBody::value(m, GourdletBody::parts(m, vx, vy, vz), vy), out);
}

template <int N>
LANES_ENTRY void stem(const ::GourdletModel& m, const float* x, const float* y, const float* z,
                      float* out)
{
    store(GourdletBody::stem(m, load<N>(x), load<N>(y), load<N>(z)), out);
}

} // namespace

LANES_ENTRY void bodyParts16(const ::GourdletModel& m, const float* x, const float* y,
                             const float* z, ::GourdletModel::BodyParts* parts, float* out)
{
    const Lanes::F16 vx = load<16>(x), vy = load<16>(y), vz = load<16>(z);
    const ::GourdletModel::Parts<Lanes::F16> p = GourdletBody::parts(m, vx, vy, vz);
    GourdletBody::scatter(p, GourdletBody::value(m, p, vy), parts, out);
}

template <int N>
LANES_ENTRY void hash(const float* x, const float* y, const float* z, float* out)
{
    store(GourdletBody::hash(load<N>(x), load<N>(y), load<N>(z)), out);
}

LANES_ENTRY void exp16(const float* x, float* out)
{
    store(FloatMath::exp(load<16>(x)), out);
}

LANES_ENTRY void azimuth16(const float* x, const float* z, float* out)
{
    store(FloatMath::atan2(load<16>(x), load<16>(z)), out);
}

} // namespace GourdletAvx2

#undef LANES_ENTRY

#pragma GCC pop_options

void GourdletLanes::bodyAvx2(const GourdletModel& m, const float* x, const float* y, const float* z,
                             float* out)
{
    GourdletAvx2::body<8>(m, x, y, z, out);
}

void GourdletLanes::body16Avx2(const GourdletModel& m, const float* x, const float* y,
                               const float* z, float* out)
{
    GourdletAvx2::body<16>(m, x, y, z, out);
}

void GourdletLanes::bodyParts16Avx2(const GourdletModel& m, const float* x, const float* y,
                                    const float* z, GourdletModel::BodyParts* parts, float* out)
{
    GourdletAvx2::bodyParts16(m, x, y, z, parts, out);
}

void GourdletLanes::hashAvx2(const float* x, const float* y, const float* z, float* out)
{
    GourdletAvx2::hash<8>(x, y, z, out);
}

void GourdletLanes::hash16Avx2(const float* x, const float* y, const float* z, float* out)
{
    GourdletAvx2::hash<16>(x, y, z, out);
}

void GourdletLanes::exp16Avx2(const float* x, float* out)
{
    GourdletAvx2::exp16(x, out);
}

void GourdletLanes::azimuth16Avx2(const float* x, const float* z, float* out)
{
    GourdletAvx2::azimuth16(x, z, out);
}

void GourdletLanes::stemAvx2(const GourdletModel& m, const float* x, const float* y, const float* z,
                             float* out)
{
    GourdletAvx2::stem<8>(m, x, y, z, out);
}

void GourdletLanes::stem16Avx2(const GourdletModel& m, const float* x, const float* y,
                               const float* z, float* out)
{
    GourdletAvx2::stem<16>(m, x, y, z, out);
}
