// The eight-lane types of Lanes.h built on AVX2, for the processors that have it: a float lane
// vector is one register, a double one two. The same operations as Lanes.h in the same IEEE
// arithmetic, so every lane gives the bits the SSE2 build and the scalar code give. Included
// only inside the AVX2 build of the gourd's lane functions, in a namespace of its own, with
// <immintrin.h> included before.
#pragma once

#define GOURDLET_OWN_LANES

namespace Lanes {

struct I8 {
    __m256i v;
    I8() = default;
    I8(int32_t s)
        : v(_mm256_set1_epi32(s))
    {
    }
};

struct F8 {
    __m256 v;
    F8() = default;
    F8(float s)
        : v(_mm256_set1_ps(s))
    {
    }
    float operator[](int i) const { return v[i]; }
    void set(int i, float x) { v[i] = x; }
};

struct M8 {
    __m256d v[2];
};

struct U8 {
    __m256i v[2];
    U8() = default;
    U8(uint64_t s) { v[0] = v[1] = _mm256_set1_epi64x(int64_t(s)); }
};

struct D8 {
    __m256d v[2];
    D8() = default;
    D8(double s) { v[0] = v[1] = _mm256_set1_pd(s); }
};

inline F8 wrap(__m256 v)
{
    F8 r;
    r.v = v;
    return r;
}
inline I8 wrap(__m256i v)
{
    I8 r;
    r.v = v;
    return r;
}

inline F8 operator+(const F8& a, const F8& b)
{
    return wrap(_mm256_add_ps(a.v, b.v));
}
inline F8 operator-(const F8& a, const F8& b)
{
    return wrap(_mm256_sub_ps(a.v, b.v));
}
inline F8 operator*(const F8& a, const F8& b)
{
    return wrap(_mm256_mul_ps(a.v, b.v));
}
inline F8 operator/(const F8& a, const F8& b)
{
    return wrap(_mm256_div_ps(a.v, b.v));
}
inline F8 operator-(const F8& a)
{
    return wrap(_mm256_xor_ps(a.v, _mm256_set1_ps(-0.0f)));
}
inline I8 operator&(const I8& a, const I8& b)
{
    return wrap(_mm256_and_si256(a.v, b.v));
}
inline I8 operator|(const I8& a, const I8& b)
{
    return wrap(_mm256_or_si256(a.v, b.v));
}

#define LANES_PAIR(T, op, fn)                                                                      \
    inline T operator op(const T& a, const T& b)                                                   \
    {                                                                                              \
        T r;                                                                                       \
        r.v[0] = fn(a.v[0], b.v[0]);                                                               \
        r.v[1] = fn(a.v[1], b.v[1]);                                                               \
        return r;                                                                                  \
    }
LANES_PAIR(D8, +, _mm256_add_pd)
LANES_PAIR(D8, -, _mm256_sub_pd)
LANES_PAIR(D8, *, _mm256_mul_pd)
LANES_PAIR(D8, /, _mm256_div_pd)
LANES_PAIR(U8, +, _mm256_add_epi64)
LANES_PAIR(U8, -, _mm256_sub_epi64)
LANES_PAIR(U8, &, _mm256_and_si256)
LANES_PAIR(U8, |, _mm256_or_si256)
LANES_PAIR(M8, &, _mm256_and_pd)
#undef LANES_PAIR

inline D8 operator-(const D8& a)
{
    D8 r;
    r.v[0] = _mm256_xor_pd(a.v[0], _mm256_set1_pd(-0.0));
    r.v[1] = _mm256_xor_pd(a.v[1], _mm256_set1_pd(-0.0));
    return r;
}

// The predicates of the SSE2 comparisons: ordered, except "not equal", which is true for NaN.
#define LANES_COMPARE(op, predicate)                                                               \
    inline I8 operator op(const F8& a, const F8& b)                                                \
    {                                                                                              \
        return wrap(_mm256_castps_si256(_mm256_cmp_ps(a.v, b.v, predicate)));                      \
    }                                                                                              \
    inline M8 operator op(const D8& a, const D8& b)                                                \
    {                                                                                              \
        M8 r;                                                                                      \
        r.v[0] = _mm256_cmp_pd(a.v[0], b.v[0], predicate);                                         \
        r.v[1] = _mm256_cmp_pd(a.v[1], b.v[1], predicate);                                         \
        return r;                                                                                  \
    }
LANES_COMPARE(<, _CMP_LT_OQ)
LANES_COMPARE(>, _CMP_GT_OQ)
LANES_COMPARE(<=, _CMP_LE_OQ)
LANES_COMPARE(>=, _CMP_GE_OQ)
LANES_COMPARE(==, _CMP_EQ_OQ)
LANES_COMPARE(!=, _CMP_NEQ_UQ)
#undef LANES_COMPARE

inline U8 operator<<(const U8& a, int n)
{
    U8 r;
    r.v[0] = _mm256_slli_epi64(a.v[0], n);
    r.v[1] = _mm256_slli_epi64(a.v[1], n);
    return r;
}
inline U8 operator>>(const U8& a, int n)
{
    U8 r;
    r.v[0] = _mm256_srli_epi64(a.v[0], n);
    r.v[1] = _mm256_srli_epi64(a.v[1], n);
    return r;
}

inline F8 select(const I8& m, const F8& a, const F8& b)
{
    return wrap(_mm256_blendv_ps(b.v, a.v, _mm256_castsi256_ps(m.v)));
}
inline D8 select(const M8& m, const D8& a, const D8& b)
{
    D8 r;
    r.v[0] = _mm256_blendv_pd(b.v[0], a.v[0], m.v[0]);
    r.v[1] = _mm256_blendv_pd(b.v[1], a.v[1], m.v[1]);
    return r;
}

inline M8 lowBitSet(const U8& a)
{
    M8 r;
    for (int i = 0; i < 2; ++i)
        r.v[i] = _mm256_castsi256_pd(_mm256_sub_epi64(
            _mm256_setzero_si256(), _mm256_and_si256(a.v[i], _mm256_set1_epi64x(1))));
    return r;
}

inline D8 toDouble(const F8& a)
{
    D8 r;
    r.v[0] = _mm256_cvtps_pd(_mm256_castps256_ps128(a.v));
    r.v[1] = _mm256_cvtps_pd(_mm256_extractf128_ps(a.v, 1));
    return r;
}
inline F8 toFloat(const D8& a)
{
    return wrap(_mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(a.v[0])),
                                     _mm256_cvtpd_ps(a.v[1]), 1));
}
inline F8 toFloat(const I8& a)
{
    return wrap(_mm256_cvtepi32_ps(a.v));
}
inline I8 truncToInt(const F8& a)
{
    return wrap(_mm256_cvttps_epi32(a.v));
}
inline U8 bitsOf(const D8& a)
{
    U8 r;
    r.v[0] = _mm256_castpd_si256(a.v[0]);
    r.v[1] = _mm256_castpd_si256(a.v[1]);
    return r;
}
inline D8 fromBits(const U8& a)
{
    D8 r;
    r.v[0] = _mm256_castsi256_pd(a.v[0]);
    r.v[1] = _mm256_castsi256_pd(a.v[1]);
    return r;
}

inline D8 gather(const double* table, const U8& index)
{
    D8 r;
    r.v[0] = _mm256_i64gather_pd(table, index.v[0], 8);
    r.v[1] = _mm256_i64gather_pd(table, index.v[1], 8);
    return r;
}

inline F8 gather(const float* table, const I8& index)
{
    return wrap(_mm256_i32gather_ps(table, index.v, 4));
}

inline F8 abs(const F8& a)
{
    return wrap(_mm256_andnot_ps(_mm256_set1_ps(-0.0f), a.v));
}
inline D8 abs(const D8& a)
{
    D8 r;
    r.v[0] = _mm256_andnot_pd(_mm256_set1_pd(-0.0), a.v[0]);
    r.v[1] = _mm256_andnot_pd(_mm256_set1_pd(-0.0), a.v[1]);
    return r;
}
inline F8 sqrt(const F8& a)
{
    return wrap(_mm256_sqrt_ps(a.v));
}
inline F8 min(const F8& a, const F8& b)
{
    return select(b < a, b, a);
}
inline F8 max(const F8& a, const F8& b)
{
    return select(a < b, b, a);
}

} // namespace Lanes
