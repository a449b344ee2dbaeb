// The gourd art's own single-precision sin, cos, exp, pow, atan2 and floor. The C library picks
// among several builds of its functions at run time by the processor's features, and they do
// not all round alike; these are plain IEEE double arithmetic (Taylor polynomials after
// Cody-Waite reduction), so a frame is the same bytes on every x86-64 processor. Each result
// is the double computation rounded once to float, correct to within a unit in the last place
// and nearly always correctly rounded.
//
// Every function is a template over float and Lanes::F8; the eight lanes of F8 give bit for bit
// the scalar results.
#pragma once

#include "art/gourdlet/Lanes.h"

#include <limits>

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
constexpr double log2e = 0x1.71547652b82fep+0;
constexpr double pi = 0x1.921fb54442d18p+1;
constexpr double halfPi = 0x1.921fb54442d18p+0;
constexpr double sixthPi = 0x1.0c152382d7366p-1;
constexpr double sqrt3 = 0x1.bb67ae8584caap+0;
constexpr double tanTwelfthPi = 0.2679491924311227; // 2 - sqrt 3
constexpr double sqrtHalf = 0x1.6a09e667f3bcdp-1;

// e^x in double; arguments are held to [-200, 100], beyond which a float result is 0 or
// infinite anyway.
template <class D>
D exp(D x)
{
    x = Lanes::select(x < D(-200.0), D(-200.0), x);
    x = Lanes::select(x > D(100.0), D(100.0), x);
    const D kd = x * D(log2e) + D(roundShift);
    const D n = kd - D(roundShift);
    const D r = (x - n * D(ln2hi)) - n * D(ln2lo);
    // Taylor series of e^r to r^11, |r| <= 0.35: error below 1e-14.
    D p = D(1.0 / 39916800.0);
    p = p * r + D(1.0 / 3628800.0);
    p = p * r + D(1.0 / 362880.0);
    p = p * r + D(1.0 / 40320.0);
    p = p * r + D(1.0 / 5040.0);
    p = p * r + D(1.0 / 720.0);
    p = p * r + D(1.0 / 120.0);
    p = p * r + D(1.0 / 24.0);
    p = p * r + D(1.0 / 6.0);
    p = p * r + D(0.5);
    p = p * r + D(1.0);
    p = p * r + D(1.0);
    // The low bits of kd hold n; moved into the exponent field they make 2^n.
    const auto scale = Lanes::fromBits((Lanes::bitsOf(kd) + decltype(Lanes::bitsOf(kd))(1023)) << 52);
    return p * scale;
}

// Natural logarithm of a positive, finite double.
template <class D>
D log(D x)
{
    using U = decltype(Lanes::bitsOf(x));
    // x = 2^k m with m in [sqrt 1/2, sqrt 2); the offset keeps the shifted value positive.
    const U ix = Lanes::bitsOf(x);
    const U biased = ix - U(Lanes::bitsOf(sqrtHalf)) + (U(1024) << 52);
    const U k = (biased >> 52) - U(1024);
    const D m = Lanes::fromBits(ix - (k << 52));
    const D kd = Lanes::fromBits(k + U(Lanes::bitsOf(roundShift))) - D(roundShift);
    // log m = 2 atanh s with s = (m - 1) / (m + 1), |s| <= 0.172: series to s^21.
    const D s = (m - D(1.0)) / (m + D(1.0));
    const D s2 = s * s;
    D p = D(1.0 / 21.0);
    p = p * s2 + D(1.0 / 19.0);
    p = p * s2 + D(1.0 / 17.0);
    p = p * s2 + D(1.0 / 15.0);
    p = p * s2 + D(1.0 / 13.0);
    p = p * s2 + D(1.0 / 11.0);
    p = p * s2 + D(1.0 / 9.0);
    p = p * s2 + D(1.0 / 7.0);
    p = p * s2 + D(1.0 / 5.0);
    p = p * s2 + D(1.0 / 3.0);
    const D logm = D(2.0) * s + D(2.0) * s * s2 * p;
    return kd * D(ln2hi) + (logm + kd * D(ln2lo));
}

