// Inside the gourd renderer: what a render prepares once (view, lights, glow colours and the
// bounds that let the march skip evaluations), the march of the rays, their bisection and
// their shading. Exposed for the tests that hold the fast march to the plain one.
#pragma once

#include "art/gourdlet/CarveMask.h"
#include "art/gourdlet/Float3.h"
#include "art/gourdlet/GourdletModel.h"
#include "art/gourdlet/GourdletRenderer.h"
#include "dispatch/Dispatch.h"

#include <QRectF>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace GourdletTrace {

// Conservative radial bounds of the body per height band, and of the stem: a point outside the
// outer bound is certainly not inside the surface, one inside the inner bound certainly is.
// The margins are far larger than float rounding, so a skipped evaluation could never have
// changed a sign.
struct Bounds {
    static constexpr int bodyBands = 512;
    static constexpr int stemBands = 128;

    float b = 1;
    float bandScale = 1;                    // bands per model unit of height
    std::array<float, bodyBands> outerSq{}; // squared radius beyond which body >= 0
    std::array<float, bodyBands> innerSq{}; // squared radius within which body < 0
    float stemLow = 0;                      // stem can be inside only for stemLow <= y < stemHigh
    float stemHigh = 0;
    float stemBandScale = 1;
    struct StemBand {
        float cx, cz;   // middle of the axis's offsets over the band
        float hx, hz;   // half their spread
        float radiusSq; // squared largest radius, with margin
    };
    std::array<StemBand, stemBands> stem{};
    // Capped vertical cylinders holding everything that can be inside: the body's and the
    // stem's, as (radius, lowest y, highest y).
    float bodyRadius = 0;
    float stemRadius = 0;
    // The body's largest outer radius over each sixteenth of its height.
    static constexpr int coarseBands = 16;
    std::array<float, coarseBands> coarseRadius{};

    // Finer bounds per height band and azimuth sector, which follow the ribs. Sectors are
    // indexed by a pseudo-angle that needs no trigonometry; squared radii as above, a cell
    // that decides nothing holds infinity and -1.
    static constexpr int cellBands = 256;
    static constexpr int cellSectors = 512;
    float cellBandScale = 1;
    std::vector<float> cellOuterSq;
    std::vector<float> cellInnerSq;
    // The sign per height band and squared-radius bin, whatever the azimuth: it follows the
    // dimples around the stem and at the bottom.
    static constexpr int radialBins = 256;
    static constexpr float radialMaxSq = 1.21f;
    std::vector<signed char> radialSign;

    // A monotonic stand-in for atan2(x, z) in [-2, 2].
    static float pseudoAngle(float x, float z)
    {
        const float sum = std::fabs(x) + std::fabs(z);
        if (!(sum > 0.0f))
            return 0.0f;
        const float d = x / sum;
        if (z >= 0.0f)
            return d;
        return x >= 0.0f ? 2.0f - d : -2.0f - d;
    }

    // -1 when body(q) is certainly negative, +1 when certainly positive, 0 when unknown.
    // The band test, which settles most points, is inlined into the march's loop; the finer
    // lookups are not.
    __attribute__((always_inline)) int bodySign(const Float3& q) const
    {
        if (!(std::fabs(q.y) < b))
            return 0;
        const float r2 = q.x * q.x + q.z * q.z;
        const int band = std::clamp(int((q.y + b) * bandScale), 0, bodyBands - 1);
        if (r2 >= outerSq[size_t(band)])
            return 1;
        if (r2 < innerSq[size_t(band)])
            return -1;
        return finerSign(q, r2);
    }

    // How far a ray may go without looking: per height band of the whole gourd, the largest
    // horizontal radius at which the body or the stem can be inside anywhere from that band
    // down to clearReach bands below it (the rays descend). A point farther out than that by d
    // is outside, and so is every point of its ray within d on.
    static constexpr int clearBands = 512;
    static constexpr int clearReach = 16;
    float clearLow = 0;                              // the bottom of band 0
    float clearScale = 1;                            // bands per model unit of height
    std::array<float, clearBands + 1> clearRadius{}; // the last one for heights above the top
    std::array<float, clearBands + 1> clearSq{};
    int clearSteps = 0; // the most march steps one look-up may clear

    // The number of march steps of 0.012 after the point q, on a ray of unit length going down
    // at the view's pitch, that are certainly outside the body and the stem; -1 when q itself
    // may be inside.
    int clearAhead(const Float3& q) const
    {
        const int band = std::clamp(int((q.y - clearLow) * clearScale), 0, clearBands);
        const float r2 = q.x * q.x + q.z * q.z;
        if (!(r2 >= clearSq[size_t(band)]))
            return -1;
        // Each step is 0.012 and the float sums of t a little more, never 0.0121; the
        // horizontal radius falls by at most the step's length.
        const float room = std::sqrt(r2) - clearRadius[size_t(band)] - 1e-4f;
        return room > 0.0f ? std::min(clearSteps, int(room * (1.0f / 0.0121f))) : 0;
    }

    explicit Bounds(const GourdletModel& model);

private:
    int finerSign(const Float3& q, float r2) const;
    void buildCells(const GourdletModel& model);
    void buildClear(const GourdletModel& model);
};

struct Counters {
    uint64_t rays = 0;
    uint64_t steps = 0;       // fixed steps of the march
    uint64_t evaluations = 0; // surface evaluations the march actually made
};

