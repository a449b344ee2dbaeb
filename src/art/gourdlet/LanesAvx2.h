// The lane types of Lanes.h built on AVX2, for the processors that have it, in two widths: eight
// lanes (a float lane vector is one register, a double one two) and sixteen (two and four). The
// wider one gives the processor independent registers to work on while one chain of a function
// waits for its last result. The same operations as Lanes.h in the same IEEE arithmetic, so
// every lane gives the bits the SSE2 build and the scalar code give. Included only inside the
// AVX2 build of the gourd's lane functions, in a namespace of its own, with <immintrin.h>
// included before.
#pragma once

#define GOURDLET_OWN_LANES

namespace Lanes {

// The build's target pragma does not reach the friends of class templates.
#define LANES_TARGET __attribute__((target("avx2")))

// N lanes: floats and 32-bit integers in N / 8 registers, doubles and 64-bit integers in N / 4.
// The operators are friends so that a scalar operand converts as it does for the SSE2 types.
template <int N>
struct IV {
    // Registers per vector: 1 for N = 8 and 2 for N = 16. The division drops any remainder, so N
    // has to be a multiple of 8 or lanes would be lost.
    static constexpr int R = N / 8;
    __m256i v[R];
    // Leaves the registers uninitialised; the functions below declare a result this way and then
    // write every register in their loop.
    IV() = default;
    // Puts s in every lane. Used as a mask, -1 sets a lane and 0 clears it.
    IV(int32_t s)
    {
#pragma GCC unroll 4
        for (int i = 0; i < R; ++i)
            v[i] = _mm256_set1_epi32(s);
    }
    friend LANES_TARGET IV operator&(const IV& a, const IV& b)
    {
        IV r;
#pragma GCC unroll 4
        for (int i = 0; i < R; ++i)
            r.v[i] = _mm256_and_si256(a.v[i], b.v[i]);
        return r;
    }
    friend LANES_TARGET IV operator|(const IV& a, const IV& b)
    {
        IV r;
#pragma GCC unroll 4
        for (int i = 0; i < R; ++i)
            r.v[i] = _mm256_or_si256(a.v[i], b.v[i]);
        return r;
    }
};

// The result of a double comparison: each 64-bit lane is all ones or all zeros. It stays in
// floating-point registers, so select() can use it without a cast.
template <int N>
struct MV {
    static constexpr int R = N / 4;
    __m256d v[R];
    friend LANES_TARGET MV operator&(const MV& a, const MV& b)
    {
        MV r;
#pragma GCC unroll 4
        for (int i = 0; i < R; ++i)
            r.v[i] = _mm256_and_pd(a.v[i], b.v[i]);
        return r;
    }
};

// Expanded inside a class that has R and v, because the loop takes its register count from the
// enclosing type.
#define LANES_BINARY(T, op, fn)                                                                    \
    friend LANES_TARGET T operator op(const T& a, const T& b)                                      \
    {                                                                                              \
        T r;                                                                                       \
        _Pragma("GCC unroll 4") for (int i = 0; i < R; ++i) r.v[i] = fn(a.v[i], b.v[i]);           \
        return r;                                                                                  \
    }

// The predicates of the SSE2 comparisons: ordered, except "not equal", which is true for NaN.
#define LANES_COMPARE(T, M, op, cmp, cast, predicate)                                              \
    friend LANES_TARGET M operator op(const T& a, const T& b)                                      \
    {                                                                                              \
        M r;                                                                                       \
        _Pragma("GCC unroll 4") for (int i = 0; i < R; ++i) r.v[i] =                               \
            cast(cmp(a.v[i], b.v[i], predicate));                                                  \
        return r;                                                                                  \
    }

// The predicate travels as a macro argument down to the intrinsic because the intrinsic needs it
// as a compile-time constant. A comparison with NaN therefore leaves a lane clear for the first
// five operators and set for the last.
#define LANES_COMPARISONS(T, M, cmp, cast)                                                         \
    LANES_COMPARE(T, M, <, cmp, cast, _CMP_LT_OQ)                                                  \
    LANES_COMPARE(T, M, >, cmp, cast, _CMP_GT_OQ)                                                  \
    LANES_COMPARE(T, M, <=, cmp, cast, _CMP_LE_OQ)                                                 \
    LANES_COMPARE(T, M, >=, cmp, cast, _CMP_GE_OQ)                                                 \
    LANES_COMPARE(T, M, ==, cmp, cast, _CMP_EQ_OQ)                                                 \
    LANES_COMPARE(T, M, !=, cmp, cast, _CMP_NEQ_UQ)

// A double comparison already yields the register type MV stores, so its cast does nothing; a
// float comparison needs a real one, since IV stores integer registers.
#define LANES_SAME(x) x

template <int N>
struct FV {
    static constexpr int R = N / 8;
    __m256 v[R];
    FV() = default;
    FV(float s)
    {
#pragma GCC unroll 4
        for (int i = 0; i < R; ++i)
            v[i] = _mm256_set1_ps(s);
    }
    // The upper bits of i pick the register and the lower three the element: lane 11 of sixteen is
    // register 1, element 3.
    float operator[](int i) const
    {
        return v[i >> 3][i & 7];
    }
    void set(int i, float x)
    {
        v[i >> 3][i & 7] = x;
    }

