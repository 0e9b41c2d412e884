// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#include "MathsBlock.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// The lanes are GCC/Clang vector types: portable arithmetic that compiles to SSE2 or AVX2 on
// x86-64 and to NEON on arm64. The four-lane functions carry the AVX2 target themselves, so
// nothing else in this file, and no inline function it emits, needs more than the baseline.
namespace brineflux::maths::detail
{
namespace
{
// A lane count given as an int template argument, as an array's size.
template <int N> constexpr auto arraySize = static_cast<std::size_t> (N);

template <int W> struct Lanes;

template <> struct Lanes<2>
{
    typedef double Doubles __attribute__ ((vector_size (16)));
    typedef std::int64_t Bits __attribute__ ((vector_size (16)));
    typedef float Floats __attribute__ ((vector_size (8)));
    typedef std::int32_t Ints __attribute__ ((vector_size (8)));
};

template <> struct Lanes<4>
{
    typedef double Doubles __attribute__ ((vector_size (32)));
    typedef std::int64_t Bits __attribute__ ((vector_size (32)));
    typedef float Floats __attribute__ ((vector_size (16)));
    typedef std::int32_t Ints __attribute__ ((vector_size (16)));
};

template <int W> BRINEFLUX_MATHS_INLINE typename Lanes<W>::Doubles load (const float* x) noexcept
{
    typename Lanes<W>::Floats f;
    std::memcpy (&f, x, sizeof f);
    return __builtin_convertvector(f, typename Lanes<W>::Doubles);
}

// The double of each lane where the mask is all ones, else the other.
template <typename Doubles, typename Bits> BRINEFLUX_MATHS_INLINE Doubles select (Bits mask, Doubles ifSet, Doubles otherwise) noexcept
{
    return (Doubles) (((Bits) ifSet & mask) | ((Bits) otherwise & ~mask));
}

// Whether every lane of a mask is set, or none is.
template <typename Bits> BRINEFLUX_MATHS_INLINE bool allLanes (Bits mask) noexcept
{
    constexpr int w = (int) (sizeof (Bits) / sizeof (mask[0]));
    auto all = mask[0];
    for (int j = 1; j < w; ++j)
        all &= mask[j];
    return all != 0;
}

template <typename Bits> BRINEFLUX_MATHS_INLINE bool noLanes (Bits mask) noexcept
{
    constexpr int w = (int) (sizeof (Bits) / sizeof (mask[0]));
    auto any = mask[0];
    for (int j = 1; j < w; ++j)
        any |= mask[j];
    return any == 0;
}

// Each lane's double rounded to float, as roundChecked rounds it, when no lane needs its check:
// none lies close to a rounding boundary (roundingIsClose) or below the smallest normal float.
// Returns false, leaving rounded as it was, when one does.
template <int W> BRINEFLUX_MATHS_INLINE bool roundAllLanes (typename Lanes<W>::Doubles y, typename Lanes<W>::Floats& rounded) noexcept
{
    using Bits = typename Lanes<W>::Bits;
    const Bits bits = (Bits) y & (std::int64_t) 0x7fffffffffffffff;
    const Bits low = (bits & (std::int64_t) 0x1fffffff) - (std::int64_t) 0x10000000;
    const Bits needsCheck =
        (bits < (std::int64_t) 0x3810000000000000) | ((low > (std::int64_t) -halfwayMargin) & (low < (std::int64_t) halfwayMargin));
    if (!noLanes (needsCheck))
        return false;
    rounded = __builtin_convertvector(y, typename Lanes<W>::Floats);
    return true;
}

// sin x for W lanes, as sinQuadrant (x, 0): the low bits of the shifted multiple of pi/2 give the
// quadrant, whose first bit picks the cosine polynomial and second the sign.
template <int W> BRINEFLUX_MATHS_INLINE typename Lanes<W>::Doubles sinLanes (const float* x) noexcept
{
    using Doubles = typename Lanes<W>::Doubles;
    using Bits = typename Lanes<W>::Bits;
    constexpr double shifter = 0x1.8p52;
    const auto xd = load<W> (x);
    const Doubles shifted = xd * twoOverPi + shifter;
    const Doubles kd = shifted - shifter;
    const auto r = quarterTurnRemainder (xd, kd);
    const auto quadrant = (Bits) shifted;
    const Bits useCosine = -(quadrant & 1);
    const Bits negate = (quadrant & 2) << 62;
    // Neighbouring phases mostly share their quadrant: then only the one polynomial is needed.
    const auto chosen = allLanes (useCosine)  ? cosPolynomial (r)
                        : noLanes (useCosine) ? sinPolynomial (r)
                                              : select (useCosine, cosPolynomial (r), sinPolynomial (r));
    return (Doubles) ((Bits) chosen ^ negate);
}

// The double tanh |x| works out for W lanes, as maths::tanh: the series below 1/8, through
// e^2|x| above. Lanes that tanh answers without it (tiny, at least 9.1, not a number) come out as
// anything; finishTanh ignores them.
template <int W> BRINEFLUX_MATHS_INLINE typename Lanes<W>::Doubles tanhLanes (const float* x) noexcept
{
    using Doubles = typename Lanes<W>::Doubles;
    using Bits = typename Lanes<W>::Bits;
    constexpr double shifter = 0x1.8p52;
    const auto a = (Doubles) ((Bits) load<W> (x) & (std::int64_t) 0x7fffffffffffffff);
    const Doubles kd = (a * (2.0 * log2e) + shifter) - shifter;
    const auto powerOfTwo = (Doubles) ((Bits) (kd + (0x1p52 + 1023.0)) << 52);
    const Bits small = a < 0.125;
    // Only the lanes' own branches are worked out when they all take the same one.
    return allLanes (small)  ? tanhSmall (a)
           : noLanes (small) ? tanhFromExp (expReduced (a, kd, 2.0, 0.0) * powerOfTwo)
                             : select (small, tanhSmall (a), tanhFromExp (expReduced (a, kd, 2.0, 0.0) * powerOfTwo));
}

// A block of n values, W at a time by Group (x, out), which works out W lanes. The last few
// values, fewer than W, go through the lanes too, padded with copies of the last input, so that a
// short block costs little more than its share of a long one.
template <int W, void Group (const float*, float*) noexcept>
BRINEFLUX_MATHS_INLINE void inGroups (const float* x, float* out, int n) noexcept
{
    int i = 0;
    for (; i + W <= n; i += W)
        Group (x + i, out + i);
    if (i == n)
        return;

    float in[arraySize<W>], result[arraySize<W>];
    for (int j = 0; j < W; ++j)
        in[j] = x[i + j < n ? i + j : n - 1];
    Group (in, result);
    std::memcpy (out + i, result, (std::size_t) (n - i) * sizeof (float));
}

template <int W> BRINEFLUX_MATHS_INLINE void sinGroup (const float* x, float* out) noexcept
{
    const auto y = sinLanes<W> (x);
    typename Lanes<W>::Floats rounded;
    if (roundAllLanes<W> (y, rounded))
        return std::memcpy (out, &rounded, sizeof rounded), void();

    double lanes[arraySize<W>];
    std::memcpy (lanes, &y, sizeof y);
    for (int j = 0; j < W; ++j)
        out[j] = roundChecked (sinExceptions, x[j], lanes[j]);
}

template <int W> BRINEFLUX_MATHS_INLINE void tanhGroup (const float* x, float* out) noexcept
{
    using Doubles = typename Lanes<W>::Doubles;
    using Floats = typename Lanes<W>::Floats;
    using Ints = typename Lanes<W>::Ints;
    Floats xs;
    std::memcpy (&xs, x, sizeof xs);
    const auto sign = (Ints) xs & (std::int32_t) 0x80000000;
    const auto a = (Floats) ((Ints) xs & (std::int32_t) 0x7fffffff);

    // As finishTanh answers: t rounded where 2^-12 <= |x| < 9.1, 1 from |x| = 9.1 on, each given
    // x's sign, and x itself below 2^-12 (and for a NaN). The lanes that take nothing from t are
    // given a value that needs no check.
    const Ints worked = (a >= 0x1p-12f) & (a < 9.1f);
    const Ints saturated = a >= 9.1f;
    const auto t = select (__builtin_convertvector(worked, typename Lanes<W>::Bits), tanhLanes<W> (x), Doubles{} + 0.5);
    Floats rounded;
    if (roundAllLanes<W> (t, rounded))
    {
        const Floats one = Floats{} + 1.0f;
        const auto magnitude = ((Ints) rounded & worked) | ((Ints) one & saturated);
        const auto fromT = worked | saturated;
        const auto result = (Floats) (((magnitude | sign) & fromT) | ((Ints) xs & ~fromT));
        std::memcpy (out, &result, sizeof result);
        return;
    }

    double lanes[arraySize<W>];
    std::memcpy (lanes, &t, sizeof t);
    for (int j = 0; j < W; ++j)
    {
        const auto v = x[j];
        out[j] = finishTanh (v, std::fabs (v), lanes[j]);
    }
}

// log10 and 10^x.

// The double log10 x works out for W lanes of positive finite x, as maths::log10. A float x
// converts to a normal double (a subnormal float too), whose fields give x = m 2^e with
// 1 <= m < 2 directly; m above sqrt 2 is halved, so m and e are those log10 finds. Other lanes
// (zero, negative, infinite, not a number) come out as anything; log10Group ignores them.
template <int W> BRINEFLUX_MATHS_INLINE void log10Lanes (const float* x, double* y) noexcept
{
    using Doubles = typename Lanes<W>::Doubles;
    using Bits = typename Lanes<W>::Bits;
    constexpr std::int64_t fraction = 0x000fffffffffffff, exponentOfOne = 0x3ff0000000000000, exponentOfTwoTo52 = 0x4330000000000000;
    const auto bits = (Bits) load<W> (x);
    const auto unhalved = (Doubles) ((bits & fraction) | exponentOfOne);
    // 2^52 + the biased exponent, less 2^52 + the bias: exactly the exponent.
    const auto unhalvedExponent = (Doubles) ((bits >> 52) | exponentOfTwoTo52) - (0x1p52 + 1023.0);
    // The largest float mantissa that log10 keeps whole (its mantissa bits 0x3fb504f3).
    constexpr double largestKept = (double) 0x1.6a09e6p+0f;
    const Bits halve = unhalved > largestKept;
    const auto m = select (halve, unhalved * 0.5, unhalved);
    const auto ed = select (halve, unhalvedExponent + 1.0, unhalvedExponent);
    const auto result = log10Reduced (ed, m);
    std::memcpy (y, &result, sizeof result);
}

// The double 10^x works out for W lanes of -46 <= x <= 39, as maths::exp10; other lanes come out
// as anything, and exp10Group ignores them.
template <int W> BRINEFLUX_MATHS_INLINE void exp10Lanes (const float* x, double* y) noexcept
{
    using Doubles = typename Lanes<W>::Doubles;
    using Bits = typename Lanes<W>::Bits;
    constexpr double shifter = 0x1.8p52;
    const auto xd = load<W> (x);
    const Doubles kd = (xd * log2Of10 + shifter) - shifter;
    const auto powerOfTwo = (Doubles) ((Bits) (kd + (0x1p52 + 1023.0)) << 52);
    const auto result = expReduced (xd, kd, ln10Hi, ln10Lo) * powerOfTwo;
    std::memcpy (y, &result, sizeof result);
}

template <int W> BRINEFLUX_MATHS_INLINE void log10Group (const float* x, float* out) noexcept
{
    double y[arraySize<W>];
    log10Lanes<W> (x, y);

    // Every lane positive and finite, and none near a rounding boundary: the lanes rounded at once.
    using Ints = typename Lanes<W>::Ints;
    Ints bits;
    std::memcpy (&bits, x, sizeof bits);
    const Ints positiveAndFinite = (bits > 0) & (bits < 0x7f800000);
    typename Lanes<W>::Doubles lanes;
    std::memcpy (&lanes, y, sizeof lanes);
    typename Lanes<W>::Floats rounded;
    if (allLanes (positiveAndFinite) && roundAllLanes<W> (lanes, rounded))
        return std::memcpy (out, &rounded, sizeof rounded), void();

    for (int j = 0; j < W; ++j)
    {
        const auto v = x[j];
        const auto laneIsPositiveAndFinite = bitsOf (v) - 1u < 0x7f7fffffu;
        out[j] = laneIsPositiveAndFinite ? roundChecked (log10Exceptions, v, y[j]) : maths::log10 (v);
    }
}

template <int W> BRINEFLUX_MATHS_INLINE void exp10Group (const float* x, float* out) noexcept
{
    double y[arraySize<W>];
    exp10Lanes<W> (x, y);

    // Every lane in range, and none near a rounding boundary: the lanes rounded at once.
    typename Lanes<W>::Floats xs;
    std::memcpy (&xs, x, sizeof xs);
    typename Lanes<W>::Doubles lanes;
    std::memcpy (&lanes, y, sizeof lanes);
    typename Lanes<W>::Floats rounded;
    const typename Lanes<W>::Ints inRange = (xs >= -46.0f) & (xs <= 39.0f);
    if (allLanes (inRange) && roundAllLanes<W> (lanes, rounded))
        return std::memcpy (out, &rounded, sizeof rounded), void();

    for (int j = 0; j < W; ++j)
    {
        const auto v = x[j];
        out[j] = v >= -46.0f && v <= 39.0f ? roundChecked (exp10Exceptions, v, y[j]) : maths::exp10 (v);
    }
}

#if defined(__x86_64__) || defined(_M_X64)
#define BRINEFLUX_FOUR_LANES_TARGET __attribute__ ((target ("avx2")))
#define BRINEFLUX_FOUR_LANES 1
#else
#define BRINEFLUX_FOUR_LANES_TARGET
#define BRINEFLUX_FOUR_LANES 0
#endif

using BlockFunction = void (*) (const float*, float*, int) noexcept;

bool detectFourLanes() noexcept
{
#if BRINEFLUX_FOUR_LANES
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2");
#else
    return false;
#endif
}

// Chosen once, while the library loads: never on the audio thread.
const bool hasFourLanes = detectFourLanes();
} // namespace

bool fourLanesAvailable() noexcept { return hasFourLanes; }

void sinBlockTwoLanes (const float* x, float* out, int n) noexcept { inGroups<2, sinGroup<2>> (x, out, n); }
void tanhBlockTwoLanes (const float* x, float* out, int n) noexcept { inGroups<2, tanhGroup<2>> (x, out, n); }
void log10BlockTwoLanes (const float* x, float* out, int n) noexcept { inGroups<2, log10Group<2>> (x, out, n); }
void exp10BlockTwoLanes (const float* x, float* out, int n) noexcept { inGroups<2, exp10Group<2>> (x, out, n); }

#if BRINEFLUX_FOUR_LANES
BRINEFLUX_FOUR_LANES_TARGET void sinBlockFourLanes (const float* x, float* out, int n) noexcept { inGroups<4, sinGroup<4>> (x, out, n); }
BRINEFLUX_FOUR_LANES_TARGET void tanhBlockFourLanes (const float* x, float* out, int n) noexcept { inGroups<4, tanhGroup<4>> (x, out, n); }
BRINEFLUX_FOUR_LANES_TARGET void log10BlockFourLanes (const float* x, float* out, int n) noexcept
{
    inGroups<4, log10Group<4>> (x, out, n);
}
BRINEFLUX_FOUR_LANES_TARGET void exp10BlockFourLanes (const float* x, float* out, int n) noexcept
{
    inGroups<4, exp10Group<4>> (x, out, n);
}
#else
void sinBlockFourLanes (const float* x, float* out, int n) noexcept { sinBlockTwoLanes (x, out, n); }
void tanhBlockFourLanes (const float* x, float* out, int n) noexcept { tanhBlockTwoLanes (x, out, n); }
void log10BlockFourLanes (const float* x, float* out, int n) noexcept { log10BlockTwoLanes (x, out, n); }
void exp10BlockFourLanes (const float* x, float* out, int n) noexcept { exp10BlockTwoLanes (x, out, n); }
#endif
} // namespace brineflux::maths::detail

namespace brineflux::maths
{
namespace
{
// The widest lanes the processor has, chosen once, while the library loads (after hasFourLanes,
// which this file defines first).
const detail::BlockFunction sinBlockChosen = detail::hasFourLanes ? detail::sinBlockFourLanes : detail::sinBlockTwoLanes;
const detail::BlockFunction tanhBlockChosen = detail::hasFourLanes ? detail::tanhBlockFourLanes : detail::tanhBlockTwoLanes;
const detail::BlockFunction log10BlockChosen = detail::hasFourLanes ? detail::log10BlockFourLanes : detail::log10BlockTwoLanes;
const detail::BlockFunction exp10BlockChosen = detail::hasFourLanes ? detail::exp10BlockFourLanes : detail::exp10BlockTwoLanes;
} // namespace

void sinBlock (const float* x, float* out, int n) noexcept { sinBlockChosen (x, out, n); }
void tanhBlock (const float* x, float* out, int n) noexcept { tanhBlockChosen (x, out, n); }
void log10Block (const float* x, float* out, int n) noexcept { log10BlockChosen (x, out, n); }
void exp10Block (const float* x, float* out, int n) noexcept { exp10BlockChosen (x, out, n); }
} // namespace brineflux::maths
