/*
 * Finds where parallel view rays meet a gourd's body or stem, and turns each meeting point into
 * unlit, lit and hot colours. A Scene fixes the yaw, lights and ray direction, and Bounds holds
 * tables that settle most inside tests without evaluating the surface. The data path is march or
 * marchMany to bracket a crossing, bisect to tighten the bracket, prepare to fill in position,
 * owner and normal, then shade. Each stage reads fields of RayHit that the one before it wrote, so
 * the order matters. A Scene with plain set takes direct evaluations instead of tables in most
 * stages, while Scratch carries noise memos from one shading call to the next.
 */
#include "art/gourdlet/GourdletTrace.h"

#include "art/Math.h"
#include "art/gourdlet/FloatMath.h"
#include "art/gourdlet/GourdletBody.h"
#include "art/gourdlet/GourdletLanes.h"
#include "dispatch/Dispatch.h"

#include <algorithm>
#include <cmath>

using GourdletRenderer::Sample;

namespace {

// Just under pi, so the bow argument tc * kPi in stemSample does not pass pi when tc is 1.
constexpr float kPi = 3.1415925f;
constexpr float kTwoPi = 6.283185f;
// Cosine and sine of a 0.15 radian downward pitch. They must stay a matching pair: the sphere test
// in aimRay takes the ray direction built from them to have length one.
constexpr float cosPitch = 0.9887711f;
constexpr float sinPitch = 0.14943814f;

// Value margin of the bounds: a bounded point's surface function is at least this far from 0.
constexpr double kMargin = 0.01;

const Float3 C1(1.85f, 1.7575f, 1.628f);
const Float3 C2(0.21f, 0.24f, 0.30f);
const Float3 C3(0.81f, 0.81f, 0.9f);
const Float3 skyColor(0.3f, 0.34f, 0.42f);
const Float3 groundColor(0.22f, 0.14f, 0.08f);

// Raises each channel to the power 2.2, so that theme colours can be mixed and added as light: a
// channel of 0.5 becomes about 0.218, while 0 and 1 stay as they are.
Float3 linear(const RGBA& c)
{
    return {float(std::pow(c.r, 2.2)), float(std::pow(c.g, 2.2)), float(std::pow(c.b, 2.2))};
}

// Smooth ramp with zero slope at both ends, for t already clamped to 0...1: 0.25 gives 0.0625 x
// 2.5 = 0.156 and 0.5 gives 0.5. Outside that range the cubic turns back, which is why callers
// clamp first.
float ss(float t)
{
    return t * t * (3.0f - 2.0f * t);
}

// The memo belongs to one noise site. Sharing it between sites that sample different cells would
// still give correct values, but each site would keep throwing out the other's corners.
float vn(GourdletTrace::NoiseMemo& memo, float x, float y, float z)
{
    return GourdletTrace::vnoise({x, y, z}, memo);
}

float vn(GourdletTrace::NoiseMemo& memo, const Float3& p)
{
    return GourdletTrace::vnoise(p, memo);
}

Float3 splat(float v)
{
    return {v, v, v};
}

} // namespace

namespace GourdletRenderer {

float hash3(const Float3& p)
{
    return GourdletBody::hash(p.x, p.y, p.z);
}

// One-off look-up with a memo of its own, which is dropped on return, so nothing is reused between
// calls.
float vnoise(const Float3& p)
{
    GourdletTrace::NoiseMemo memo;
    return GourdletTrace::vnoise(p, memo);
}

// Compresses unbounded light into 0...1 one channel at a time with a ratio of two quadratics. An
// input of 1 gives 2.54 / 3.16 = 0.80; very large inputs tend to 2.51 / 2.43 = 1.03, which the
// clamp cuts to 1.
Float3 aces(const Float3& c)
{
    const auto curve = [](float v) {
        return clamp(v * (2.51f * v + 0.03f) / (v * (2.43f * v + 0.59f) + 0.14f), 0.0f, 1.0f);
    };
    return {curve(c.x), curve(c.y), curve(c.z)};
}

} // namespace GourdletRenderer

