// The gourd art's own single-precision sin, cos, exp, pow, atan2 and floor. The C library picks
// among several builds of its functions at run time by the processor's features, and they do
// not all round alike; these are plain IEEE double arithmetic (short Taylor polynomials after
// reduction by tables and Cody-Waite), so a frame is the same bytes on every x86-64 processor. Each
// result is the double computation rounded once to float, correct to within a unit in the last
// place and nearly always correctly rounded.
//
// Every function is a template over float and the lane types; every lane gives bit for bit the
// scalar result, in the SSE2 and the AVX2 build of the lanes alike.
#pragma once

// The AVX2 build of the lane functions brings its own lane types.
#ifndef GOURDLET_OWN_LANES
#include "art/gourdlet/Lanes.h"
#endif

#include <limits>

// Every function is inlined into its caller: a call would pass the lane values through memory,
// and the processor overlaps one function's dependent steps with its neighbours' only when it
// sees them together. GourdletBody.h inlines its templates the same way.
#ifndef FLOATMATH_INLINE
#define FLOATMATH_INLINE inline __attribute__((always_inline))
#endif

namespace FloatMath {

namespace Detail {

constexpr double roundShift = 0x1.8p52; // adding and subtracting it rounds to an integer
constexpr double twoOverPi = 0x1.45f306dc9c883p-1;
// pi/2 in three pieces; the first two have 33 significant bits, so their products with a
// quadrant count below 2^20 are exact.
constexpr double pio2a = 0x1.921fb54400000p+0;
constexpr double pio2b = 0x1.0b4611a600000p-34;
constexpr double pio2c = 0x1.3198a2e037073p-69;
constexpr double ln2hi = 0x1.62e42fee00000p-1; // 32 significant bits
constexpr double ln2lo = 0x1.a39ef35793c76p-33;
constexpr double pi = 0x1.921fb54442d18p+1;
constexpr double halfPi = 0x1.921fb54442d18p+0;

// 2^(j/32), j = 0...31.
inline constexpr double exp2Table[32] = {
    0x1.0000000000000p+0, 0x1.059b0d3158574p+0, 0x1.0b5586cf9890fp+0, 0x1.11301d0125b51p+0,
    0x1.172b83c7d517bp+0, 0x1.1d4873168b9aap+0, 0x1.2387a6e756238p+0, 0x1.29e9df51fdee1p+0,
    0x1.306fe0a31b715p+0, 0x1.371a7373aa9cbp+0, 0x1.3dea64c123422p+0, 0x1.44e086061892dp+0,
    0x1.4bfdad5362a27p+0, 0x1.5342b569d4f82p+0, 0x1.5ab07dd485429p+0, 0x1.6247eb03a5585p+0,
    0x1.6a09e667f3bcdp+0, 0x1.71f75e8ec5f74p+0, 0x1.7a11473eb0187p+0, 0x1.82589994cce13p+0,
    0x1.8ace5422aa0dbp+0, 0x1.93737b0cdc5e5p+0, 0x1.9c49182a3f090p+0, 0x1.a5503b23e255dp+0,
    0x1.ae89f995ad3adp+0, 0x1.b7f76f2fb5e47p+0, 0x1.c199bdd85529cp+0, 0x1.cb720dcef9069p+0,
    0x1.d5818dcfba487p+0, 0x1.dfc97337b9b5fp+0, 0x1.ea4afa2a490dap+0, 0x1.f50765b6e4540p+0,
};

// For mantissas m in [1 + j/64, 1 + (j + 1)/64): a float near 1/m (so m times it is exact in
// double), and minus its natural logarithm.
inline constexpr double logInvc[64] = {
    0x1.fc07f00000000p-1, 0x1.f4465a0000000p-1, 0x1.ecc07c0000000p-1, 0x1.e573ac0000000p-1,
    0x1.de5d6e0000000p-1, 0x1.d77b660000000p-1, 0x1.d0cb580000000p-1, 0x1.ca4b300000000p-1,
    0x1.c3f8f00000000p-1, 0x1.bdd2b80000000p-1, 0x1.b7d6c40000000p-1, 0x1.b203640000000p-1,
    0x1.ac57020000000p-1, 0x1.a6d01a0000000p-1, 0x1.a16d400000000p-1, 0x1.9c2d140000000p-1,
    0x1.970e500000000p-1, 0x1.920fb40000000p-1, 0x1.8d30180000000p-1, 0x1.886e600000000p-1,
    0x1.83c9780000000p-1, 0x1.7f40600000000p-1, 0x1.7ad2200000000p-1, 0x1.767dce0000000p-1,
    0x1.7242880000000p-1, 0x1.6e1f760000000p-1, 0x1.6a13ce0000000p-1, 0x1.661ec60000000p-1,
    0x1.623fa80000000p-1, 0x1.5e75bc0000000p-1, 0x1.5ac0560000000p-1, 0x1.571ed40000000p-1,
    0x1.5390940000000p-1, 0x1.5015020000000p-1, 0x1.4cab880000000p-1, 0x1.49539e0000000p-1,
    0x1.460cbc0000000p-1, 0x1.42d6620000000p-1, 0x1.3fb0140000000p-1, 0x1.3c995a0000000p-1,
    0x1.3991c20000000p-1, 0x1.3698e00000000p-1, 0x1.33ae460000000p-1, 0x1.30d1900000000p-1,
    0x1.2e025c0000000p-1, 0x1.2b404a0000000p-1, 0x1.288b020000000p-1, 0x1.25e2280000000p-1,
    0x1.2345680000000p-1, 0x1.20b4700000000p-1, 0x1.1e2ef40000000p-1, 0x1.1bb4a40000000p-1,
    0x1.1945380000000p-1, 0x1.16e0680000000p-1, 0x1.1485f00000000p-1, 0x1.12358e0000000p-1,
    0x1.0fef020000000p-1, 0x1.0db20a0000000p-1, 0x1.0b7e6e0000000p-1, 0x1.0953f40000000p-1,
    0x1.0732600000000p-1, 0x1.0519800000000p-1, 0x1.03091c0000000p-1, 0x1.0101020000000p-1,
};
inline constexpr double logC[64] = {
    0x1.fe02b6b106791p-8, 0x1.7b91acfd5b11cp-6, 0x1.39e86e1febd8dp-5, 0x1.b42de091971d5p-5,
    0x1.1653710a37ae3p-4, 0x1.51b06dd061852p-4, 0x1.8c3465e319b45p-4, 0x1.c5e54bf5bc748p-4,
    0x1.fec9141dbeabbp-4, 0x1.1b72b012f67a8p-3, 0x1.371fc161e8f75p-3, 0x1.526e5e5a1b438p-3,
    0x1.6d60fce19d21fp-3, 0x1.87fa08620c915p-3, 0x1.a23bbffe2b567p-3, 0x1.bc286be2d8cecp-3,
    0x1.d5c21434fbb98p-3, 0x1.ef0adfddc5940p-3, 0x1.04025b6b4d04ap-2, 0x1.1058bd1ae4ae2p-2,
    0x1.1c898b36999fdp-2, 0x1.2895a0bde86a4p-2, 0x1.347ddb2987d59p-2, 0x1.404309206a7e5p-2,
    0x1.4be5f937778a1p-2, 0x1.5767736c55a74p-2, 0x1.62c82c939c7a3p-2, 0x1.6e08ec7aba1eap-2,
    0x1.792a545dd47a8p-2, 0x1.842d1c51e8b1bp-2, 0x1.8f11ea7b662d0p-2, 0x1.99d957617e08cp-2,
    0x1.a4840abe5bb10p-2, 0x1.af12910c77874p-2, 0x1.b9858ac9310ffp-2, 0x1.c3dd7b34dad4ep-2,
    0x1.ce1af2485f3f0p-2, 0x1.d83e7380a2f41p-2, 0x1.e2488197c6c26p-2, 0x1.ec399e0c68cc2p-2,
    0x1.f612421f028b9p-2, 0x1.ffd2de057f4a5p-2, 0x1.04bdf95e926d3p-1, 0x1.0986f51573521p-1,
    0x1.0e4498651cc8cp-1, 0x1.12f71abd3efc4p-1, 0x1.179eaa49899a9p-1, 0x1.1c3b804713c30p-1,
    0x1.20cdcc492ab70p-1, 0x1.2555be498f7d3p-1, 0x1.29d37f642b08cp-1, 0x1.2e47437640268p-1,
    0x1.32b133a121d71p-1, 0x1.37117c64747bap-1, 0x1.3b68463fffc2dp-1, 0x1.3fb5b92916f45p-1,
    0x1.43f9fc6b9ce74p-1, 0x1.48353e22a88e4p-1, 0x1.4c679c70cee42p-1, 0x1.50913be81686ep-1,
    0x1.54b247b99949ep-1, 0x1.58cada5cd798dp-1, 0x1.5cdb1c6ec176cp-1, 0x1.60e32d48788e9p-1,
};

// atan(j/8), j = 0...8.
inline constexpr double atanTable[9] = {
    0x0.0p+0,
    0x1.fd5ba9aac2f6ep-4,
    0x1.f5b75f92c80ddp-3,
    0x1.6f61941e4def1p-2,
    0x1.dac670561bb4fp-2,
    0x1.1e00babdefeb4p-1,
    0x1.4978fa3269ee1p-1,
    0x1.700a7c5784634p-1,
    0x1.921fb54442d18p-1,
};

template <class U>
FLOATMATH_INLINE auto lookup(const double* table, const U& index)
{
    return Lanes::gather(table, index);
}

// e^x in double; arguments are held to [-200, 100], beyond which a float result is 0 or
// infinite anyway.
template <class D>
FLOATMATH_INLINE D exp(D x)
{
    using U = decltype(Lanes::bitsOf(x));
    x = Lanes::select(x < D(-200.0), D(-200.0), x);
    x = Lanes::select(x > D(100.0), D(100.0), x);
    // x = n ln2/32 + r with |r| <= ln2/64; e^x = 2^(n div 32) 2^((n mod 32)/32) e^r.
    const D kd = x * D(0x1.71547652b82fep+5) + D(roundShift);
    const D n = kd - D(roundShift);
    const D r = (x - n * D(0x1.62e42fee00000p-6)) - n * D(0x1.a39ef35793c76p-38);
    // Taylor series of e^r to r^5: error below 3e-15.
    D p = D(1.0 / 120.0);
    p = p * r + D(1.0 / 24.0);
    p = p * r + D(1.0 / 6.0);
    p = p * r + D(0.5);
    p = p * r + D(1.0);
    p = p * r + D(1.0);
    // The low bits of kd hold n (plus a multiple of 32 from the shift).
    const U bits = Lanes::bitsOf(kd);
    const U base = U(Lanes::bitsOf(roundShift) >> 5);
    const D scale = Lanes::fromBits(((bits >> 5) - base + U(1023)) << 52);
    return p * scale * lookup(exp2Table, bits & U(31));
}

// Natural logarithm of a positive, finite double that is a float.
template <class D>
FLOATMATH_INLINE D log(D x)
{
    using U = decltype(Lanes::bitsOf(x));
    // x = 2^k m with m in [1, 2); the top six bits of m's fraction pick the table entry.
    const U ix = Lanes::bitsOf(x);
    const U k = (ix >> 52) - U(1023);
    const U j = (ix >> 46) & U(63);
    const D m = Lanes::fromBits((ix & U(0x000fffffffffffffull)) | U(0x3ff0000000000000ull));
    const D kd = Lanes::fromBits(k + U(Lanes::bitsOf(roundShift))) - D(roundShift);
    const D invc = lookup(logInvc, j);
    const D logc = lookup(logC, j);
    // Exact: m and invc have 24 significant bits each, and the product lies near 1.
    const D z = m * invc - D(1.0);
    // log(1 + z), |z| < 1/100: series to z^6, error below 1e-16.
    D p = -D(1.0 / 6.0);
    p = p * z + D(1.0 / 5.0);
    p = p * z - D(0.25);
    p = p * z + D(1.0 / 3.0);
    p = p * z - D(0.5);
    const D log1p = z + z * z * p;
    return kd * D(ln2hi) + (logc + log1p + kd * D(ln2lo));
}

// sin x (cosine false) or cos x (cosine true) in double. Accurate for |x| below about 1e6,
// deterministic everywhere.
template <class D>
FLOATMATH_INLINE D sinCos(D x, bool cosine)
{
    using U = decltype(Lanes::bitsOf(x));
    const D kd = x * D(twoOverPi) + D(roundShift);
    const D n = kd - D(roundShift);
    const D r = ((x - n * D(pio2a)) - n * D(pio2b)) - n * D(pio2c);
    const D r2 = r * r;
    // Taylor series on |r| <= pi/4: sine to r^11, cosine to r^12, errors below 1e-11.
    D s = -D(1.0 / 39916800.0);
    s = s * r2 + D(1.0 / 362880.0);
    s = s * r2 - D(1.0 / 5040.0);
    s = s * r2 + D(1.0 / 120.0);
    s = s * r2 - D(1.0 / 6.0);
    s = r + r * r2 * s;
    D c = D(1.0 / 479001600.0);
    c = c * r2 - D(1.0 / 3628800.0);
    c = c * r2 + D(1.0 / 40320.0);
    c = c * r2 - D(1.0 / 720.0);
    c = c * r2 + D(1.0 / 24.0);
    c = c * r2 - D(0.5);
    c = D(1.0) + r2 * c;
    // The quadrant is n mod 4, in the low bits of kd; a cosine is the sine a quadrant on.
    const U q = Lanes::bitsOf(kd) + U(cosine ? 1 : 0);
    const D v = Lanes::select(Lanes::lowBitSet(q), c, s);
    return Lanes::select(Lanes::lowBitSet(q >> 1), -v, v);
}

template <class D>
FLOATMATH_INLINE D copySign(D magnitude, D sign)
{
    using U = decltype(Lanes::bitsOf(magnitude));
    const U signBit = U(0x8000000000000000ull);
    return Lanes::fromBits((Lanes::bitsOf(magnitude) & U(0x7fffffffffffffffull)) |
                           (Lanes::bitsOf(sign) & signBit));
}

// atan2 of finite doubles.
template <class D>
FLOATMATH_INLINE D atan2(D y, D x)
{
    using U = decltype(Lanes::bitsOf(x));
    const D ax = Lanes::abs(x);
    const D ay = Lanes::abs(y);
    const auto steep = ay > ax;
    const D big = Lanes::select(steep, ay, ax);
    const D small = Lanes::select(steep, ax, ay);
    const D a = Lanes::select(big == D(0.0), D(0.0), small / big);
    // atan a = atan c + atan((a - c) / (1 + a c)) with c = j/8 the nearest eighth.
    const D kd = a * D(8.0) + D(roundShift);
    const D c = (kd - D(roundShift)) * D(0.125);
    const D u = (a - c) / (D(1.0) + a * c);
    const D u2 = u * u;
    // Taylor series to u^11, |u| <= 1/16: error below 1e-16.
    D p = -D(1.0 / 11.0);
    p = p * u2 + D(1.0 / 9.0);
    p = p * u2 - D(1.0 / 7.0);
    p = p * u2 + D(1.0 / 5.0);
    p = p * u2 - D(1.0 / 3.0);
    D t = lookup(atanTable, Lanes::bitsOf(kd) & U(15)) + (u + u * u2 * p);
    t = Lanes::select(steep, D(halfPi) - t, t);
    const auto leftward = Lanes::lowBitSet(Lanes::bitsOf(x) >> 63);
    t = Lanes::select(leftward, D(pi) - t, t);
    return copySign(t, y);
}

} // namespace Detail

template <class F>
FLOATMATH_INLINE F sin(F x)
{
    const auto xd = Lanes::toDouble(x);
    // Keeps the sign of a zero argument.
    return Lanes::toFloat(Lanes::select(xd == 0.0, xd, Detail::sinCos(xd, false)));
}

template <class F>
FLOATMATH_INLINE F cos(F x)
{
    return Lanes::toFloat(Detail::sinCos(Lanes::toDouble(x), true));
}

template <class F>
FLOATMATH_INLINE F exp(F x)
{
    return Lanes::toFloat(Detail::exp(Lanes::toDouble(x)));
}

// x^y for x >= 0 (0 gives 0, infinity gives infinity) and y > 0; NaN for a negative or NaN x.
template <class F>
FLOATMATH_INLINE F pow(F x, F y)
{
    using D = decltype(Lanes::toDouble(x));
    const D xd = Lanes::toDouble(x);
    const D inf = D(std::numeric_limits<double>::infinity());
    const D finite = Lanes::select((xd > D(0.0)) & (xd < inf), xd, D(1.0));
    D r = Detail::exp(Lanes::toDouble(y) * Detail::log(finite));
    r = Lanes::select(xd == D(0.0), D(0.0), r);
    r = Lanes::select(xd == inf, inf, r);
    r = Lanes::select(xd >= D(0.0), r, D(std::numeric_limits<double>::quiet_NaN()));
    return Lanes::toFloat(r);
}

// atan2 of finite floats, with the C library's signs of zero and of pi.
template <class F>
FLOATMATH_INLINE F atan2(F y, F x)
{
    return Lanes::toFloat(Detail::atan2(Lanes::toDouble(y), Lanes::toDouble(x)));
}

// The largest whole number not above x (+0 for -0).
template <class F>
FLOATMATH_INLINE F floor(F x)
{
    const auto small = Lanes::abs(x) < F(8388608.0f); // 2^23: every float beyond is whole
    const F t = Lanes::toFloat(Lanes::truncToInt(Lanes::select(small, x, F(0.0f))));
    const F down = Lanes::select(t > x, t - F(1.0f), t);
    return Lanes::select(small, down, x);
}

} // namespace FloatMath