// sin x (cosine false) or cos x (cosine true) in double. Accurate for |x| below about 1e6,
// deterministic everywhere.
template <class D>
D sinCos(D x, bool cosine)
{
    using U = decltype(Lanes::bitsOf(x));
    const D kd = x * D(twoOverPi) + D(roundShift);
    const D n = kd - D(roundShift);
    const D r = ((x - n * D(pio2a)) - n * D(pio2b)) - n * D(pio2c);
    const D r2 = r * r;
    // Taylor series on |r| <= pi/4: sine to r^13, cosine to r^14, errors below 1e-13.
    D s = D(1.0 / 6227020800.0);
    s = s * r2 - D(1.0 / 39916800.0);
    s = s * r2 + D(1.0 / 362880.0);
    s = s * r2 - D(1.0 / 5040.0);
    s = s * r2 + D(1.0 / 120.0);
    s = s * r2 - D(1.0 / 6.0);
    s = r + r * r2 * s;
    D c = -D(1.0 / 87178291200.0);
    c = c * r2 + D(1.0 / 479001600.0);
    c = c * r2 - D(1.0 / 3628800.0);
    c = c * r2 + D(1.0 / 40320.0);
    c = c * r2 - D(1.0 / 720.0);
    c = c * r2 + D(1.0 / 24.0);
    c = c * r2 - D(0.5);
    c = D(1.0) + r2 * c;
    // The quadrant is n mod 4, in the low bits of kd; a cosine is the sine a quadrant on.
    const U q = Lanes::bitsOf(kd) + U(cosine ? 1 : 0);
    const D v = Lanes::select((q & U(1)) == U(0), s, c);
    return Lanes::select((q & U(2)) == U(0), v, -v);
}

template <class D>
D copySign(D magnitude, D sign)
{
    using U = decltype(Lanes::bitsOf(magnitude));
    const U signBit = U(0x8000000000000000ull);
    return Lanes::fromBits((Lanes::bitsOf(magnitude) & U(0x7fffffffffffffffull)) | (Lanes::bitsOf(sign) & signBit));
}

// atan2 of finite doubles.
template <class D>
D atan2(D y, D x)
{
    using U = decltype(Lanes::bitsOf(x));
    const D ax = Lanes::abs(x);
    const D ay = Lanes::abs(y);
    const auto steep = ay > ax;
    const D big = Lanes::select(steep, ay, ax);
    const D small = Lanes::select(steep, ax, ay);
    const D a = Lanes::select(big == D(0.0), D(0.0), small / big);
    // atan a = pi/6 + atan((a sqrt 3 - 1) / (a + sqrt 3)) brings a into [0, tan pi/12].
    const auto far = a > D(tanTwelfthPi);
    const D u = Lanes::select(far, (a * D(sqrt3) - D(1.0)) / (a + D(sqrt3)), a);
    const D base = Lanes::select(far, D(sixthPi), D(0.0));
    const D u2 = u * u;
    // Taylor series to u^23, u^2 <= 0.072: error below 1e-15.
    D p = -D(1.0 / 23.0);
    p = p * u2 + D(1.0 / 21.0);
    p = p * u2 - D(1.0 / 19.0);
    p = p * u2 + D(1.0 / 17.0);
    p = p * u2 - D(1.0 / 15.0);
    p = p * u2 + D(1.0 / 13.0);
    p = p * u2 - D(1.0 / 11.0);
    p = p * u2 + D(1.0 / 9.0);
    p = p * u2 - D(1.0 / 7.0);
    p = p * u2 + D(1.0 / 5.0);
    p = p * u2 - D(1.0 / 3.0);
    D t = base + (u + u * u2 * p);
    t = Lanes::select(steep, D(halfPi) - t, t);
    const auto leftward = (Lanes::bitsOf(x) & U(0x8000000000000000ull)) != U(0);
    t = Lanes::select(leftward, D(pi) - t, t);
    return copySign(t, y);
}

} // namespace Detail

template <class F>
F sin(F x)
{
    const auto xd = Lanes::toDouble(x);
    // Keeps the sign of a zero argument.
    return Lanes::toFloat(Lanes::select(xd == 0.0, xd, Detail::sinCos(xd, false)));
}

template <class F>
F cos(F x)
{
    return Lanes::toFloat(Detail::sinCos(Lanes::toDouble(x), true));
}

template <class F>
F exp(F x)
{
    return Lanes::toFloat(Detail::exp(Lanes::toDouble(x)));
}

// x^y for x >= 0 (0 gives 0, infinity gives infinity) and y > 0; NaN for a negative or NaN x.
template <class F>
F pow(F x, F y)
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
F atan2(F y, F x)
{
    return Lanes::toFloat(Detail::atan2(Lanes::toDouble(y), Lanes::toDouble(x)));
}

// The largest whole number not above x (+0 for -0).
template <class F>
F floor(F x)
{
    const auto small = Lanes::abs(x) < F(8388608.0f); // 2^23: every float beyond is whole
    const F t = Lanes::toFloat(Lanes::truncToInt(Lanes::select(small, x, F(0.0f))));
    const F down = Lanes::select(t > x, t - F(1.0f), t);
    return Lanes::select(small, down, x);
}

} // namespace FloatMath