namespace GourdletTrace {

// Blends the hashes of the eight lattice corners around p, weighted by a smooth ramp of the
// position within the cell. For p.x = 2.25 the cell starts at 2, the fraction is 0.25 and the
// weight towards corner 3 is 0.156. The ramp's flat ends hide the cell borders.
float vnoise(const Float3& p, NoiseMemo& memo)
{
    const float ix = FloatMath::floor(p.x);
    const float iy = FloatMath::floor(p.y);
    const float iz = FloatMath::floor(p.z);
    const float fx = p.x - ix;
    const float fy = p.y - iy;
    const float fz = p.z - iz;
    const float wx = fx * fx * (3.0f - 2.0f * fx);
    const float wy = fy * fy * (3.0f - 2.0f * fy);
    const float wz = fz * fz * (3.0f - 2.0f * fz);
    // The memo is keyed by the cell's lower corner, so neighbouring samples in one cell skip the
    // hashing. Because the equality is negated, a NaN in the key counts as a miss. Key and hashes
    // must be replaced together, or a later hit would blend the corners of another cell.
    if (!(ix == memo.ix && iy == memo.iy && iz == memo.iz)) {
        memo.ix = ix;
        memo.iy = iy;
        memo.iz = iz;
        // The eight corners, x fastest, hashed side by side.
        float cx[8], cy[8], cz[8];
        // Bit 0 of c picks the upper x, bit 1 the upper y and bit 2 the upper z: corner 5 is (ix +
        // 1, iy, iz + 1). The blends below pair the hashes in this order.
        for (int c = 0; c < 8; ++c) {
            cx[c] = c & 1 ? ix + 1 : ix;
            cy[c] = c & 2 ? iy + 1 : iy;
            cz[c] = c & 4 ? iz + 1 : iz;
        }
        GourdletLanes::hash(cx, cy, cz, memo.h);
    }
    const float* h = memo.h;
    const auto mix = [](float a, float b, float t) { return a + (b - a) * t; };
    const float x00 = mix(h[0], h[1], wx);
    const float x10 = mix(h[2], h[3], wx);
    const float x01 = mix(h[4], h[5], wx);
    const float x11 = mix(h[6], h[7], wx);
    return mix(mix(x00, x10, wy), mix(x01, x11, wy), wz);
}

// The same noise as vnoise for NoiseLanes::lanes points at once, each lane with its own remembered
// cell. It goes in two passes: the first finds the cells and hashes those that changed, the second
// blends. They are kept apart because a pair of cells waiting for one hash call can come from
// different groups of eight.
void vnoise16(const float* x, const float* y, const float* z, NoiseLanes& memo, float* out)
{
    using Lanes::F8;
    using Lanes::load;
    constexpr int groups = NoiseLanes::lanes / 8;
    F8 ix[groups], iy[groups], iz[groups], wx[groups], wy[groups], wz[groups];
    // The corners of the cells the lanes have newly met, x fastest as vnoise hashes them, two
    // cells to a call.
    float cx[16], cy[16], cz[16], h[16];
    // Lane numbers of the cells whose corners are written in cx, cy and cz but not hashed yet;
    // slot k owns corners 8k to 8k + 7.
    int pending[2];
    int pendingCount = 0;
    // Hashes one or two waiting cells and scatters the results to their lanes. The memo stores all
    // lanes of a corner side by side, so the blending pass can load eight lanes of one corner with
    // a single load.
    const auto hashPending = [&] {
        (pendingCount == 2 ? GourdletLanes::hash16 : GourdletLanes::hash)(cx, cy, cz, h);
        for (int k = 0; k < pendingCount; ++k)
            for (int c = 0; c < 8; ++c)
                memo.h[c][pending[k]] = h[8 * k + c];
        pendingCount = 0;
    };
    for (int g = 0; g < groups; ++g) {
        const F8 px = load(x + 8 * g), py = load(y + 8 * g), pz = load(z + 8 * g);
        ix[g] = FloatMath::floor(px);
        iy[g] = FloatMath::floor(py);
        iz[g] = FloatMath::floor(pz);
        const F8 fx = px - ix[g], fy = py - iy[g], fz = pz - iz[g];
        wx[g] = fx * fx * (F8(3.0f) - F8(2.0f) * fx);
        wy[g] = fy * fy * (F8(3.0f) - F8(2.0f) * fy);
        wz[g] = fz * fz * (F8(3.0f) - F8(2.0f) * fz);
        // One bit per lane, set when all three cell coordinates match the memo. 0xff means that
        // all eight lanes can reuse their hashes.
        const int met =
            Lanes::bits((ix[g] == load(memo.ix + 8 * g)) & (iy[g] == load(memo.iy + 8 * g)) &
                        (iz[g] == load(memo.iz + 8 * g)));
        if (met == 0xff)
            continue;
        float cellX[8], cellY[8], cellZ[8];
        Lanes::store(ix[g], cellX);
        Lanes::store(iy[g], cellY);
        Lanes::store(iz[g], cellZ);
        for (int i = 0; i < 8; ++i) {
            if (met >> i & 1)
                continue;
            const int lane = 8 * g + i;
            // The key is updated here while the hashes arrive only with hashPending, so the
            // function must flush the last waiting cell before it reads the memo.
            memo.ix[lane] = cellX[i];
            memo.iy[lane] = cellY[i];
            memo.iz[lane] = cellZ[i];
            float* at[3] = {cx + 8 * pendingCount, cy + 8 * pendingCount, cz + 8 * pendingCount};
            for (int c = 0; c < 8; ++c) {
                at[0][c] = c & 1 ? cellX[i] + 1 : cellX[i];
                at[1][c] = c & 2 ? cellY[i] + 1 : cellY[i];
                at[2][c] = c & 4 ? cellZ[i] + 1 : cellZ[i];
            }
            pending[pendingCount++] = lane;
            if (pendingCount == 2)
                hashPending();
        }
    }
    // An odd number of changed cells leaves one waiting, which would otherwise be blended with its
    // previous cell's hashes.
    if (pendingCount > 0)
        hashPending();
    const auto mix = [](const F8& a, const F8& b, const F8& t) { return a + (b - a) * t; };
    for (int g = 0; g < groups; ++g) {
        const auto corner = [&](int c) { return load(memo.h[c] + 8 * g); };
        const F8 x00 = mix(corner(0), corner(1), wx[g]);
        const F8 x10 = mix(corner(2), corner(3), wx[g]);
        const F8 x01 = mix(corner(4), corner(5), wx[g]);
        const F8 x11 = mix(corner(6), corner(7), wx[g]);
        Lanes::store(mix(mix(x00, x10, wy[g]), mix(x01, x11, wy[g]), wz[g]), out + 8 * g);
    }
}

// Tells the body's sign from tables: 1 outside, -1 inside, 0 undecided. The table by height and
// squared radius comes first because it needs no angle; the table by height and direction, which
// knows the ribs, is asked only when that one is silent. r2 has to be the squared horizontal
// radius of q.
int Bounds::finerSign(const Float3& q, float r2) const
{
    // Heights outside the body are clamped into the end rows, so the answer describes the point
    // only while |q.y| is within b.
    const int row = std::clamp(int((q.y + b) * cellBandScale), 0, cellBands - 1);
    if (r2 < radialMaxSq) {
        // Bins are equal steps of squared radius, which spares a square root. The min catches an
        // r2 just under radialMaxSq whose product rounds up to radialBins.
        const int bin = std::min(int(r2 * (radialBins / radialMaxSq)), radialBins - 1);
        const int sign = radialSign[size_t(row) * radialBins + size_t(bin)];
        if (sign != 0)
            return sign;
    }
    // The pseudo-angle runs from -2 to 2, so adding 2 and scaling spreads it over all sectors;
    // exactly 2 would land one past the end and is clamped back.
    const int sector =
        std::clamp(int((pseudoAngle(q.x, q.z) + 2.0f) * (cellSectors / 4.0f)), 0, cellSectors - 1);
    const size_t cell = size_t(row) * cellSectors + size_t(sector);
    if (r2 >= cellOuterSq[cell])
        return 1;
    if (r2 < cellInnerSq[cell])
        return -1;
    return 0;
}

// Builds the tables from the widest and narrowest shape the body can have in each slice. The
// surface function they bound is (radius / R)^e + (|l| / b)^e - 1, where R shrinks with height and
// in the grooves and the dimples add to |l|. buildClear reads the body and stem bands, so it has
// to run after both loops.
Bounds::Bounds(const GourdletModel& m)
    : b(m.b)
{
    const double bb = m.b;
    const double e = m.e;
    const double h = 2.0 * bb / bodyBands;
    bandScale = float(bodyBands / (2.0 * bb));
    const double smax = *std::max_element(m.ribScales.begin(), m.ribScales.end());
    // Extremes of the rib factor over all azimuths: with a ribDepth of 0.1 and a largest scale of
    // 1, the factor lies between 0.9 and 1.
    const double lobeMax = 1.0 - m.ribDepth * (1.0 - std::max(smax, 0.0));
    const double lobeMin = 1.0 - m.ribDepth;
    const double dimple = std::max(m.dimpleTop, m.dimpleBot);
    for (int j = 0; j < bodyBands; ++j) {
        // Each band's bound covers its neighbours too, so rounding in the band lookup is safe.
        const double lo = -bb + (j - 1) * h;
        const double hi = -bb + (j + 2) * h;
        // A slice that spans the equator has its widest point at height 0, not at either of its
        // ends.
        const double nearest = (lo <= 0 && hi >= 0) ? 0.0 : std::min(std::fabs(lo), std::fabs(hi));
        const double farthest = std::max(std::fabs(lo), std::fabs(hi));

        // The lower edge gives the largest radius and the upper edge the smallest, as holds for a
        // bulgeLow of zero or more.
        const double rMax = (1.0 - lo * m.bulgeLow) * lobeMax;
        const double f = nearest / bb;
        // Solves the surface function for the radius at which it equals the margin. With e = 2 and
        // f = 0.6 that is rMax x sqrt(1 - 0.36 + 0.01) = 0.806 rMax. The dimples can be left out
        // because they only raise the function; the small factor and offset below cover rounding
        // to float.
        const double outer =
            rMax * std::pow(std::max(1.0 - std::pow(f, e), 0.0) + kMargin, 1.0 / e);
        outerSq[size_t(j)] = float(outer * outer * 1.0001 + 1e-6);
        const float radius = float(std::sqrt(double(outerSq[size_t(j)])));
        bodyRadius = std::max(bodyRadius, radius);
        // Groups fine bands into coarse ones, keeping the largest radius. bodyBands has to be a
        // multiple of coarseBands, or the last bands would index past the end of the array.
        float& coarse = coarseRadius[size_t(j / (bodyBands / coarseBands))];
        coarse = std::max(coarse, radius);

        const double rMin = (1.0 - hi * m.bulgeLow) * lobeMin;
        // For the inner bound everything is taken at its worst: the farthest height plus the full
        // dimple. With e = 2 and g = 0.6 the radius is rMin x sqrt(1 - 0.36 - 0.01) = 0.794 rMin.
        const double g = (farthest + dimple) / bb;
        const double room = g < 1.0 ? 1.0 - std::pow(g, e) - kMargin : -1.0;
        const double inner = room > 0 ? rMin * std::pow(room, 1.0 / e) : -1.0;
        // -1 marks a band where no point can be declared inside: a squared radius is never below
        // it.
        innerSq[size_t(j)] = inner > 0 ? float(inner * inner * 0.9999) : -1.0f;
    }

    const double y0 = m.y0();
    const double H = m.stemH;
    stemLow = float(y0 - 0.05 * H - 0.002);
    stemHigh = m.y1();
    const double hs = (double(stemHigh) - double(stemLow)) / stemBands;
    stemBandScale = float(stemBands / (double(stemHigh) - double(stemLow)));
    for (int j = 0; j < stemBands; ++j) {
        // Height fractions of the stem, 0 at its base and 1 at its top, over the band and both
        // neighbours. They can fall outside 0...1 at the ends, hence the clamps on the bend
        // angles.
        const double ta = (stemLow + (j - 1) * hs - y0) / H;
        const double tb = (stemLow + (j + 2) * hs - y0) / H;
        // Both the flare and the taper shrink with height, so the lower edge ta gives the band's
        // largest radius. At or below the base the flare is held at its peak of 1.75.
        const double flare = ta <= 0 ? 1.75 : 1.0 + 0.75 * std::exp(-ta / 0.1);
        const double radius = m.stemR * (1.0 - 0.22 * ta) * flare * 1.09;
        const double ca = std::clamp(ta, 0.0, 1.0) * M_PI;
        const double cb = std::clamp(tb, 0.0, 1.0) * M_PI;
        const double sLo = std::min(std::sin(ca), std::sin(cb));
        // The bend follows a half sine. Between two angles its largest value lies at an end,
        // unless the band contains the middle of the stem, where the sine reaches 1.
        const double sHi =
            (ca <= M_PI / 2 && cb >= M_PI / 2) ? 1.0 : std::max(std::sin(ca), std::sin(cb));
        // Turns the range of the sine into a centre and a half width for one axis; the absolute
        // value serves bends of either sign. A bend of -0.1 over sines 0.2 to 0.6 spans -0.02 to
        // -0.06, giving a centre of -0.04 and a half width of 0.0201.
        const auto spread = [&](double bend, float& mid, float& half) {
            const double a = bend * sLo;
            const double c = bend * sHi;
            mid = float((a + c) / 2);
            half = float(std::fabs(c - a) / 2 + 1e-4);
        };
        StemBand& band = stem[size_t(j)];
        spread(m.stemBendX, band.cx, band.hx);
        spread(m.stemBendZ, band.cz, band.hz);
        const double r = radius * (1.0 + kMargin) + 1e-3;
        band.radiusSq = float(r * r);
        // Farthest the stem gets from the gourd's vertical axis, so that window can put one
        // upright cylinder around the whole bent stem.
        const double reach = std::hypot(std::fabs(band.cx) + band.hx, std::fabs(band.cz) + band.hz);
        stemRadius = std::max(stemRadius, float(reach + r));
    }
    buildCells(m);
    buildClear(m);
}

// Builds a table of how wide the whole gourd, stem included, can be at a height and shortly below
// it. Since rays descend, a point well outside that radius lets the march skip a number of steps
// without testing them.
void Bounds::buildClear(const GourdletModel& m)
{
    const double bb = m.b;
    clearLow = -m.b;
    const double high = std::max(bb, double(stemHigh));
    const double h = (high - clearLow) / clearBands;
    clearScale = float(clearBands / (high - clearLow));
    // Each band's radius covers its neighbours, as the body's and the stem's bands do theirs.
    std::array<float, clearBands> own{};
    for (int j = 0; j < clearBands; ++j) {
        const double lo = clearLow + (j - 1) * h;
        const double hi = clearLow + (j + 2) * h;
        double radius = 0;
        // Beyond |y| = b the body is never negative: |l| / b and its power are at least 1.
        if (hi > -bb && lo < bb) {
            // The extra band at each end covers rounding in the division, and the clamps keep
            // slices that overhang the body within the table.
            const int from =
                std::clamp(int(std::floor((lo + bb) * bandScale)) - 1, 0, bodyBands - 1);
            const int to = std::clamp(int(std::floor((hi + bb) * bandScale)) + 1, 0, bodyBands - 1);
            for (int k = from; k <= to; ++k)
                radius = std::max(radius, std::sqrt(double(outerSq[size_t(k)])));
        }
        if (hi > stemLow && lo < stemHigh) {
            const int from =
                std::clamp(int(std::floor((lo - stemLow) * stemBandScale)) - 1, 0, stemBands - 1);
            const int to =
                std::clamp(int(std::floor((hi - stemLow) * stemBandScale)) + 1, 0, stemBands - 1);
            for (int k = from; k <= to; ++k) {
                const StemBand& s = stem[size_t(k)];
                // The stem leans away from the axis, so its reach is the farthest corner of the
                // centre's range plus the radius.
                radius =
                    std::max(radius, std::hypot(std::fabs(s.cx) + s.hx, std::fabs(s.cz) + s.hz) +
                                         std::sqrt(double(s.radiusSq)));
            }
        }
        own[size_t(j)] = float(radius * 1.0001 + 1e-4);
    }
    // What a look-up may clear: the bands from its own down to clearReach below, one more each
    // way for the rounding of the band index, and the steps that stay within them.
    for (int j = 0; j <= clearBands; ++j) {
        float radius = 0;
        for (int k = std::max(0, j - clearReach - 1); k <= std::min(clearBands - 1, j + 1); ++k)
            radius = std::max(radius, own[size_t(k)]);
        clearRadius[size_t(j)] = radius;
        clearSq[size_t(j)] = radius * radius * 1.0001f;
    }
    // Number of march steps that stay within clearReach bands of descent. A step of 0.012 drops
    // 0.012 x sinPitch; dividing by 0.0121 leaves slack for rounding. For a reach of 0.1 this
    // gives 55.3, cut to 55, and 55 steps drop 0.0986. Changing the step length of the march means
    // changing this too.
    clearSteps = int(clearReach * h / double(sinPitch) / 0.0121);
}

namespace {

// The dimples' pull on l at a horizontal radius.
double dimpleTopAt(const GourdletModel& m, double r)
{
    // Strongest on the axis and falling off with the square of the radius: at r * r = 0.085, about
    // 0.29 from the axis, the pull is down to 37 percent.
    return m.dimpleTop * std::exp(-(r * r) / 0.085);
}

double dimpleBotAt(const GourdletModel& m, double r)
{
    // Narrower than the dimple at the top: the same drop is reached at a radius of about 0.22.
    return m.dimpleBot * std::exp(-(r * r) / 0.05);
}

// The azimuth of a pseudo-angle, the inverse of Bounds::pseudoAngle.
double azimuthOf(double p)
{
    // Each quadrant pair rebuilds a point on the diamond |x| + |z| = 1 and takes its angle,
    // measured from +z towards +x. So p = 0.5 gives pi / 4, p = 1 gives pi / 2 and p = 1.5 gives 3
    // pi / 4; negative values mirror these.
    if (p <= -1) {
        // Written so that p = -2 gives -pi, not +pi.
        const double d = -2 - p;
        return -std::atan2(std::fabs(d), -(1 + d));
    }
    if (p <= 1)
        return std::atan2(p, 1 - std::fabs(p));
    const double d = 2 - p;
    return std::atan2(d, -(1 - d));
}

} // namespace

// Fills the two finer tables that finerSign reads: a sign per height row and radius bin, and
// squared inner and outer radii per height row and sector. Every entry must hold for the whole
// cell, so each term is taken at whichever edge makes the result smallest or largest.
void Bounds::buildCells(const GourdletModel& m)
{
    // Infinity and -1 mean undecided: no finite squared radius reaches the one or falls below the
    // other. Cells skipped further down keep these values.
    cellOuterSq.assign(size_t(cellBands) * cellSectors, std::numeric_limits<float>::infinity());
    cellInnerSq.assign(size_t(cellBands) * cellSectors, -1.0f);
    cellBandScale = float(cellBands / (2.0 * double(m.b)));
    const double bb = m.b;
    const double e = m.e;
    const double h = 2.0 * bb / cellBands;
    const double ps = 4.0 / cellSectors;
    const double dimple = std::max(m.dimpleTop, m.dimpleBot);
    const double twoPi = 6.283185;
    radialSign.assign(size_t(cellBands) * radialBins, 0);
    const double smax = *std::max_element(m.ribScales.begin(), m.ribScales.end());
    const double binSq = double(radialMaxSq) / radialBins;
    // Cells are widened by a hundredth of their size, far more than the rounding of a lookup.
    constexpr double pad = 0.01;
    // What depends on the radius alone: the radius terms and the dimples' pull at both ends.
    struct Ring {
        double ra, rb, raPow, rbPow, topNear, topFar, botNear, botFar;
    };
    std::vector<Ring> rings(radialBins);
    for (int k = 0; k < radialBins; ++k) {
        Ring& g = rings[size_t(k)];
        // Widening bin 0 would make its lower edge negative, which the square root cannot take.
        g.ra = std::sqrt(std::max(0.0, (k - pad) * binSq));
        g.rb = std::sqrt((k + 1 + pad) * binSq);
        g.raPow = std::pow(g.ra, e);
        g.rbPow = std::pow(g.rb, e);
        g.topNear = dimpleTopAt(m, g.rb);
        g.topFar = dimpleTopAt(m, g.ra);
        g.botNear = dimpleBotAt(m, g.rb);
        g.botFar = dimpleBotAt(m, g.ra);
    }
    // Each row writes only its own stretch of the table, so rows can be worked on in any order or
    // side by side.
    parallelRows(cellBands, [&](int i) {
        const double lo = -bb + (i - pad) * h;
        const double hi = -bb + (i + 1 + pad) * h;
        const double rMaxPow =
            std::pow((1.0 - lo * m.bulgeLow) * (1.0 - m.ribDepth * (1.0 - smax)), e);
        const double rMinPow = std::pow((1.0 - hi * m.bulgeLow) * (1.0 - m.ribDepth), e);
        for (int k = 0; k < radialBins; ++k) {
            const Ring& g = rings[size_t(k)];
            // The smallest and largest |l| over the cell, side by side for the two dimples.
            double lMin, lMax;
            // Above the equator the top dimple applies and below it the bottom one. A row that
            // spans height 0 can meet either, so it takes the weaker pull for the minimum and the
            // stronger side for the maximum.
            if (lo > 0) {
                lMin = lo + g.topNear;
                lMax = hi + g.topFar;
            } else if (hi <= 0) {
                lMin = -hi + g.botNear;
                lMax = -lo + g.botFar;
            } else {
                lMin = std::min(g.topNear, g.botNear);
                lMax = std::max(hi + g.topFar, -lo + g.botFar);
            }
            // Least and greatest value of the surface function over the cell. With e = 2, a
            // smallest radius of 0.9 of R and a smallest l of 0.5 b, least is 0.81 + 0.25 - 1 =
            // 0.06; that exceeds the margin, so the whole cell counts as outside.
            const double least = g.raPow / rMaxPow + std::pow(lMin / bb, e) - 1;
            const double most = g.rbPow / rMinPow + std::pow(lMax / bb, e) - 1;
            signed char& sign = radialSign[size_t(i) * radialBins + size_t(k)];
            sign = least > kMargin ? 1 : most < -kMargin ? -1 : 0;
        }
    });
    // The azimuths at the edges of each sector, widened a little for atan2f's own error.
    std::vector<double> sectorLo(cellSectors), sectorHi(cellSectors);
    // The first sector and the last two are left out here and in the loop below, so their cells
    // stay undecided and finerSign returns 0 for them.
    for (int j = 1; j < cellSectors - 2; ++j) {
        sectorLo[size_t(j)] = azimuthOf(-2 + (j - pad) * ps) - 1e-5;
        sectorHi[size_t(j)] = azimuthOf(-2 + (j + 1 + pad) * ps) + 1e-5;
    }
    parallelRows(cellBands, [&](int i) {
        const double lo = -bb + (i - pad) * h;
        const double hi = -bb + (i + 1 + pad) * h;
        const double nearest = (lo <= 0 && hi >= 0) ? 0.0 : std::min(std::fabs(lo), std::fabs(hi));
        const double farthest = std::max(std::fabs(lo), std::fabs(hi));
        const double outerRoom = std::max(1.0 - std::pow(nearest / bb, e), 0.0) + kMargin;
        const double g = (farthest + dimple) / bb;
        const double innerRoom = g < 1.0 ? 1.0 - std::pow(g, e) - kMargin : -1.0;
        // The ribs wind with height; taking the smaller and larger product covers a twist of
        // either sign.
        const double twistLo = std::min(m.ribTwist * lo, m.ribTwist * hi);
        const double twistHi = std::max(m.ribTwist * lo, m.ribTwist * hi);
        for (int j = 1; j < cellSectors - 2; ++j) {
            // Skips the sectors at the back where the azimuth wraps from pi to -pi.
            const double a0 = (sectorLo[size_t(j)] + twistLo) * m.ribs / twoPi - 1e-5;
            // a0 and a1 measure the sector in ribs: the whole part is the rib's number and the
            // fraction the position across it, with grooves at whole numbers and crests halfway.
            const double a1 = (sectorHi[size_t(j)] + twistHi) * m.ribs / twoPi + 1e-5;
            // |sin(a pi)| over [a0, a1], widened for the float sine's own error.
            // Single precision is ample here: the 1e-4 widening below covers its error.
            const double s0 = std::fabs(std::sin(float(a0 * M_PI)));
            const double s1 = std::fabs(std::sin(float(a1 * M_PI)));
            // Between the edges the sine's extreme may lie inside the sector. From 0.4 to 0.6 the
            // floors after subtracting 0.5 are -1 and 0, so a crest at 0.5 is inside; from 0.9 to
            // 1.1 the floors are 0 and 1, so a groove is.
            const bool crest = std::floor(a0 - 0.5) != std::floor(a1 - 0.5);
            const bool groove = std::floor(a0) != std::floor(a1);
            const double sinHi = std::min(1.0, (crest ? 1.0 : std::max(s0, s1)) + 1e-4);
            const double sinLo = std::max(0.0, (groove ? 0.0 : std::min(s0, s1)) - 1e-4);
            const double lobeHi = std::pow(float(sinHi), m.ribSharp) * (1 + 1e-6);
            const double lobeLo = std::pow(float(sinLo), m.ribSharp) * (1 - 1e-6);
            double scaleHi = 0, scaleLo = 10;
            // A sector near a groove can touch two ribs of different scale. The double remainder
            // folds negative numbers into range: with 10 ribs, k = -1 becomes rib 9.
            for (long k = long(std::floor(a0)); k <= long(std::floor(a1)); ++k) {
                const double sk = m.ribScales[size_t(((k % m.ribs) + m.ribs) % m.ribs)];
                scaleHi = std::max(scaleHi, sk);
                scaleLo = std::min(scaleLo, sk);
            }
            const double rMax =
                (1.0 - lo * m.bulgeLow) * (1.0 - m.ribDepth * (1.0 - scaleHi * lobeHi));
            const double rMin =
                (1.0 - hi * m.bulgeLow) * (1.0 - m.ribDepth * (1.0 - scaleLo * lobeLo));
            const size_t cell = size_t(i) * cellSectors + size_t(j);
            const double outer = rMax * std::pow(outerRoom, 1.0 / e);
            cellOuterSq[cell] = float(outer * outer * 1.0001 + 1e-6);
            // Without room left for the radius the entry keeps its -1, so nothing in this cell is
            // declared inside.
            if (innerRoom > 0) {
                const double inner = rMin * std::pow(innerRoom, 1.0 / e);
                cellInnerSq[cell] = float(inner * inner * 0.9999);
            }
        }
    });
}

// The gourd stays still and the rays are turned by the yaw instead. Lights and the viewing
// direction remain in view space, so normals have to go through toView before they are lit.
Scene::Scene(const GourdletModel& model, const CarveMask& mask, const Bounds& bounds, float yaw,
             GlowTheme theme)
    : model(model)
    , mask(mask)
    , bounds(bounds)
    , cosA(FloatMath::cos(yaw))
    , sinA(FloatMath::sin(yaw))
{
    const Float3 mid = linear(theme.mid());
    coreLin = linear(theme.core());
    glowMix = 0.65f * mid + 0.35f * coreLin;
    L1 = normalize({-0.55f, 0.7f, 0.6f});
    L2 = normalize({0.8f, -0.05f, 0.45f});
    L3 = normalize({0.3f, 0.4f, -0.9f});
    V = {0.0f, sinPitch, cosPitch};
    // Halfway between the first light and the viewer; the highlights compare the normal with it.
    // It is one vector for all pixels because all rays are parallel.
    H1 = normalize(L1 + V);
    // The reverse of V turned by the yaw, the same turn aimRay gives the origins. The two must
    // agree, or the rays would not run along the viewing direction.
    rayD = {cosPitch * sinA, -sinPitch, -cosPitch * cosA};
    const Float3& D = rayD;
    // Terms of the cylinder equation that depend on the direction alone. qa is the squared cosine
    // of the pitch, about 0.978, and D.y is minus its sine, so neither division meets a zero.
    direction.qa = double(D.x) * D.x + double(D.z) * D.z;
    direction.invQa = 1.0 / direction.qa;
    direction.invDy = 1.0 / double(D.y);
}

namespace {

// body(q) < 0, skipping the evaluation where the bounds decide.
inline bool bodyNegative(const GourdletModel& m, const Bounds& bd, const Float3& q, Counters& c)
{
    // Only the undecided points are evaluated and counted, so the evaluation counter shows how
    // much work the tables leave over.
    const int sign = bd.bodySign(q);
    if (sign != 0)
        return sign < 0;
    ++c.evaluations;
    return m.body(q) < 0.0f;
}

// Whether the stem's bounds leave q possibly inside the stem.
inline bool stemPossible(const Bounds& bd, const Float3& q)
{
    if (!(q.y >= bd.stemLow && q.y < bd.stemHigh))
        return false;
    const int band =
        std::clamp(int((q.y - bd.stemLow) * bd.stemBandScale), 0, Bounds::stemBands - 1);
    const Bounds::StemBand& s = bd.stem[size_t(band)];
    // Distance from q to the nearest place the stem's centre can be within this band, zero when q
    // lies within the range on that axis. Comparing that with the largest radius can admit points
    // outside the stem but rules out none inside it.
    const float dx = std::max(0.0f, std::fabs(q.x - s.cx) - s.hx);
    const float dz = std::max(0.0f, std::fabs(q.z - s.cz) - s.hz);
    return dx * dx + dz * dz < s.radiusSq;
}

inline bool stemNegative(const GourdletModel& m, const Bounds& bd, const Float3& q, Counters& c)
{
    if (!stemPossible(bd, q))
        return false;
    ++c.evaluations;
    return m.stem(q) < 0.0f;
}

} // namespace

// The gourd is the union of body and stem. On the bounded path the stem is looked at only when the
// body does not already contain the point.
bool Scene::insideScene(const Float3& q, Counters& c) const
{
    if (plain) {
        ++c.evaluations;
        return std::min(model.body(q), model.stem(q)) < 0.0f;
    }
    return bodyNegative(model, bounds, q, c) || stemNegative(model, bounds, q, c);
}

// The hollow is the body shrunk by the shell, so the same bounds serve once the point is scaled
// up: with a shell of 0.1, a point at radius 0.81 is tested against the body at 0.9. These
// evaluations are left out of the ray counters.
bool Scene::insideInner(const Float3& q) const
{
    if (plain)
        return model.inner(q) < 0.0f;
    Counters ignored;
    return bodyNegative(model, bounds, q / (1.0f - model.shell), ignored);
}

namespace {

float cutAt(const Scene& s, const Float3& q)
{
    // The mask is addressed by azimuth and by height turned upside down: y = b maps to -1 and y =
    // -b to 1.
    return CarveMask::sample(s.mask.cut, FloatMath::atan2(q.x, q.z), -q.y / s.model.b);
}

// Colours the side of a carved opening. The deeper a point lies in the shell, the darker its
// daylight and the stronger its candle glow.
Sample cutWall(const Scene& s, Scratch& scr, const Float3& Q, const Float3& Nv)
{
    const GourdletModel& m = s.model;
    // Shrinking by the shell turns a surface value of 0 into (1 - shell)^e - 1, so this ratio runs
    // from 0 at the skin to 1 at the hollow. With a shell of 0.2 and e = 2 the divisor is 0.36,
    // and a value of -0.18 gives a depth of 0.5.
    const float depth =
        clamp(-m.body(Q) / (1.0f - FloatMath::pow(1.0f - m.shell, m.e)), 0.0f, 1.0f);
    const float fibre =
        0.25f * vn(scr.noise[siteFibre], 30.0f * Q.x, 90.0f * Q.y, 30.0f * Q.z) + 0.75f;
    const float ndl = std::max(0.0f, dot(s.L1, Nv));
    const float fade = 1.0f - 0.7f * depth;
    const Float3 unlit =
        Float3(fibre * (0.25f * ndl * C1.x + 0.35f), 0.72f * fibre * (0.25f * ndl * C1.y + 0.33f),
               0.3f * fibre * (0.25f * ndl * C1.z + 0.3f)) *
        fade;
    // The glow factor grows from 0.6 at the skin to 3.2 at the hollow.
    const float K = 2.6f * FloatMath::pow(depth, 1.4f) + 0.6f;
    const Float3 glow = s.glowMix * Float3(fibre, 0.72f * fibre, 0.3f * fibre) * K;
    Sample out;
    out.unlit = unlit;
    out.lit = glow + 0.5f * unlit;
    out.hot = 0.6f * glow;
    out.alpha = 1;
    return out;
}

// The walks through the wall and the hollow go this many steps at a time: the steps' costly
// terms side by side, then the tests in order up to the first step that ends the walk.
constexpr int walkRun = 16;

// The body at the points of the listed steps, shrunk as inner() shrinks them, sixteen or eight
// side by side (spare lanes repeat the first point).
void innerValues(const GourdletModel& m, const Float3* points, const int* steps, int count,
                 float* out)
{
    // At least one step must be listed, since the first one fills the spare lanes. Callers read
    // only the first count results, as the eight-lane call serves short lists.
    float x[walkRun], y[walkRun], z[walkRun];
    for (int i = 0; i < walkRun; ++i) {
        const Float3 p = points[steps[i < count ? i : 0]] / (1.0f - m.shell);
        x[i] = p.x;
        y[i] = p.y;
        z[i] = p.z;
    }
    (count > 8 ? GourdletLanes::body16 : GourdletLanes::body)(m, x, y, z, out);
}

// What stopped the walk through the hollow; none means it reached its length limit without meeting
// candle or wall.
enum class HollowEnd { none, candle, wall };

// Walks on from t through the hollow in steps of 0.01, summing the flame's light along the way,
// until it meets the candle, the far wall or the limit. The point where it stopped then decides
// the surface colour, and the summed flame is added on top.
Sample hollow(const Scene& s, Scratch& scr, const Ray& ray, float t)
{
    const GourdletModel& m = s.model;
    const float candleTop = m.candleTop();
    const float fy = candleTop + 0.13f;
    // The limit lies 0.2 past the exit from the bounding sphere, so a walk that begins at that
    // exit still gets up to twenty steps.
    const float end = ray.t1 + 0.2f;
    const auto spreadAt = [&](const Float3& Q) {
        const float dy = Q.y - fy;
        return (Q.x * Q.x + Q.z * Q.z) / 0.0025f + dy * dy / 0.012f;
    };
    // A cylinder of radius 0.13 (0.0169 squared) that stands from the body's bottom to candleTop.
    const auto inCandle = [&](const Float3& Q) {
        return -m.b < Q.y && Q.y < candleTop && Q.x * Q.x + Q.z * Q.z < 0.0169f;
    };
    float flame = 0;
    Float3 Q;
    HollowEnd ended = HollowEnd::none;
    if (s.plain) {
        while (t < end) {
            t += 0.01f;
            Q = ray.at(t);
            // The flame is added before the end tests, so the final step counts as well. The
            // grouped walk matches this by summing up to and including last.
            flame += 0.01f * FloatMath::exp(-spreadAt(Q));
            if (inCandle(Q)) {
                ended = HollowEnd::candle;
                break;
            }
            if (m.inner(Q) > 0.0f) {
                ended = HollowEnd::wall;
                break;
            }
        }
    }
    while (!s.plain && ended == HollowEnd::none && t < end) {
        Float3 points[walkRun];
        float spread[walkRun], power[walkRun], glowAt[walkRun];
        int n = 0;
        for (; n < walkRun && t < end; ++n) {
            t += 0.01f;
            points[n] = ray.at(t);
            spread[n] = spreadAt(points[n]);
            power[n] = -spread[n];
        }
        // Fills the spare lanes with a defined input; their results are not read, as last stays
        // below n.
        std::fill(power + n, power + walkRun, 0.0f);
        GourdletLanes::exp16(power, glowAt);
        // The first step in the candle or beyond the wall as far as the bounds tell, and the
        // steps before it that they leave open.
        int last = n - 1;
        int open[walkRun];
        int openCount = 0;
        for (int k = 0; k < n; ++k) {
            // The candle is tested before the wall, as in the plain walk, so a step that satisfies
            // both ends at the candle.
            if (inCandle(points[k])) {
                ended = HollowEnd::candle;
                last = k;
                break;
            }
            const int sign = s.bounds.bodySign(points[k] / (1.0f - m.shell));
            if (sign > 0) {
                ended = HollowEnd::wall;
                last = k;
                break;
            }
            if (sign == 0)
                open[openCount++] = k;
        }
        if (openCount > 0) {
            float inner[walkRun];
            innerValues(m, points, open, openCount, inner);
            // The open steps are in walking order and all precede the provisional end, so the
            // first one beyond the wall replaces it. If the candle was met at step 9 but open step
            // 4 is past the wall, the walk ends at 4 on the wall.
            for (int i = 0; i < openCount; ++i)
                if (inner[i] > 0.0f) {
                    ended = HollowEnd::wall;
                    last = open[i];
                    break;
                }
        }
        // Far from the flame the exponential is exactly zero in floats; it adds nothing.
        for (int k = 0; k <= last; ++k)
            if (spread[k] < 110.0f)
                flame += 0.01f * glowAt[k];
        Q = points[last];
    }

    Float3 unlit(0.012f, 0.006f, 0.003f);
    Float3 glow;
    if (ended == HollowEnd::candle) {
        // The upper 0.012 of the candle shines at 3.5. Below that the brightness falls with depth,
        // for example 1.4 x 0.7 = 0.98 at 0.1 under the top, and levels out at 0.2.
        const float B = Q.y > candleTop - 0.012f
                            ? 3.5f
                            : std::max(0.2f, 1.4f * (1.0f - 3.0f * (candleTop - Q.y)));
        glow = s.glowMix * Float3(0.95f, 0.88f, 0.7f) * B;
        unlit = {0.0285f, 0.0264f, 0.021f};
    } else if (ended == HollowEnd::wall) {
        // The inner normal points out of the hollow, so it is negated below to face the flame.
        const Float3 Ni = s.plain ? m.grad(Q, &GourdletModel::inner) : m.innerNormal(Q);
        const Float3 v = Float3(0.0f, fy, 0.0f) - Q;
        const float dist = length(v);
        const float ndl = std::max(0.15f, dot(v / dist, -Ni));
        // Falls off with distance without growing without limit up close: facing the flame, 6.5 at
        // distance 0 and 6.5 / 1.4 = 4.64 at 0.4. ndl is kept at 0.15 or more so that walls turned
        // away do not go black.
        const float I = 6.5f * ndl / (2.5f * dist * dist + 1.0f);
        const float tex =
            0.3f * vn(scr.noise[siteWall], 14.0f * Q.x, 40.0f * Q.y, 14.0f * Q.z) + 0.7f;
        const Float3 warm(1.0f, 0.62f, 0.22f);
        glow = s.glowMix * warm * tex * I;
        unlit = warm * 0.02f * tex;
    }
    Sample out;
    out.unlit = unlit;
    // The flame's light goes into lit and, through it, hot. unlit leaves it out, because there the
    // candle is not burning.
    out.lit = glow + (splat(1.0f) + 1.5f * s.coreLin) * 9.0f * flame;
    out.hot = 0.6f * out.lit;
    out.alpha = 1;
    return out;
}

// Follows a ray that entered through an opening, in steps of 0.003 through the thickness of the
// shell. It ends in the hollow when the ray breaks through, or on the side of the cut when the ray
// runs into uncut wall.
Sample carved(const Scene& s, Scratch& scr, const Ray& ray, float t, const Float3& Nv)
{
    if (s.plain) {
        while (t < ray.t1) {
            t += 0.003f;
            const Float3 Q = ray.at(t);
            if (s.insideInner(Q))
                return hollow(s, scr, ray, t);
            if (cutAt(s, Q) < 0.5f)
                return cutWall(s, scr, Q, Nv);
        }
        // The ray left the bounding sphere without either event; hollow then walks its short
        // remainder from here.
        return hollow(s, scr, ray, t);
    }
    const GourdletModel& m = s.model;
    while (t < ray.t1) {
        Float3 points[walkRun];
        // x and z start at zero because a short last group leaves lanes unset and azimuth16 takes
        // all sixteen.
        float ts[walkRun], x[walkRun] = {}, z[walkRun] = {}, azimuth[walkRun];
        int n = 0;
        for (; n < walkRun && t < ray.t1; ++n) {
            t += 0.003f;
            ts[n] = t;
            points[n] = ray.at(t);
            x[n] = points[n].x;
            z[n] = points[n].z;
        }
        GourdletLanes::azimuth16(x, z, azimuth);
        // Each step asks first whether it is inside the hollow, then whether it has met the
        // side of the cut; a step the bounds leave open ends the walk either way if it has.
        int stop = -1;
        bool intoHollow = false;
        int open[walkRun];
        int openCount = 0;
        for (int k = 0; k < n; ++k) {
            const int sign = s.bounds.bodySign(points[k] / (1.0f - m.shell));
            if (sign < 0) {
                stop = k;
                intoHollow = true;
                break;
            }
            const bool side = CarveMask::sample(s.mask.cut, azimuth[k], -points[k].y / m.b) < 0.5f;
            // The step is listed as open before the side test can end the loop. Otherwise a step
            // that meets the side and is also inside the hollow would end at the side, while the
            // plain walk gives the hollow precedence.
            if (sign == 0)
                open[openCount++] = k;
            if (side) {
                stop = k;
                break;
            }
        }
        if (openCount > 0) {
            float inner[walkRun];
            innerValues(m, points, open, openCount, inner);
            // Open steps come no later than the provisional stop, so the first one inside the
            // hollow wins over it.
            for (int i = 0; i < openCount; ++i)
                if (inner[i] < 0.0f) {
                    stop = open[i];
                    intoHollow = true;
                    break;
                }
        }
        if (stop >= 0)
            return intoHollow ? hollow(s, scr, ray, ts[stop]) : cutWall(s, scr, points[stop], Nv);
    }
    return hollow(s, scr, ray, t);
}

// Colours uncut skin. Ten noises are gathered first and fetched in one call, then used to bend the
// normal, tint the base colour and vary the highlight. Candle light is kept in a term of its own
// so that unlit and lit can share the same shade.
Sample skin(const Scene& s, Scratch& scr, const Float3& P, const Float3& n,
            const GourdletModel::BodyParts& parts)
{
    const GourdletModel& m = s.model;
    const float A = parts.A;
    const float r = parts.r;
    // 0 on the crest of a full-scale rib and 1 at the bottom of a groove; it darkens colour and
    // daylight and lets a little more glow through.
    const float groove = 1.0f - std::min(parts.scale * parts.lobe, 1.0f);
    const float hN = P.y / m.b;

    // The ten noises at once.
    float nx[NoiseLanes::lanes] = {}, ny[NoiseLanes::lanes] = {}, nz[NoiseLanes::lanes] = {};
    // Each SkinNoise value is a lane number, so a site keeps its own cell in scr.skinNoise from
    // one pixel to the next.
    float noise[NoiseLanes::lanes];
    const auto at = [&](SkinNoise site, const Float3& p) {
        nx[site] = p.x;
        ny[site] = p.y;
        nz[site] = p.z;
    };
    const Float3 P40 = 40.0f * P;
    at(skinStreakA, {7.0f * A, 2.5f * hN, 0.3f});
    at(skinStreakB, {18.0f * A, 6.0f * hN, 5.0f});
    at(skinBump, 22.0f * P);
    // The three jitter axes read one noise field at different offsets, so that the bumps do not
    // all push along the same diagonal.
    at(skinJitterX, P40 + splat(3.0f));
    at(skinJitterY, P40 + splat(7.0f));
    at(skinJitterZ, P40 + splat(11.0f));
    at(skinMottleLow, 3.2f * P);
    at(skinMottleHigh, 7.0f * P);
    at(skinPatches, 4.5f * P + splat(9.0f));
    at(skinSpeckles, 55.0f * P);
    vnoise16(nx, ny, nz, scr.skinNoise, noise);

    const float stA = noise[skinStreakA];
    const float stB = noise[skinStreakB];

    // A horizontal tangent around the gourd. Where the normal points straight up or down its x and
    // z vanish, and the 0.0001 keeps the vector from having zero length.
    const Float3 T = normalize({n.z, 0.0001f, -n.x});
    const float sOff = (stA - 0.5f) * 0.1f + (stB - 0.5f) * 0.06f;
    const float bump = 0.05f * noise[skinBump];
    const Float3 jitter(noise[skinJitterX] - 0.5f, noise[skinJitterY] - 0.5f,
                        noise[skinJitterZ] - 0.5f);
    // The normal is bent in the gourd's own space, so the relief turns with it, and only then
    // taken to view space for the lights.
    const Float3 N = s.toView(normalize(n + T * sOff + bump * jitter));

    const float mottle =
        (0.6f * noise[skinMottleLow] + 0.4f * noise[skinMottleHigh]) * 0.3f + 0.82f;
    const Float3 skinColor =
        m.albedoDark * 0.55f * groove +
        m.albedo * mottle * (0.32f * stA + 0.78f) * (0.2f * stB + 0.9f) * (1.0f - 0.55f * groove);

    // Dividing by a negative width reverses the ramp: r = 0.55 gives 0, 0.35 gives 0.5, and 0.15
    // or less gives 1. It applies to the upper half only.
    const float top = P.y > 0.0f ? ss(clamp((r - 0.55f) / -0.4f, 0.0f, 1.0f)) : 0.0f;
    const float patches = ss(clamp((noise[skinPatches] - 0.62f) / 0.18f, 0.0f, 1.0f));
    // Green comes from the top ramp and from noise patches, the latter at 30 percent strength in
    // the lower part. A model whose green is 0 gets none.
    const float g = top * m.green * 0.9f + (hN > -0.2f ? 1.0f : 0.3f) * m.green * 0.35f * patches;
    Float3 base = skinColor * (1.0f - g) + Float3(0.16f, 0.2f, 0.05f) * g;
    if (P.y < 0.0f) {
        const float sc = ss(clamp((r - 0.18f) / -0.13f, 0.0f, 1.0f));
        base = base * (1.0f - 0.7f * sc) + Float3(0.15f, 0.1f, 0.05f) * (0.7f * sc);
    }
    const float speck = noise[skinSpeckles];
    // Brightens only the peaks of the fine noise, starting from no change at the threshold: 0.93
    // gives a factor of 1.3.
    if (speck > 0.83f)
        base = base * (1.0f + 3.0f * (speck - 0.83f));

    // The main light wraps past the edge: a surface at right angles to it still gets 0.2, and the
    // light ends at a cosine of -0.25. The other two lights stop at right angles.
    const float d1 = std::max(0.0f, (dot(s.L1, N) + 0.25f) / 1.25f);
    const float d2 = std::max(0.0f, dot(s.L2, N));
    const float d3 = std::max(0.0f, dot(s.L3, N));
    const float h = std::max(0.0f, dot(N, s.H1));
    const float facing = 1.0f - std::max(0.0f, dot(s.V, N));
    const float fres = (facing * facing) * (facing * facing);
    const float sky = 0.5f + 0.5f * N.y;
    const float ground = 0.5f - 0.5f * N.y;

    const float ao = (1.0f - 0.62f * groove) * (1.0f - 0.35f * top);
    const float gl = CarveMask::sample(s.mask.glow, parts.theta, -hN);
    const float spec = ao * (0.3f * stA + 0.7f) *
                       (0.55f * FloatMath::pow(h, 70.0f) + 0.06f * FloatMath::pow(h, 12.0f));

    const Float3 light = 0.25f * ao * d3 * C3 + ao * (sky * skyColor + ground * groundColor) +
                         ao * d2 * C2 + (0.75f + 0.25f * ao) * d1 * C1;
    const Float3 shade =
        0.18f * ao * fres * Float3(0.5f, 0.55f, 0.65f) + base * light + 0.4f * spec * C1;
    // Adds direct glow, which follows the square of the mask, and light seen through the skin,
    // which takes on the base colour. The constant 0.08 leaves a faint glow even where the mask is
    // 0.
    const Float3 glowTerm =
        s.glowMix * (splat(0.9f * gl * gl) + base * (0.1f * groove + 3.2f * gl + 0.08f));

    Sample out;
    // The daylight version darkens by up to a quarter where the mask glows. The lit version cuts
    // the same shade to 46 percent so that the candle dominates.
    out.unlit = shade * (1.0f - 0.25f * gl);
    out.lit = 0.46f * shade + glowTerm;
    out.hot = 0.9f * glowTerm;
    out.alpha = 1;
    return out;
}

// Colours the stem. The angle around it is measured from its bent centre line, so the bark's
// streaks follow the curve.
Sample stemSample(const Scene& s, Scratch& scr, const Float3& P)
{
    const GourdletModel& m = s.model;
    const float t = (P.y - m.y0()) / m.stemH;
    const float tc = clamp(t, 0.0f, 1.0f);
    const float bow = FloatMath::sin(tc * kPi);
    const float bx = m.stemBendX * bow;
    const float bz = m.stemBendZ * bow;
    const float phi = FloatMath::atan2(P.x - bx, P.z - bz);
    // Within 0.004 of the upper end the point is taken to lie on the cut face, which gets rings
    // and a straight-up normal.
    const bool flatTop = P.y > m.y1() - 0.004f;

    // Straight up needs no turn into view space, since the yaw turns about the vertical axis.
    const Float3 N = flatTop   ? Float3(0.0f, 1.0f, 0.0f)
                     : s.plain ? s.toView(m.grad(P, &GourdletModel::stem))
                               : s.toView(m.stemNormal(P));
    Float3 base;
    if (flatTop) {
        const float dx = P.x - bx;
        const float dz = P.z - bz;
        const float rings =
            0.25f * FloatMath::sin(25.0f * std::sqrt(dx * dx + dz * dz) / m.stemR) + 0.75f;
        base = Float3(0.55f, 0.45f, 0.28f) * rings *
               (0.3f * vn(scr.noise[siteStemTop], 60.0f * P) + 0.8f);
    } else {
        const float tex =
            (0.5f * vn(scr.noise[siteStemA], 30.0f * phi, 8.0f * t, 0.0f) +
             0.5f * vn(scr.noise[siteStemB], 9.0f * phi + 1.5f * t * m.stemTwist, 3.0f * t, 0.0f)) *
                0.7f +
            0.55f;
        base = m.stemCol * tex * (0.5f * t + 0.75f);
    }
    const float d1 = std::max(0.0f, dot(s.L1, N));
    const float d2 = std::max(0.0f, dot(s.L2, N));
    const float d3 = std::max(0.0f, dot(s.L3, N));
    const float hemi = 0.5f * N.y + 0.5f;
    // Darkens the foot of the stem where it meets the body: 0.72 at its base, rising to 1 at a
    // height fraction of about 0.23.
    const float ao = std::min(3.0f * t + 0.3f, 1.0f) * 0.4f + 0.6f;
    const float spec = 0.08f * FloatMath::pow(std::max(0.0f, dot(N, s.H1)), 18.0f);

    Sample out;
    out.unlit =
        ao * base * (d1 * C1 + d2 * C2 + 0.3f * d3 * C3 + hemi * Float3(0.25f, 0.27f, 0.3f)) +
        splat(spec);
    // Glow from the body reaches up the lower half of the stem and fades to nothing at t = 0.5.
    out.lit = out.unlit + s.glowMix * base * 0.15f * std::max(0.0f, 1.0f - 2.0f * t);
    out.hot = {};
    out.alpha = 1;
    return out;
}

// Where a ray can be inside the capped cylinder of radius R between heights lo and hi, merged
// over the body's and the stem's; widened generously, since it only has to contain the truth.
void cylinderWindow(const Ray& ray, const Scene::Direction& d, double R, double lo, double hi,
                    double& a, double& b)
{
    // Intersects the ray with the upright cylinder as a quadratic in t over x and z, then with the
    // slab between the two heights. A miss returns early and leaves a and b as they were; callers
    // start from a = 1e30 and b = -1e30, which stands for an empty range.
    const double ox = ray.O.x, oz = ray.O.z, dx = ray.D.x, dz = ray.D.z;
    const double qb = ox * dx + oz * dz;
    const double qc = ox * ox + oz * oz - R * R;
    double h0 = -1e30, h1 = 1e30;
    if (d.qa > 1e-12) {
        const double disc = qb * qb - d.qa * qc;
        if (disc < 0)
            return;
        const double root = std::sqrt(disc);
        h0 = (-qb - root) * d.invQa;
        h1 = (-qb + root) * d.invQa;
    } else if (qc > 0) {
        // A ray with no sideways motion stays outside the cylinder if it starts outside it.
        return;
    }
    // The rays always descend (D.y = -sin pitch).
    const double v0 = (hi - ray.O.y) * d.invDy;
    const double v1 = (lo - ray.O.y) * d.invDy;
    const double from = std::max(h0, v0);
    const double to = std::min(h1, v1);
    if (from > to)
        return;
    // The result is one range covering both parts, including any gap between them; points in the
    // gap are still tested by the march.
    a = std::min(a, from);
    b = std::max(b, to);
}

// Finds the stretch of the ray worth testing, or returns false when it misses both body and stem.
// The stem is merged last, because the narrowing before it is based on the body's radii alone and
// would cut off a stretch that only the stem occupies.
bool window(const Scene& s, const Ray& ray, float& tA, float& tB)
{
    const Bounds& bd = s.bounds;
    const Scene::Direction& d = s.direction;
    double a = 1e30, b = -1e30;
    cylinderWindow(ray, d, bd.bodyRadius, -bd.b, bd.b, a, b);
    // Narrow the body's cylinder to the widest band the ray passes within it, twice: near
    // the top and bottom the body is much slimmer than at its equator.
    for (int pass = 0; pass < 2 && a <= b; ++pass) {
        // The ray descends, so its entry a has the greater height and its exit b the lower one.
        const double yHigh = ray.O.y + ray.D.y * a;
        const double yLow = ray.O.y + ray.D.y * b;
        const double scale = Bounds::coarseBands / (2.0 * bd.b);
        const int from =
            std::clamp(int(std::floor((yLow + bd.b) * scale)), 0, Bounds::coarseBands - 1);
        const int to =
            std::clamp(int(std::floor((yHigh + bd.b) * scale)), 0, Bounds::coarseBands - 1);
        double radius = 0;
        for (int k = from; k <= to; ++k)
            radius = std::max(radius, double(bd.coarseRadius[size_t(k)]));
        double na = 1e30, nb = -1e30;
        cylinderWindow(ray, d, radius, -bd.b, bd.b, na, nb);
        // If the narrowed cylinder is missed, this makes the range empty and the loop ends; the
        // stem can still open it again.
        a = std::max(a, na);
        b = std::min(b, nb);
    }
    cylinderWindow(ray, d, bd.stemRadius, bd.stemLow, bd.stemHigh, a, b);
    if (a > b)
        return false;
    // Widens the range by a little over four march steps at each end, which also covers the
    // rounding to float.
    tA = float(a - 0.05);
    tB = float(b + 0.05);
    return true;
}

// The stem goes first, since the openings are looked up by azimuth and height alone and say
// nothing about it. A mask value above one half means the wall is cut away there, and the walk
// through it begins just inside the surface, at hit.hi.
Sample shadeHit(const Scene& s, Scratch& scr, const RayHit& hit)
{
    const GourdletModel& m = s.model;
    if (hit.onStem)
        return stemSample(s, scr, hit.P);
    if (CarveMask::sample(s.mask.cut, hit.parts.theta, -hit.P.y / m.b) > 0.5f)
        return carved(s, scr, hit.ray, hit.hi, s.toView(hit.normal));
    return skin(s, scr, hit.P, hit.normal, hit.parts);
}

// The hit belongs to the stem unless it lies low enough or the body is nearer the surface.
bool belongsToStem(const GourdletModel& m, const RayHit& h)
{
    // Leans towards the stem by 0.02 where the two meet: a body value of 0.01 and a stem value of
    // 0.02 still give the stem, as 0.03 exceeds 0.02.
    return !(h.P.y <= m.y0() - 0.02f || h.bodyValue + 0.02f <= h.stemValue);
}

// The ray for the view-plane point (X, Y), and where it enters the bounding sphere (t0) and
// leaves it (t1); false when it misses the sphere.
bool aimRay(const Scene& s, float X, float Y, Ray& ray, float& t0)
{
    // Places the start 2.2 in front of the centre, on a plane tilted by the pitch. For X = Y = 0
    // the squared sphere radius 1.2544 (1.12 squared) gives an entry at 1.08 and an exit at 3.32.
    const Float3 view(X, Y * cosPitch + 2.2f * sinPitch, -Y * sinPitch + 2.2f * cosPitch);
    ray.O = {view.x * s.cosA - view.z * s.sinA, view.y, view.x * s.sinA + view.z * s.cosA};
    ray.D = s.rayD;
    const float m = dot(ray.D, ray.O);
    const float n = dot(ray.O, ray.O) - 1.2544f;
    const float disc = m * m - n;
    if (disc < 0.0f)
        return false;
    const float root = std::sqrt(disc);
    t0 = std::max(-m - root, 0.0f);
    ray.t1 = root - m;
    return true;
}

} // namespace

// Steps along one ray until it passes from outside to inside. On success lo is the last point
// outside and hi the first inside, at most one step apart, as bisect expects. A ray that starts
// inside has to leave before it can score a hit.
bool march(const Scene& s, float X, float Y, RayHit& hit, Counters& c)
{
    ++c.rays;
    Ray& ray = hit.ray;
    float t0 = 0;
    if (!aimRay(s, X, Y, ray, t0))
        return false;

    // Steps outside [tA, tB] are certainly outside every surface: they only advance t, and a
    // ray that passes tB without a crossing has missed.
    float tA = 0;
    float tB = 0;
    if (!s.plain && !window(s, ray, tA, tB))
        return false;
    const auto inside = [&](float at) {
        if (!s.plain && (at < tA || at > tB))
            return false;
        return s.insideScene(ray.at(at), c);
    };

    float t = t0;
    bool in = inside(t);
    float tOut = t;
    for (;;) {
        tOut = t;
        const bool wasInside = in;
        if (tOut >= ray.t1)
            return false;
        if (!s.plain && !wasInside && tOut > tB)
            return false;
        // Even steps known to be empty are added one by one. Jumping ahead with a multiplication
        // would round differently and shift the later sample points.
        t += 0.012f;
        ++c.steps;
        in = inside(t);
        if (in && !wasInside)
            break;
    }
    hit.lo = tOut;
    hit.hi = t;
    return true;
}

namespace {

// A ray of marchMany, paused at a point whose body sign the bounds could not tell.
struct Marcher {
    // Both pointers lead into the caller's arrays, so results are written straight to the ray's
    // own slot.
    RayHit* hit = nullptr;
    bool* hitFlag = nullptr;
    float t = 0;
    float tOut = 0;
    float tA = 0;
    float tB = 0;
    int clear = 0; // steps after t that are certainly outside
    bool wasInside = false;
    // False until the first point has been handled. That point has no predecessor, so being inside
    // there is not a crossing.
    bool started = false;
};

// needsBody pauses a ray at its current t until a batch has evaluated the body there; the other
// two are final.
enum class MarchState { needsBody, hit, miss };

// inside(at) of march() as far as the bounds decide: 1 or 0, or -1 when the body must be
// evaluated at the point. A point far enough outside also tells how many steps after it are.
int boundedInside(const Scene& s, Marcher& m, float at, Counters& c)
{
    if (at < m.tA || at > m.tB)
        return 0;
    const Float3 q = m.hit->ray.at(at);
    const int clear = s.bounds.clearAhead(q);
    if (clear >= 0) {
        m.clear = clear;
        return 0;
    }
    // Beyond |y| = b the body is never negative: |l| / b and its power are at least 1.
    const int sign = std::fabs(q.y) < s.bounds.b ? s.bounds.bodySign(q) : 1;
    // Inside the body settles the matter, so the stem is not asked. Outside it the stem is
    // evaluated at once, which leaves only the body's open cases for the batch.
    if (sign < 0)
        return 1;
    if (sign > 0)
        return stemNegative(s.model, s.bounds, q, c) ? 1 : 0;
    return -1;
}

// march()'s loop from the point m.t, whose inside test gave `in`, to the next point that needs
// the body, or to the end.
MarchState proceed(const Scene& s, Marcher& m, bool in, Counters& c)
{
    const Ray& ray = m.hit->ray;
    for (;;) {
        // Checked at the top so that a resumed ray, whose answer arrives as an argument, passes
        // through the same crossing test as one that never paused.
        if (m.started && in && !m.wasInside) {
            m.hit->lo = m.tOut;
            m.hit->hi = m.t;
            return MarchState::hit;
        }
        m.started = true;
        m.tOut = m.t;
        m.wasInside = in;
        if (m.tOut >= ray.t1)
            return MarchState::miss;
        if (!m.wasInside && m.tOut > m.tB)
            return MarchState::miss;
        m.t += 0.012f;
        ++c.steps;
        // Before the window, and where a look-up cleared the way, nothing can be inside.
        if (m.clear > 0 || m.t < m.tA) {
            // Uses up one cleared step and leaves the counter at zero when only the window caused
            // the skip.
            m.clear -= m.clear > 0;
            in = false;
            continue;
        }
        const int decided = boundedInside(s, m, m.t, c);
        if (decided < 0)
            return MarchState::needsBody;
        in = decided != 0;
    }
}

// Starts a ray as march() does: false when it misses the bounding sphere or the window.
bool startRay(const Scene& s, float X, float Y, Marcher& m, Counters& c)
{
    ++c.rays;
    Ray& ray = m.hit->ray;
    // aimRay has to come first, because window reads the ray it fills in.
    return aimRay(s, X, Y, ray, m.t) && window(s, ray, m.tA, m.tB);
}

} // namespace

// Marches up to batchRays rays together. Each runs alone as far as the tables can decide, then
// waits; the waiting points are evaluated side by side and their rays move on to the next open
// point. Entries of hits beyond the clamped count are not touched, and a hit is meaningful only
// where its flag is true.
void marchMany(const Scene& s, const float* X, const float* Y, int count, RayHit* hits, bool* hit,
               Counters& c)
{
    count = std::min(count, batchRays);
    constexpr int most = batchRays;
    Marcher marchers[most];
    Marcher* waiting[most];
    int waitingCount = 0;
    // Either queues the ray for the next round or writes its final flag. A ray is in the queue at
    // most once, so the queue cannot outgrow the marchers.
    const auto settle = [&](Marcher& m, MarchState state) {
        if (state == MarchState::needsBody)
            waiting[waitingCount++] = &m;
        else
            *m.hitFlag = state == MarchState::hit;
    };
    for (int r = 0; r < count; ++r) {
        Marcher& m = marchers[r];
        m = Marcher{};
        m.hit = &hits[r];
        m.hitFlag = &hit[r];
        hit[r] = false;
        if (!startRay(s, X[r], Y[r], m, c))
            continue;
        const int decided = boundedInside(s, m, m.t, c);
        settle(m, decided < 0 ? MarchState::needsBody : proceed(s, m, decided != 0, c));
    }
    while (waitingCount > 0) {
        Marcher* batch[most];
        const int batchCount = waitingCount;
        // The list is copied because settle refills waiting while this round is still being read.
        std::copy(waiting, waiting + waitingCount, batch);
        waitingCount = 0;
        for (int k = 0; k < batchCount; k += 16) {
            const int n = std::min(16, batchCount - k);
            // Up to eight rays use the narrower call; spare lanes repeat the group's first ray and
            // their results are ignored.
            const int lanes = n > 8 ? 16 : 8;
            float qx[16], qy[16], qz[16], body[16];
            Float3 points[16];
            for (int i = 0; i < lanes; ++i) {
                const Marcher& m = *batch[k + (i < n ? i : 0)];
                points[i] = m.hit->ray.at(m.t);
                qx[i] = points[i].x;
                qy[i] = points[i].y;
                qz[i] = points[i].z;
            }
            (lanes == 16 ? GourdletLanes::body16 : GourdletLanes::body)(s.model, qx, qy, qz, body);
            c.evaluations += uint64_t(n);
            for (int i = 0; i < n; ++i) {
                Marcher& m = *batch[k + i];
                const bool in = body[i] < 0.0f || stemNegative(s.model, s.bounds, points[i], c);
                settle(m, proceed(s, m, in, c));
            }
        }
    }
}

// Halves each bracket twelve times, keeping lo outside and hi inside, so a step of 0.012 shrinks
// to about 0.000003. The bounded path handles up to sixteen hits a call and needs at least one,
// since the first fills the spare lanes.
void bisect(const Scene& s, RayHit* const* hits, int count, Counters& c)
{
    if (s.plain) {
        for (int k = 0; k < count; ++k) {
            RayHit& h = *hits[k];
            for (int i = 0; i < 12; ++i) {
                const float mid = (h.lo + h.hi) * 0.5f;
                if (s.insideScene(h.ray.at(mid), c))
                    h.hi = mid;
                else
                    h.lo = mid;
            }
        }
        return;
    }
    // Unused lanes repeat the first hit.
    count = std::min(count, 16);
    const int lanes = count > 8 ? 16 : 8;
    const auto evaluate = lanes == 16 ? GourdletLanes::body16 : GourdletLanes::body;
    float lo[16], hi[16];
    for (int i = 0; i < lanes; ++i) {
        const RayHit& h = *hits[i < count ? i : 0];
        lo[i] = h.lo;
        hi[i] = h.hi;
    }
    const GourdletModel& m = s.model;
    for (int step = 0; step < 12; ++step) {
        float mid[16], qx[16], qy[16], qz[16], body[16];
        for (int i = 0; i < lanes; ++i) {
            const Ray& ray = hits[i < count ? i : 0]->ray;
            mid[i] = (lo[i] + hi[i]) * 0.5f;
            const Float3 q = ray.at(mid[i]);
            qx[i] = q.x;
            qy[i] = q.y;
            qz[i] = q.z;
        }
        evaluate(m, qx, qy, qz, body);
        // Counts the real hits only, not the repeated lanes.
        c.evaluations += uint64_t(count);
        // The stem only where the body is outside and the stem's bounds leave it possible,
        // those points side by side.
        bool in[16];
        int open[16];
        int openCount = 0;
        for (int i = 0; i < count; ++i) {
            in[i] = body[i] < 0.0f;
            if (!in[i] && stemPossible(s.bounds, {qx[i], qy[i], qz[i]}))
                open[openCount++] = i;
        }
        if (openCount > 0) {
            float sx[16], sy[16], sz[16], stem[16];
            for (int k = 0; k < 16; ++k) {
                const int i = open[k < openCount ? k : 0];
                sx[k] = qx[i];
                sy[k] = qy[i];
                sz[k] = qz[i];
            }
            (openCount > 8 ? GourdletLanes::stem16 : GourdletLanes::stem)(m, sx, sy, sz, stem);
            c.evaluations += uint64_t(openCount);
            for (int k = 0; k < openCount; ++k)
                in[open[k]] = stem[k] < 0.0f;
        }
        // Moves the end of the bracket that lies on the same side of the surface as the middle.
        for (int i = 0; i < count; ++i)
            (in[i] ? hi[i] : lo[i]) = mid[i];
    }
    for (int i = 0; i < count; ++i) {
        hits[i]->lo = lo[i];
        hits[i]->hi = hi[i];
    }
}

// Completes the hits for shading: position, body and stem values, owner and, for body hits, the
// normal in the gourd's space. It takes the point at hi, just inside the surface, so the brackets
// should already have been narrowed.
void prepare(const Scene& s, RayHit* const* hits, int count)
{
    count = std::min(count, batchRays);
    const GourdletModel& m = s.model;
    for (int k = 0; k < count; ++k)
        hits[k]->P = hits[k]->ray.at(hits[k]->hi);
    if (s.plain) {
        for (int k = 0; k < count; ++k) {
            RayHit& h = *hits[k];
            h.stemValue = m.stem(h.P);
            h.parts = m.bodyParts(h.P);
            h.bodyValue = m.body(h.P, h.parts);
            h.onStem = belongsToStem(m, h);
            if (!h.onStem)
                h.normal = m.grad(h.P, &GourdletModel::body);
        }
        return;
    }
    // The body and the stem at the hits, sixteen at a time (unused lanes repeat the first
    // point). Below the stem's bounds its value is 1.
    for (int k = 0; k < count; k += 16) {
        float x[16], y[16], z[16], values[16], stem[16];
        GourdletModel::BodyParts parts[16];
        bool nearStem = false;
        for (int i = 0; i < 16; ++i) {
            const Float3& p = hits[k + i < count ? k + i : k]->P;
            x[i] = p.x;
            y[i] = p.y;
            z[i] = p.z;
            // One point high enough is reason to evaluate the stem for the whole group. Otherwise
            // the value 1 serves: at the body's surface its own value is near 0, and 0 + 0.02 <= 1
            // assigns the hit to the body.
            nearStem = nearStem || p.y >= s.bounds.stemLow;
        }
        GourdletLanes::bodyParts16(m, x, y, z, parts, values);
        if (nearStem)
            GourdletLanes::stem16(m, x, y, z, stem);
        else
            std::fill(stem, stem + 16, 1.0f);
        for (int i = 0; i < 16 && k + i < count; ++i) {
            RayHit& h = *hits[k + i];
            h.parts = parts[i];
            h.bodyValue = values[i];
            h.stemValue = stem[i];
            h.onStem = belongsToStem(m, h);
        }
    }
    // The normals of the body hits: their six difference points, packed sixteen to a call.
    constexpr int most = batchRays;
    RayHit* body[most];
    int bodyCount = 0;
    // Stem hits are left out because stemSample works out its own normal.
    for (int k = 0; k < count; ++k)
        if (!hits[k]->onStem)
            body[bodyCount++] = hits[k];
    constexpr float step = 0.0015f;
    // Six points per hit, plus room for rounding the last group up to sixteen.
    float x[most * 6 + 16], y[most * 6 + 16], z[most * 6 + 16], f[most * 6 + 16];
    for (int k = 0; k < bodyCount; ++k) {
        const Float3& p = body[k]->P;
        const Float3 points[6] = {{p.x + step, p.y, p.z}, {p.x - step, p.y, p.z},
                                  {p.x, p.y + step, p.z}, {p.x, p.y - step, p.z},
                                  {p.x, p.y, p.z + step}, {p.x, p.y, p.z - step}};
        for (int i = 0; i < 6; ++i) {
            x[6 * k + i] = points[i].x;
            y[6 * k + i] = points[i].y;
            z[6 * k + i] = points[i].z;
        }
    }
    const int points = bodyCount * 6;
    // Pads to a full group with the first point: three hits make 18 points, padded to 32. The
    // second group then has two real points and takes the eight-lane call.
    for (int i = points; i < (points + 15) / 16 * 16; ++i) {
        x[i] = x[0];
        y[i] = y[0];
        z[i] = z[0];
    }
    for (int i = 0; i < points; i += 16)
        (points - i > 8 ? GourdletLanes::body16 : GourdletLanes::body)(m, x + i, y + i, z + i,
                                                                       f + i);
    for (int k = 0; k < bodyCount; ++k) {
        const float* v = f + 6 * k;
        // Differences along x, y and z give the direction in which the body's value rises, which
        // is outward. Dividing by the step would change only the length, and normalize removes
        // that.
        body[k]->normal = normalize({v[0] - v[1], v[2] - v[3], v[4] - v[5]});
    }
}

// Expects a hit that has been through prepare. The noise memos in scr are written during the call,
// so threads shading at the same time each need a Scratch of their own.
Sample shade(const Scene& s, const RayHit& hit, Scratch& scr)
{
    return shadeHit(s, scr, hit);
}

} // namespace GourdletTrace
