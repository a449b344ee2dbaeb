// The gourd's body and the noise hash at eight points at once, for the march, the bisection,
// the normals and the noise. Each of the eight results is bit for bit the scalar function's.
// Processors with AVX2 get a build that takes four doubles per instruction; the others the
// SSE2 build every x86-64 processor runs.
#pragma once

#include "art/gourdlet/GourdletModel.h"

namespace GourdletLanes {

// out[i] = model.body({x[i], y[i], z[i]}).
void body(const GourdletModel& model, const float* x, const float* y, const float* z, float* out);
// parts[i] = model.bodyParts(p) and out[i] = model.body(p) for p = {x[i], y[i], z[i]}.
void bodyParts(const GourdletModel& model, const float* x, const float* y, const float* z,
               GourdletModel::BodyParts* parts, float* out);
// out[i] = GourdletRenderer::hash3({x[i], y[i], z[i]}).
void hash(const float* x, const float* y, const float* z, float* out);

// The two builds, for the tests that hold them to the scalar functions.
bool avx2Available();
void bodySse2(const GourdletModel& model, const float* x, const float* y, const float* z,
              float* out);
void bodyAvx2(const GourdletModel& model, const float* x, const float* y, const float* z,
              float* out);
void bodyPartsSse2(const GourdletModel& model, const float* x, const float* y, const float* z,
                   GourdletModel::BodyParts* parts, float* out);
void bodyPartsAvx2(const GourdletModel& model, const float* x, const float* y, const float* z,
                   GourdletModel::BodyParts* parts, float* out);
void hashSse2(const float* x, const float* y, const float* z, float* out);
void hashAvx2(const float* x, const float* y, const float* z, float* out);

} // namespace GourdletLanes
