#include "art/gourdlet/GourdletLanes.h"

#include "art/gourdlet/FloatMath.h"
#include "art/gourdlet/GourdletBody.h"

namespace {

Lanes::F8 load(const float* p)
{
    Lanes::F8 v;
    for (int i = 0; i < 8; ++i)
        v.set(i, p[i]);
    return v;
}

void store(const Lanes::F8& v, float* out)
{
    for (int i = 0; i < 8; ++i)
        out[i] = v[i];
}

using BodyFn = void (*)(const GourdletModel&, const float*, const float*, const float*, float*);
using PartsFn = void (*)(const GourdletModel&, const float*, const float*, const float*,
                         GourdletModel::BodyParts*, float*);
using HashFn = void (*)(const float*, const float*, const float*, float*);

} // namespace

namespace GourdletLanes {

bool avx2Available()
{
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

void bodySse2(const GourdletModel& m, const float* x, const float* y, const float* z, float* out)
{
    const Lanes::F8 vx = load(x), vy = load(y), vz = load(z);
    store(GourdletBody::value(m, GourdletBody::parts(m, vx, vy, vz), vy), out);
}

void bodyPartsSse2(const GourdletModel& m, const float* x, const float* y, const float* z,
                   GourdletModel::BodyParts* parts, float* out)
{
    const Lanes::F8 vx = load(x), vy = load(y), vz = load(z);
    const GourdletModel::Parts<Lanes::F8> p = GourdletBody::parts(m, vx, vy, vz);
    GourdletBody::scatter(p, GourdletBody::value(m, p, vy), parts, out);
}

void hashSse2(const float* x, const float* y, const float* z, float* out)
{
    store(GourdletBody::hash(load(x), load(y), load(z)), out);
}

void body(const GourdletModel& m, const float* x, const float* y, const float* z, float* out)
{
    static const BodyFn fn = avx2Available() ? bodyAvx2 : bodySse2;
    fn(m, x, y, z, out);
}

void bodyParts(const GourdletModel& m, const float* x, const float* y, const float* z,
               GourdletModel::BodyParts* parts, float* out)
{
    static const PartsFn fn = avx2Available() ? bodyPartsAvx2 : bodyPartsSse2;
    fn(m, x, y, z, parts, out);
}

void hash(const float* x, const float* y, const float* z, float* out)
{
    static const HashFn fn = avx2Available() ? hashAvx2 : hashSse2;
    fn(x, y, z, out);
}

} // namespace GourdletLanes