// The corner hashes of the lattice cell a value-noise call met last, one memo per call site:
// neighbouring samples mostly fall into the same cell, and the hashes are pure functions of it.
struct NoiseMemo {
    float ix = std::numeric_limits<float>::quiet_NaN();
    float iy = 0;
    float iz = 0;
    float h[8] = {};
};

enum NoiseSite { siteStemA, siteStemB, siteStemTop, siteFibre, siteWall, noiseSites };

// The skin's ten noises, asked all at once: their memos side by side, lane by lane.
enum SkinNoise {
    skinStreakA,
    skinStreakB,
    skinBump,
    skinJitterX,
    skinJitterY,
    skinJitterZ,
    skinMottleLow,
    skinMottleHigh,
    skinPatches,
    skinSpeckles,
};
struct NoiseLanes {
    static constexpr int lanes = 16;
    float ix[lanes];
    float iy[lanes] = {};
    float iz[lanes] = {};
    float h[8][lanes] = {};
    NoiseLanes() { std::fill(ix, ix + lanes, std::numeric_limits<float>::quiet_NaN()); }
};

// Per-thread state of a run of rays.
struct Scratch {
    Counters counters;
    NoiseMemo noise[noiseSites];
    NoiseLanes skinNoise;
};

struct Scene {
    const GourdletModel& model;
    const CarveMask& mask;
    const Bounds& bounds;
    float cosA = 1;
    float sinA = 0;
    Float3 glowMix;
    Float3 coreLin;
    Float3 L1, L2, L3, V, H1;
    bool plain = false; // evaluate the surfaces at every step, as the march is defined

    Scene(const GourdletModel& model, const CarveMask& mask, const Bounds& bounds, float yaw,
          GlowTheme theme);

    // Sign tests: f < 0 with f = min(body, stem), and inner < 0.
    bool insideScene(const Float3& q, Counters& c) const;
    bool insideInner(const Float3& q) const;

    // Every ray's direction, and what the march's window takes of it: the squared horizontal
    // length, its reciprocal and the reciprocal of the vertical component.
    Float3 rayD;
    struct Direction {
        double qa = 1;
        double invQa = 1;
        double invDy = 1;
    };
    Direction direction;

    // Brings a model-space normal into the view frame.
    Float3 toView(const Float3& n) const
    {
        return {n.x * cosA + n.z * sinA, n.y, n.z * cosA - n.x * sinA};
    }
};

struct Ray {
    Float3 O;
    Float3 D;
    float t1 = 0; // where it leaves the bounding sphere
    Float3 at(float t) const { return {O.x + D.x * t, O.y + D.y * t, O.z + D.z * t}; }
};

// A ray for the view-plane point (X, Y) in model units and, once it has met the surface, the
// last step outside (lo) and the first inside (hi), narrowed to the hit by bisect().
struct RayHit {
    Ray ray;
    float lo = 0;
    float hi = 0;
    // Filled by prepare(): the hit point, the body's pieces and value there, the stem's value,
    // and (for a hit on the body) its outward normal.
    Float3 P;
    GourdletModel::BodyParts parts{};
    float bodyValue = 0;
    float stemValue = 0;
    bool onStem = false;
    Float3 normal;
};

// Marches the ray in fixed steps, evaluating the surfaces one point at a time; false when it
// misses the gourd. The plain march, and the reference for the one below.
bool march(const Scene& scene, float X, float Y, RayHit& hit, Counters& counters);

// The most rays marchMany() and prepare() take at once: nine per pixel of sixteen pixels.
inline constexpr int batchRays = 16 * 9;

// The same march for many rays at once: each ray steps on by itself as far as the bounds
// decide, then waits with the other rays for an evaluation of the body at its point, made
// sixteen side by side. Returns, per ray, whether it hit; hits get lo and hi as from march().
void marchMany(const Scene& scene, const float* X, const float* Y, int count, RayHit* hits,
               bool* hit, Counters& counters);
// The twelve bisections of up to sixteen hits, side by side (one at a time for a plain scene,
// with the same result).
void bisect(const Scene& scene, RayHit* const* hits, int count, Counters& counters);
// What shading needs of up to batchRays bisected hits, the body's values and normals sixteen
// side by side (one at a time for a plain scene, with the same result).
void prepare(const Scene& scene, RayHit* const* hits, int count);
// The colours of a prepared hit.
GourdletRenderer::Sample shade(const Scene& scene, const RayHit& hit, Scratch& scratch);

// Value noise through a memo; the same value as GourdletRenderer::vnoise.
float vnoise(const Float3& p, NoiseMemo& memo);
// The same at sixteen points, each through its own lane of the memos.
void vnoise16(const float* x, const float* y, const float* z, NoiseLanes& memo, float* out);

struct RenderOptions {
    bool plain = false;           // march without the bounds
    Counters* counters = nullptr; // totals of the whole render, when wanted
    // The model's bounds when the caller keeps them for several renders of one gourd.
    const Bounds* bounds = nullptr;
    RowPriority rows = RowPriority::caller; // whose priority the rows run at
};

// GourdletRenderer::render with the march's options.
GourdletFrame render(const GourdletModel& model, const CarveMask& mask, float yaw, double size,
                     double scale, GlowTheme theme, std::optional<QRectF> crop,
                     const RenderOptions& options);

} // namespace GourdletTrace
