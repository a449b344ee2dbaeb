/*
 * Runs the gourd's surface, hash and math templates over batches of points and picks, per
 * function, which processor build does the work. A caller enters through an unsuffixed function,
 * which on its first call asks avx2Available, keeps the matching function pointer in a local
 * static and jumps through it from then on. The Sse2 functions here load eight floats per
 * coordinate, run the shared template once and store eight results. As both builds yield the same
 * bits, the choice changes speed and not the picture.
 */
#include "art/gourdlet/GourdletLanes.h"

#include "art/gourdlet/FloatMath.h"
#include "art/gourdlet/GourdletBody.h"

using Lanes::load;
using Lanes::store;

namespace {

using BodyFn = void (*)(const GourdletModel&, const float*, const float*, const float*, float*);
using PartsFn = void (*)(const GourdletModel&, const float*, const float*, const float*,
                         GourdletModel::BodyParts*, float*);
using HashFn = void (*)(const float*, const float*, const float*, float*);
using UnaryFn = void (*)(const float*, float*);
using BinaryFn = void (*)(const float*, const float*, float*);

} // namespace

namespace GourdletLanes {

bool avx2Available()
{
    // The processor is asked once; later calls read the stored answer, so the choice cannot change
    // while the program runs.
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

void bodySse2(const GourdletModel& m, const float* x, const float* y, const float* z, float* out)
{
    const Lanes::F8 vx = load(x), vy = load(y), vz = load(z);
    // The height goes in a second time because Parts keeps the angle, rib terms and radius but not
    // y, which value needs for the dimples and the bulge.
    store(GourdletBody::value(m, GourdletBody::parts(m, vx, vy, vz), vy), out);
}

void body16Sse2(const GourdletModel& m, const float* x, const float* y, const float* z, float* out)
{
    bodySse2(m, x, y, z, out);
    bodySse2(m, x + 8, y + 8, z + 8, out + 8);
}

void bodyParts16Sse2(const GourdletModel& m, const float* x, const float* y, const float* z,
                     GourdletModel::BodyParts* parts, float* out)
{
    for (int k = 0; k < 16; k += 8) {
        const Lanes::F8 vx = load(x + k), vy = load(y + k), vz = load(z + k);
        const GourdletModel::Parts<Lanes::F8> p = GourdletBody::parts(m, vx, vy, vz);
        // The parts are computed once and serve both outputs. With k = 8, scatter fills parts[8]
        // to parts[15] and the same range of out, so both arrays need room for sixteen.
        GourdletBody::scatter(p, GourdletBody::value(m, p, vy), parts + k, out + k);
    }
}

void stemSse2(const GourdletModel& m, const float* x, const float* y, const float* z, float* out)
{
    store(GourdletBody::stem(m, load(x), load(y), load(z)), out);
}

void stem16Sse2(const GourdletModel& m, const float* x, const float* y, const float* z, float* out)
{
    stemSse2(m, x, y, z, out);
    stemSse2(m, x + 8, y + 8, z + 8, out + 8);
}

void hashSse2(const float* x, const float* y, const float* z, float* out)
{
    // The hash multiplies a sine by 43758.547, so one last-place step of a sine near 1 (about
    // 6e-8) moves the result by about 0.0026. Builds that rounded differently would show different
    // noise.
    store(GourdletBody::hash(load(x), load(y), load(z)), out);
}

void hash16Sse2(const float* x, const float* y, const float* z, float* out)
{
    hashSse2(x, y, z, out);
    hashSse2(x + 8, y + 8, z + 8, out + 8);
}

void exp16Sse2(const float* x, float* out)
{
    for (int k = 0; k < 16; k += 8)
        store(FloatMath::exp(load(x + k)), out + k);
}

void azimuth16Sse2(const float* x, const float* z, float* out)
{
    // x comes first, as in GourdletBody::parts, so the angle is 0 along positive z and pi/2 at x =
    // 1, z = 0.
    for (int k = 0; k < 16; k += 8)
        store(FloatMath::atan2(load(x + k), load(z + k)), out + k);
}

void body(const GourdletModel& m, const float* x, const float* y, const float* z, float* out)
{
    static const BodyFn fn = avx2Available() ? bodyAvx2 : bodySse2;
    fn(m, x, y, z, out);
}

void body16(const GourdletModel& m, const float* x, const float* y, const float* z, float* out)
{
    static const BodyFn fn = avx2Available() ? body16Avx2 : body16Sse2;
    fn(m, x, y, z, out);
}

void bodyParts16(const GourdletModel& m, const float* x, const float* y, const float* z,
                 GourdletModel::BodyParts* parts, float* out)
{
    static const PartsFn fn = avx2Available() ? bodyParts16Avx2 : bodyParts16Sse2;
    fn(m, x, y, z, parts, out);
}

void stem(const GourdletModel& m, const float* x, const float* y, const float* z, float* out)
{
    static const BodyFn fn = avx2Available() ? stemAvx2 : stemSse2;
    fn(m, x, y, z, out);
}

void stem16(const GourdletModel& m, const float* x, const float* y, const float* z, float* out)
{
    static const BodyFn fn = avx2Available() ? stem16Avx2 : stem16Sse2;
    fn(m, x, y, z, out);
}

void hash(const float* x, const float* y, const float* z, float* out)
{
    static const HashFn fn = avx2Available() ? hashAvx2 : hashSse2;
    fn(x, y, z, out);
}

void hash16(const float* x, const float* y, const float* z, float* out)
{
    static const HashFn fn = avx2Available() ? hash16Avx2 : hash16Sse2;
    fn(x, y, z, out);
}

void exp16(const float* x, float* out)
{
    static const UnaryFn fn = avx2Available() ? exp16Avx2 : exp16Sse2;
    fn(x, out);
}

void azimuth16(const float* x, const float* z, float* out)
{
    static const BinaryFn fn = avx2Available() ? azimuth16Avx2 : azimuth16Sse2;
    fn(x, z, out);
}

} // namespace GourdletLanes