    LANES_BINARY(FV, +, _mm256_add_ps)
    LANES_BINARY(FV, -, _mm256_sub_ps)
    LANES_BINARY(FV, *, _mm256_mul_ps)
    LANES_BINARY(FV, /, _mm256_div_ps)
    LANES_COMPARISONS(FV, IV<N>, _mm256_cmp_ps, _mm256_castps_si256)
    friend LANES_TARGET FV operator-(const FV& a)
    {
        FV r;
#pragma GCC unroll 4
        for (int i = 0; i < R; ++i)
            r.v[i] = _mm256_xor_ps(a.v[i], _mm256_set1_ps(-0.0f));
        return r;
    }
};

template <int N>
struct UV {
    static constexpr int R = N / 4;
    __m256i v[R];
    UV() = default;
    // The conversion to a signed value keeps all 64 bits, so constants with the top bit set arrive
    // unchanged.
    UV(uint64_t s)
    {
#pragma GCC unroll 4
        for (int i = 0; i < R; ++i)
            v[i] = _mm256_set1_epi64x(int64_t(s));
    }

    // Sums and differences wrap modulo 2^64 in each lane, as uint64_t does, with no carry into the
    // neighbouring lane.
    LANES_BINARY(UV, +, _mm256_add_epi64)
    LANES_BINARY(UV, -, _mm256_sub_epi64)
    LANES_BINARY(UV, &, _mm256_and_si256)
    LANES_BINARY(UV, |, _mm256_or_si256)
    friend LANES_TARGET UV operator<<(const UV& a, int n)
    {
        UV r;
#pragma GCC unroll 4
        for (int i = 0; i < R; ++i)
            r.v[i] = _mm256_slli_epi64(a.v[i], n);
        return r;
    }
    // A logical shift: zeros enter from the top even when the sign bit of a double's pattern is
    // set. One count serves all lanes, and a count above 63 gives 0, where the scalar shift would
    // be undefined.
    friend LANES_TARGET UV operator>>(const UV& a, int n)
    {
        UV r;
#pragma GCC unroll 4
        for (int i = 0; i < R; ++i)
            r.v[i] = _mm256_srli_epi64(a.v[i], n);
        return r;
    }
};

// Holds twice as many registers as an FV of the same N, so lane i here still matches lane i there.
template <int N>
struct DV {
    static constexpr int R = N / 4;
    __m256d v[R];
    DV() = default;
    DV(double s)
    {
#pragma GCC unroll 4
        for (int i = 0; i < R; ++i)
            v[i] = _mm256_set1_pd(s);
    }

