// The gourd's body and stem, the noise hash and a few float functions at eight or sixteen
// points at once, for the march, the bisection, the normals, the noise and the walks through
// the carving. Each result is bit for bit the scalar function's.
// Processors with AVX2 get a build that takes four doubles per instruction; the others the
// SSE2 build every x86-64 processor runs.
#pragma once

#include "art/gourdlet/GourdletModel.h"

namespace GourdletLanes {

// out[i] = model.body({x[i], y[i], z[i]}), i < 8.
void body(const GourdletModel& model, const float* x, const float* y, const float* z, float* out);
// The same for sixteen points: the work of one point overlaps with the others', so this costs
// far less than two calls of the above.
void body16(const GourdletModel& model, const float* x, const float* y, const float* z, float* out);
// parts[i] = model.bodyParts(p) and out[i] = model.body(p) for p = {x[i], y[i], z[i]}, i < 16.
void bodyParts16(const GourdletModel& model, const float* x, const float* y, const float* z,
                 GourdletModel::BodyParts* parts, float* out);
// out[i] = model.stem({x[i], y[i], z[i]}), i < 8, and i < 16.
void stem(const GourdletModel& model, const float* x, const float* y, const float* z, float* out);
void stem16(const GourdletModel& model, const float* x, const float* y, const float* z, float* out);
// out[i] = GourdletRenderer::hash3({x[i], y[i], z[i]}), i < 8, and i < 16.
void hash(const float* x, const float* y, const float* z, float* out);
void hash16(const float* x, const float* y, const float* z, float* out);
// out[i] = FloatMath::exp(x[i]) and out[i] = FloatMath::atan2(x[i], z[i]), i < 16.
void exp16(const float* x, float* out);
void azimuth16(const float* x, const float* z, float* out);

// The builds, for the tests that hold them to the scalar functions. The SSE2 build takes
// sixteen points as two runs of eight.
bool avx2Available();
void bodySse2(const GourdletModel& model, const float* x, const float* y, const float* z,
              float* out);
void bodyAvx2(const GourdletModel& model, const float* x, const float* y, const float* z,
              float* out);
void body16Sse2(const GourdletModel& model, const float* x, const float* y, const float* z,
                float* out);
void body16Avx2(const GourdletModel& model, const float* x, const float* y, const float* z,
                float* out);
void bodyParts16Sse2(const GourdletModel& model, const float* x, const float* y, const float* z,
                     GourdletModel::BodyParts* parts, float* out);
void bodyParts16Avx2(const GourdletModel& model, const float* x, const float* y, const float* z,
                     GourdletModel::BodyParts* parts, float* out);
void stemSse2(const GourdletModel& model, const float* x, const float* y, const float* z,
              float* out);
void stemAvx2(const GourdletModel& model, const float* x, const float* y, const float* z,
              float* out);
void stem16Sse2(const GourdletModel& model, const float* x, const float* y, const float* z,
                float* out);
void stem16Avx2(const GourdletModel& model, const float* x, const float* y, const float* z,
                float* out);
void hashSse2(const float* x, const float* y, const float* z, float* out);
void hashAvx2(const float* x, const float* y, const float* z, float* out);
void hash16Sse2(const float* x, const float* y, const float* z, float* out);
void hash16Avx2(const float* x, const float* y, const float* z, float* out);
void exp16Sse2(const float* x, float* out);
void exp16Avx2(const float* x, float* out);
void azimuth16Sse2(const float* x, const float* z, float* out);
void azimuth16Avx2(const float* x, const float* z, float* out);

} // namespace GourdletLanes
