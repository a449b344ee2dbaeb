// Eight values computed side by side: the gourd renderer evaluates one surface function at
// eight points at once with these. Each lane goes through exactly the IEEE operations the
// scalar code does (no fused multiply-add, no approximations), so a lane's result is bit for
// bit what the same function gives for one float.
//
// Lanes::F8 and D8 hold eight floats and eight doubles, I8 eight 32-bit integers (also the
// masks of float comparisons), U8 eight 64-bit integers (the bits of doubles), M8 the masks of
// double comparisons. The scalar counterparts are float, double, int32_t, uint64_t and bool;
// the helpers below have overloads for both, so one template serves either. Built on SSE2,
// which every x86-64 processor has.
#pragma once

#include <emmintrin.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace Lanes {

struct I8 {
    __m128i v[2];
    I8() = default;
    I8(int32_t s) { v[0] = v[1] = _mm_set1_epi32(s); }
    int32_t operator[](int i) const
    {
        alignas(16) int32_t out[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(out), v[0]);
        _mm_store_si128(reinterpret_cast<__m128i*>(out + 4), v[1]);
        return out[i];
    }
};

struct F8 {
    __m128 v[2];
    F8() = default;
    F8(float s) { v[0] = v[1] = _mm_set1_ps(s); }
    float operator[](int i) const { return v[i >> 2][i & 3]; }
    void set(int i, float x) { v[i >> 2][i & 3] = x; }
};

struct M8 {
    __m128d v[4];
};

struct U8 {
    __m128i v[4];
    U8() = default;
    U8(uint64_t s) { v[0] = v[1] = v[2] = v[3] = _mm_set1_epi64x(int64_t(s)); }
    uint64_t operator[](int i) const { return uint64_t(v[i >> 1][i & 1]); }
};

struct D8 {
    __m128d v[4];
    D8() = default;
    D8(double s) { v[0] = v[1] = v[2] = v[3] = _mm_set1_pd(s); }
    double operator[](int i) const { return v[i >> 1][i & 1]; }
    void set(int i, double x) { v[i >> 1][i & 1] = x; }
};

#define LANES_OP(T, n, op, fn)                                                                     \
    inline T operator op(const T& a, const T& b)                                                   \
    {                                                                                              \
        T r;                                                                                       \
        _Pragma("GCC unroll 4") for (int i = 0; i < n; ++i) r.v[i] = fn(a.v[i], b.v[i]);           \
        return r;                                                                                  \
    }
LANES_OP(F8, 2, +, _mm_add_ps)
LANES_OP(F8, 2, -, _mm_sub_ps)
LANES_OP(F8, 2, *, _mm_mul_ps)
LANES_OP(F8, 2, /, _mm_div_ps)
LANES_OP(D8, 4, +, _mm_add_pd)
LANES_OP(D8, 4, -, _mm_sub_pd)
LANES_OP(D8, 4, *, _mm_mul_pd)
LANES_OP(D8, 4, /, _mm_div_pd)
LANES_OP(U8, 4, +, _mm_add_epi64)
LANES_OP(U8, 4, -, _mm_sub_epi64)
LANES_OP(U8, 4, &, _mm_and_si128)
LANES_OP(U8, 4, |, _mm_or_si128)
LANES_OP(M8, 4, &, _mm_and_pd)
LANES_OP(I8, 2, &, _mm_and_si128)
LANES_OP(I8, 2, |, _mm_or_si128)
#undef LANES_OP

// Float comparisons give I8 masks, double comparisons M8 masks.
#define LANES_COMPARE(op, fs, fd)                                                                  \
    inline I8 operator op(const F8& a, const F8& b)                                                \
    {                                                                                              \
        I8 r;                                                                                      \
        _Pragma("GCC unroll 2") for (int i = 0; i < 2; ++i) r.v[i] =                               \
            _mm_castps_si128(fs(a.v[i], b.v[i]));                                                  \
        return r;                                                                                  \
    }                                                                                              \
    inline M8 operator op(const D8& a, const D8& b)                                                \
    {                                                                                              \
        M8 r;                                                                                      \
        _Pragma("GCC unroll 4") for (int i = 0; i < 4; ++i) r.v[i] = fd(a.v[i], b.v[i]);           \
        return r;                                                                                  \
    }
LANES_COMPARE(<, _mm_cmplt_ps, _mm_cmplt_pd)
LANES_COMPARE(>, _mm_cmpgt_ps, _mm_cmpgt_pd)
LANES_COMPARE(<=, _mm_cmple_ps, _mm_cmple_pd)
LANES_COMPARE(>=, _mm_cmpge_ps, _mm_cmpge_pd)
LANES_COMPARE(==, _mm_cmpeq_ps, _mm_cmpeq_pd)
LANES_COMPARE(!=, _mm_cmpneq_ps, _mm_cmpneq_pd)
#undef LANES_COMPARE

// Negation flips the sign bit, as scalar negation does (0 - a would turn -0 into +0).
inline F8 operator-(const F8& a)
{
    F8 r;
#pragma GCC unroll 2
    for (int i = 0; i < 2; ++i)
        r.v[i] = _mm_xor_ps(a.v[i], _mm_set1_ps(-0.0f));
    return r;
}
inline D8 operator-(const D8& a)
{
    D8 r;
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
        r.v[i] = _mm_xor_pd(a.v[i], _mm_set1_pd(-0.0));
    return r;
}

inline U8 operator<<(const U8& a, int n)
{
    U8 r;
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
        r.v[i] = _mm_slli_epi64(a.v[i], n);
    return r;
}
inline U8 operator>>(const U8& a, int n)
{
    U8 r;
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
        r.v[i] = _mm_srli_epi64(a.v[i], n);
    return r;
}

