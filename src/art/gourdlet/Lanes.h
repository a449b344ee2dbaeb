// Eight values computed side by side: the gourd renderer evaluates one surface function at
// eight points at once with these. Each lane goes through exactly the IEEE operations the
// scalar code does (no fused multiply-add, no approximations), so a lane's result is bit for
// bit what the same function gives for one float.
//
// Lanes::F8 and D8 hold eight floats and eight doubles, I8 eight 32-bit integers (also the masks of
// float comparisons), U8 eight 64-bit integers (the bits of doubles), M8 the masks of double
// comparisons. The scalar counterparts are float, double, int32_t, uint64_t and bool; the
// helpers below have overloads for both, so one template serves either.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE__)
#include <immintrin.h>
#endif

namespace LanesDetail {
typedef float VF __attribute__((vector_size(32)));
typedef int32_t VI __attribute__((vector_size(32)));
typedef double VD __attribute__((vector_size(64)));
typedef int64_t VM __attribute__((vector_size(64)));
typedef uint64_t VU __attribute__((vector_size(64)));
} // namespace LanesDetail

namespace Lanes {

// The vector types are wrapped in structures so that they pass through functions the same way
// whatever instruction set the compiler targets.
struct I8 {
    LanesDetail::VI v;
    I8() = default;
    I8(int32_t s)
        : v(LanesDetail::VI{} + s)
    {
    }
    explicit I8(LanesDetail::VI v)
        : v(v)
    {
    }
    int32_t operator[](int i) const { return v[i]; }
};

struct F8 {
    LanesDetail::VF v;
    F8() = default;
    F8(float s)
        : v(LanesDetail::VF{} + s)
    {
    }
    explicit F8(LanesDetail::VF v)
        : v(v)
    {
    }
    float operator[](int i) const { return v[i]; }
    void set(int i, float x) { v[i] = x; }
};

struct M8 {
    LanesDetail::VM v;
    explicit M8(LanesDetail::VM v)
        : v(v)
    {
    }
};

struct U8 {
    LanesDetail::VU v;
    U8() = default;
    U8(uint64_t s)
        : v(LanesDetail::VU{} + s)
    {
    }
    explicit U8(LanesDetail::VU v)
        : v(v)
    {
    }
};

struct D8 {
    LanesDetail::VD v;
    D8() = default;
    D8(double s)
        : v(LanesDetail::VD{} + s)
    {
    }
    explicit D8(LanesDetail::VD v)
        : v(v)
    {
    }
    double operator[](int i) const { return v[i]; }
};

// Arithmetic and comparisons, lane by lane.
#define LANES_ARITHMETIC(T)                                                                        \
    inline T operator+(const T& a, const T& b) { return T(a.v + b.v); }                           \
    inline T operator-(const T& a, const T& b) { return T(a.v - b.v); }                           \
    inline T operator*(const T& a, const T& b) { return T(a.v * b.v); }                           \
    inline T operator-(const T& a) { return T(-a.v); }
LANES_ARITHMETIC(F8)
LANES_ARITHMETIC(D8)
LANES_ARITHMETIC(I8)
LANES_ARITHMETIC(U8)
#undef LANES_ARITHMETIC

inline F8 operator/(const F8& a, const F8& b)
{
    return F8(a.v / b.v);
}
inline D8 operator/(const D8& a, const D8& b)
{
    return D8(a.v / b.v);
}

#define LANES_COMPARE(T, Mask)                                                                     \
    inline Mask operator<(const T& a, const T& b) { return Mask(a.v < b.v); }                     \
    inline Mask operator>(const T& a, const T& b) { return Mask(a.v > b.v); }                     \
    inline Mask operator<=(const T& a, const T& b) { return Mask(a.v <= b.v); }                   \
    inline Mask operator>=(const T& a, const T& b) { return Mask(a.v >= b.v); }                   \
    inline Mask operator==(const T& a, const T& b) { return Mask(a.v == b.v); }                   \
    inline Mask operator!=(const T& a, const T& b) { return Mask(a.v != b.v); }
LANES_COMPARE(F8, I8)
LANES_COMPARE(D8, M8)
LANES_COMPARE(U8, M8)
#undef LANES_COMPARE

inline I8 operator&(const I8& a, const I8& b)
{
    return I8(a.v & b.v);
}
inline I8 operator|(const I8& a, const I8& b)
{
    return I8(a.v | b.v);
}
inline M8 operator&(const M8& a, const M8& b)
{
    return M8(a.v & b.v);
}
inline U8 operator&(const U8& a, const U8& b)
{
    return U8(a.v & b.v);
}
inline U8 operator|(const U8& a, const U8& b)
{
    return U8(a.v | b.v);
}
inline U8 operator<<(const U8& a, int n)
{
    return U8(a.v << n);
}
inline U8 operator>>(const U8& a, int n)
{
    return U8(a.v >> n);
}

// Lane-wise choice: a where the mask is set, b elsewhere.
inline F8 select(const I8& m, const F8& a, const F8& b)
{
    return F8(m.v ? a.v : b.v);
}
inline D8 select(const M8& m, const D8& a, const D8& b)
{
    return D8(m.v ? a.v : b.v);
}
template <class T>
inline T select(bool m, const T& a, const T& b)
{
    return m ? a : b;
}

inline bool any(const I8& m)
{
    LanesDetail::VI zero{};
    return std::memcmp(&m.v, &zero, sizeof zero) != 0;
}

// Conversions: exact widening, rounding narrowing, truncation toward zero (callers keep the
// values in range), and the bits of doubles.
inline D8 toDouble(const F8& a)
{
    return D8(__builtin_convertvector(a.v, LanesDetail::VD));
}
inline double toDouble(float a)
{
    return double(a);
}
inline F8 toFloat(const D8& a)
{
    return F8(__builtin_convertvector(a.v, LanesDetail::VF));
}
inline float toFloat(double a)
{
    return float(a);
}
inline F8 toFloat(const I8& a)
{
    return F8(__builtin_convertvector(a.v, LanesDetail::VF));
}
inline float toFloat(int32_t a)
{
    return float(a);
}
inline I8 truncToInt(const F8& a)
{
    return I8(__builtin_convertvector(a.v, LanesDetail::VI));
}
inline int32_t truncToInt(float a)
{
    return int32_t(a);
}
inline U8 bitsOf(const D8& a)
{
    return U8(reinterpret_cast<LanesDetail::VU>(a.v));
}
inline uint64_t bitsOf(double a)
{
    return std::bit_cast<uint64_t>(a);
}
inline D8 fromBits(const U8& a)
{
    return D8(reinterpret_cast<LanesDetail::VD>(a.v));
}
inline double fromBits(uint64_t a)
{
    return std::bit_cast<double>(a);
}

// Exact operations: clearing the sign bit and the correctly rounded square root.
inline F8 abs(const F8& a)
{
    return F8(reinterpret_cast<LanesDetail::VF>(reinterpret_cast<LanesDetail::VI>(a.v) &
                                                 0x7fffffff));
}
inline D8 abs(const D8& a)
{
    return fromBits(bitsOf(a) & U8(0x7fffffffffffffffull));
}
inline F8 sqrt(const F8& a)
{
#if defined(__SSE__)
    __m128 lo, hi;
    std::memcpy(&lo, &a.v, 16);
    std::memcpy(&hi, reinterpret_cast<const char*>(&a.v) + 16, 16);
    lo = _mm_sqrt_ps(lo);
    hi = _mm_sqrt_ps(hi);
    F8 out;
    std::memcpy(&out.v, &lo, 16);
    std::memcpy(reinterpret_cast<char*>(&out.v) + 16, &hi, 16);
    return out;
#else
    F8 out;
    for (int i = 0; i < 8; ++i)
        out.v[i] = std::sqrt(a.v[i]);
    return out;
#endif
}
inline float abs(float a)
{
    return std::fabs(a);
}
inline double abs(double a)
{
    return std::fabs(a);
}
inline float sqrt(float a)
{
    return std::sqrt(a);
}

// As std::min and std::max: the first argument when the two compare equal or unordered.
inline F8 min(const F8& a, const F8& b)
{
    return select(b < a, b, a);
}
inline F8 max(const F8& a, const F8& b)
{
    return select(a < b, b, a);
}
inline float min(float a, float b)
{
    return b < a ? b : a;
}
inline float max(float a, float b)
{
    return a < b ? b : a;
}

} // namespace Lanes
