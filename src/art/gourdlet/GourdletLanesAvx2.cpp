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

namespace {

Lanes::F8 load(const float* p)
{
    Lanes::F8 v;
    v.v = _mm256_loadu_ps(p);
    return v;
}

void store(const Lanes::F8& v, float* out)
{
    _mm256_storeu_ps(out, v.v);
}

} // namespace

void body(const ::GourdletModel& m, const float* x, const float* y, const float* z, float* out)
{
    const Lanes::F8 vx = load(x), vy = load(y), vz = load(z);
    store(GourdletBody::value(m, GourdletBody::parts(m, vx, vy, vz), vy), out);
}

void bodyParts(const ::GourdletModel& m, const float* x, const float* y, const float* z,
               ::GourdletModel::BodyParts* parts, float* out)
{
    const Lanes::F8 vx = load(x), vy = load(y), vz = load(z);
    const ::GourdletModel::Parts<Lanes::F8> p = GourdletBody::parts(m, vx, vy, vz);
    GourdletBody::scatter(p, GourdletBody::value(m, p, vy), parts, out);
}

void hash(const float* x, const float* y, const float* z, float* out)
{
    store(GourdletBody::hash(load(x), load(y), load(z)), out);
}

} // namespace GourdletAvx2

#pragma GCC pop_options

void GourdletLanes::bodyAvx2(const GourdletModel& m, const float* x, const float* y, const float* z,
                             float* out)
{
    GourdletAvx2::body(m, x, y, z, out);
}

void GourdletLanes::bodyPartsAvx2(const GourdletModel& m, const float* x, const float* y,
                                  const float* z, GourdletModel::BodyParts* parts, float* out)
{
    GourdletAvx2::bodyParts(m, x, y, z, parts, out);
}

void GourdletLanes::hashAvx2(const float* x, const float* y, const float* z, float* out)
{
    GourdletAvx2::hash(x, y, z, out);
}