// Lane-wise choice: a where the mask is set, b elsewhere.
inline F8 select(const I8& m, const F8& a, const F8& b)
{
    F8 r;
#pragma GCC unroll 2
    for (int i = 0; i < 2; ++i) {
        const __m128 mask = _mm_castsi128_ps(m.v[i]);
        r.v[i] = _mm_or_ps(_mm_and_ps(mask, a.v[i]), _mm_andnot_ps(mask, b.v[i]));
    }
    return r;
}
inline D8 select(const M8& m, const D8& a, const D8& b)
{
    D8 r;
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
        r.v[i] = _mm_or_pd(_mm_and_pd(m.v[i], a.v[i]), _mm_andnot_pd(m.v[i], b.v[i]));
    return r;
}
template <class T>
inline T select(bool m, const T& a, const T& b)
{
    return m ? a : b;
}

// The mask of the lanes whose lowest bit is set.
inline M8 lowBitSet(const U8& a)
{
    M8 r;
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
        r.v[i] = _mm_castsi128_pd(
            _mm_sub_epi64(_mm_setzero_si128(), _mm_and_si128(a.v[i], _mm_set1_epi64x(1))));
    return r;
}
inline bool lowBitSet(uint64_t a)
{
    return (a & 1) != 0;
}

// Conversions: exact widening, rounding narrowing, truncation toward zero (callers keep the
// values in range), and the bits of doubles.
inline D8 toDouble(const F8& a)
{
    D8 r;
#pragma GCC unroll 2
    for (int i = 0; i < 2; ++i) {
        r.v[2 * i] = _mm_cvtps_pd(a.v[i]);
        r.v[2 * i + 1] = _mm_cvtps_pd(_mm_movehl_ps(a.v[i], a.v[i]));
    }
    return r;
}
inline double toDouble(float a)
{
    return double(a);
}
inline F8 toFloat(const D8& a)
{
    F8 r;
#pragma GCC unroll 2
    for (int i = 0; i < 2; ++i)
        r.v[i] = _mm_movelh_ps(_mm_cvtpd_ps(a.v[2 * i]), _mm_cvtpd_ps(a.v[2 * i + 1]));
    return r;
}
inline float toFloat(double a)
{
    return float(a);
}
inline F8 toFloat(const I8& a)
{
    F8 r;
#pragma GCC unroll 2
    for (int i = 0; i < 2; ++i)
        r.v[i] = _mm_cvtepi32_ps(a.v[i]);
    return r;
}
inline float toFloat(int32_t a)
{
    return float(a);
}
inline I8 truncToInt(const F8& a)
{
    I8 r;
#pragma GCC unroll 2
    for (int i = 0; i < 2; ++i)
        r.v[i] = _mm_cvttps_epi32(a.v[i]);
    return r;
}
inline int32_t truncToInt(float a)
{
    return int32_t(a);
}
inline U8 bitsOf(const D8& a)
{
    U8 r;
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
        r.v[i] = _mm_castpd_si128(a.v[i]);
    return r;
}
inline uint64_t bitsOf(double a)
{
    return std::bit_cast<uint64_t>(a);
}
inline D8 fromBits(const U8& a)
{
    D8 r;
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
        r.v[i] = _mm_castsi128_pd(a.v[i]);
    return r;
}
inline double fromBits(uint64_t a)
{
    return std::bit_cast<double>(a);
}

// table[index] per lane.
inline double gather(const double* table, uint64_t index)
{
    return table[index];
}
inline D8 gather(const double* table, const U8& index)
{
    D8 r;
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
        r.v[i] = _mm_set_pd(table[uint64_t(index.v[i][1])], table[uint64_t(index.v[i][0])]);
    return r;
}

inline float gather(const float* table, int32_t index)
{
    return table[index];
}
inline F8 gather(const float* table, const I8& index)
{
    alignas(16) int32_t at[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(at), index.v[0]);
    _mm_store_si128(reinterpret_cast<__m128i*>(at + 4), index.v[1]);
    F8 r;
    r.v[0] = _mm_setr_ps(table[at[0]], table[at[1]], table[at[2]], table[at[3]]);
    r.v[1] = _mm_setr_ps(table[at[4]], table[at[5]], table[at[6]], table[at[7]]);
    return r;
}

// Exact operations: clearing the sign bit and the correctly rounded square root.
inline F8 abs(const F8& a)
{
    F8 r;
#pragma GCC unroll 2
    for (int i = 0; i < 2; ++i)
        r.v[i] = _mm_andnot_ps(_mm_set1_ps(-0.0f), a.v[i]);
    return r;
}
inline D8 abs(const D8& a)
{
    D8 r;
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
        r.v[i] = _mm_andnot_pd(_mm_set1_pd(-0.0), a.v[i]);
    return r;
}
inline F8 sqrt(const F8& a)
{
    F8 r;
#pragma GCC unroll 2
    for (int i = 0; i < 2; ++i)
        r.v[i] = _mm_sqrt_ps(a.v[i]);
    return r;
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

// Eight floats from memory and back.
inline F8 load(const float* p)
{
    F8 r;
    r.v[0] = _mm_loadu_ps(p);
    r.v[1] = _mm_loadu_ps(p + 4);
    return r;
}
inline void store(const F8& a, float* p)
{
    _mm_storeu_ps(p, a.v[0]);
    _mm_storeu_ps(p + 4, a.v[1]);
}

// The lanes whose mask is set, lane i as bit i.
inline int bits(const I8& m)
{
    return _mm_movemask_ps(_mm_castsi128_ps(m.v[0])) | _mm_movemask_ps(_mm_castsi128_ps(m.v[1]))
                                                           << 4;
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
