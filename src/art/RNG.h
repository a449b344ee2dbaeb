// The seeded generator behind every procedural look: the same seed and the same sequence of
// calls always give the same numbers, so the count of steps each call takes is fixed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>

struct RNG {
    std::uint64_t state = 0;

    constexpr explicit RNG(std::uint64_t seed)
        : state(seed * 0x2545F4914F6CDD1DULL + 0x9E3779B97F4A7C15ULL)
    {
    }

    // One SplitMix64 step.
    constexpr std::uint64_t next()
    {
        state += 0x9E3779B97F4A7C15ULL;
        std::uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // [0, 1) with 53 random bits.
    constexpr double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

    constexpr double d(double lo, double hi) { return lo + (hi - lo) * unit(); }

    // Both ends inclusive; one step even when lo == hi.
    constexpr std::int64_t i(std::int64_t lo, std::int64_t hi)
    {
        const std::uint64_t span =
            static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo) + 1;
        const std::uint64_t n = next();
        // A span of zero means the full 64-bit range (or reversed bounds): take the step as is.
        const std::uint64_t offset = span == 0 ? n : n % span;
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(lo) + offset);
    }

    constexpr bool chance(double p) { return unit() < p; }

    // One step; the table must not be empty.
    template <class Table>
    constexpr auto pick(const Table& a)
    {
        const std::uint64_t n = next();
        return a[static_cast<std::size_t>(n % static_cast<std::uint64_t>(std::size(a)))];
    }

    template <class T>
    constexpr T pick(std::initializer_list<T> a)
    {
        const std::uint64_t n = next();
        return a.begin()[n % a.size()];
    }

    // Four steps: roughly normal with mean 0 and deviation 0.5, bounded by +-1.732.
    constexpr double gauss()
    {
        const double u1 = unit();
        const double u2 = unit();
        const double u3 = unit();
        const double u4 = unit();
        return ((u1 + u2) + u3 + u4 - 2.0) * 0.866;
    }
};