    LANES_BINARY(DV, +, _mm256_add_pd)
    LANES_BINARY(DV, -, _mm256_sub_pd)
    LANES_BINARY(DV, *, _mm256_mul_pd)
    LANES_BINARY(DV, /, _mm256_div_pd)
    LANES_COMPARISONS(DV, MV<N>, _mm256_cmp_pd, LANES_SAME)
    friend LANES_TARGET DV operator-(const DV& a)
    {
        DV r;
#pragma GCC unroll 4
        for (int i = 0; i < R; ++i)
            r.v[i] = _mm256_xor_pd(a.v[i], _mm256_set1_pd(-0.0));
        return r;
    }
};

#undef LANES_SAME
#undef LANES_COMPARISONS
#undef LANES_COMPARE
#undef LANES_BINARY

using I8 = IV<8>;
using F8 = FV<8>;
using M8 = MV<8>;
using U8 = UV<8>;
using D8 = DV<8>;
using F16 = FV<16>;

// The blend takes its second operand where the mask is set, hence b before a. It reads only the
// top bit of each lane, so the mask must be all ones or all zeros per lane: a lane holding 1 would
// choose b. Both choices must already be vectors, since template deduction does not convert a
// scalar.
template <int N>
FV<N> select(const IV<N>& m, const FV<N>& a, const FV<N>& b)
{
    FV<N> r;
#pragma GCC unroll 4
    for (int i = 0; i < FV<N>::R; ++i)
        r.v[i] = _mm256_blendv_ps(b.v[i], a.v[i], _mm256_castsi256_ps(m.v[i]));
    return r;
}
template <int N>
DV<N> select(const MV<N>& m, const DV<N>& a, const DV<N>& b)
{
    DV<N> r;
#pragma GCC unroll 4
    for (int i = 0; i < DV<N>::R; ++i)
        r.v[i] = _mm256_blendv_pd(b.v[i], a.v[i], m.v[i]);
    return r;
}

// Subtracting the isolated bit from zero spreads it over the lane: 7 gives 1, then all ones; 6
// gives 0 and stays 0. The spreading is needed because select() looks at the top bit, not the
// lowest.
template <int N>
MV<N> lowBitSet(const UV<N>& a)
{
    MV<N> r;
#pragma GCC unroll 4
    for (int i = 0; i < UV<N>::R; ++i)
        r.v[i] = _mm256_castsi256_pd(_mm256_sub_epi64(
            _mm256_setzero_si256(), _mm256_and_si256(a.v[i], _mm256_set1_epi64x(1))));
    return r;
}

template <int N>
DV<N> toDouble(const FV<N>& a)
{
    DV<N> r;
#pragma GCC unroll 4
    for (int i = 0; i < FV<N>::R; ++i) {
        // The lower four floats go to the even register and the upper four to the odd one, which
        // keeps lane order: with sixteen lanes, i = 1 fills registers 2 and 3 with lanes 8 to 15.
        r.v[2 * i] = _mm256_cvtps_pd(_mm256_castps256_ps128(a.v[i]));
        r.v[2 * i + 1] = _mm256_cvtps_pd(_mm256_extractf128_ps(a.v[i], 1));
    }
    return r;
}
template <int N>
FV<N> toFloat(const DV<N>& a)
{
    FV<N> r;
#pragma GCC unroll 4
    // The widening cast leaves the upper half undefined; the insert then fills it with the next
    // four lanes.
    for (int i = 0; i < FV<N>::R; ++i)
        r.v[i] = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(a.v[2 * i])),
                                      _mm256_cvtpd_ps(a.v[2 * i + 1]), 1);
    return r;
}
template <int N>
FV<N> toFloat(const IV<N>& a)
{
    FV<N> r;
#pragma GCC unroll 4
    for (int i = 0; i < FV<N>::R; ++i)
        r.v[i] = _mm256_cvtepi32_ps(a.v[i]);
    return r;
}
// Rounds toward zero, so 2.9 gives 2 and -2.9 gives -2, not the floor. NaN or a value outside the
// 32-bit range gives the smallest int32_t.
template <int N>
IV<N> truncToInt(const FV<N>& a)
{
    IV<N> r;
#pragma GCC unroll 4
    for (int i = 0; i < FV<N>::R; ++i)
        r.v[i] = _mm256_cvttps_epi32(a.v[i]);
    return r;
}
template <int N>
UV<N> bitsOf(const DV<N>& a)
{
    UV<N> r;
#pragma GCC unroll 4
    for (int i = 0; i < DV<N>::R; ++i)
        r.v[i] = _mm256_castpd_si256(a.v[i]);
    return r;
}
// A plain double cannot match the template above, so scalar operands need this overload.
inline uint64_t bitsOf(double a)
{
    return std::bit_cast<uint64_t>(a);
}
template <int N>
DV<N> fromBits(const UV<N>& a)
{
    DV<N> r;
#pragma GCC unroll 4
    for (int i = 0; i < DV<N>::R; ++i)
        r.v[i] = _mm256_castsi256_pd(a.v[i]);
    return r;
}

// The 8 is the size of a double in bytes, making each index count elements. Nothing checks the
// indices; every lane is read, so all of them must lie inside the table.
template <int N>
DV<N> gather(const double* table, const UV<N>& index)
{
    DV<N> r;
#pragma GCC unroll 4
    for (int i = 0; i < DV<N>::R; ++i)
        r.v[i] = _mm256_i64gather_pd(table, index.v[i], 8);
    return r;
}
// Here the stride is 4 bytes and the indices are signed, so a negative one reads before the table.
template <int N>
FV<N> gather(const float* table, const IV<N>& index)
{
    FV<N> r;
#pragma GCC unroll 4
    for (int i = 0; i < FV<N>::R; ++i)
        r.v[i] = _mm256_i32gather_ps(table, index.v[i], 4);
    return r;
}

template <int N>
FV<N> abs(const FV<N>& a)
{
    FV<N> r;
#pragma GCC unroll 4
    for (int i = 0; i < FV<N>::R; ++i)
        r.v[i] = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), a.v[i]);
    return r;
}
template <int N>
DV<N> abs(const DV<N>& a)
{
    DV<N> r;
#pragma GCC unroll 4
    for (int i = 0; i < DV<N>::R; ++i)
        r.v[i] = _mm256_andnot_pd(_mm256_set1_pd(-0.0), a.v[i]);
    return r;
}
// A negative lane gives NaN, while -0 stays -0.
template <int N>
FV<N> sqrt(const FV<N>& a)
{
    FV<N> r;
#pragma GCC unroll 4
    for (int i = 0; i < FV<N>::R; ++i)
        r.v[i] = _mm256_sqrt_ps(a.v[i]);
    return r;
}
// The order of operands decides the NaN cases: min(1, NaN) is 1, but min(NaN, 1) is NaN, because b
// < a is false in both and a is kept.
template <int N>
FV<N> min(const FV<N>& a, const FV<N>& b)
{
    return select(b < a, b, a);
}
// With zeros of opposite sign the comparison is false too, so max(-0, +0) returns -0.
template <int N>
FV<N> max(const FV<N>& a, const FV<N>& b)
{
    return select(a < b, b, a);
}

#undef LANES_TARGET

} // namespace Lanes
