// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

// Correctly rounded single-precision functions for the signal path: each returns the float
// nearest to the exact value (ties to even) for every input in its stated domain, on every machine,
// so the plug-in renders the same bits wherever it runs. The C library's float functions are not
// correctly rounded, and differ between C libraries and their versions.
//
// How: each function works out its value in double precision with our own argument reduction and
// polynomials (a relative error of a few units in the last place of a double, nowhere near a
// float's), then rounds it to float. That rounding is right unless the double lands very close to
// the midpoint between two floats; those few inputs are caught by a cheap test on the double's low
// bits and answered from a table of known exceptions (MathsExceptions.h), found and checked by an
// exhaustive test over every float of each domain against MPFR (tests/maths/MathsProofTest.cpp).
//
// Only IEEE basic operations (+ - * / sqrt, which are correctly rounded everywhere) are used, with
// no multiply-add contraction: the code must be compiled with -ffp-contract=off and without
// fast-math (checked below), and gives the same bits on x86-64 and arm64.
//
// Subnormal inputs and results are handled as IEEE says when the processor does not flush them;
// the plug-in's audio thread flushes denormals to zero, which only ever touches values below
// 1.2e-38.

#include <cstdint>
#include <cstring>
#include <cmath>
#include <limits>

#if defined(__FAST_MATH__)
#error "The signal path's maths must not be compiled with fast-math: it changes the results."
#endif

// Forced inline: the polynomials must be inlined into the block functions' vector code (including
// the four-lane versions, whose target is wider than the rest of the code).
#define BRINEFLUX_MATHS_INLINE inline __attribute__ ((always_inline))

namespace brineflux::maths
{
namespace detail
{
inline std::uint64_t bitsOf (double x) noexcept
{
    std::uint64_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}
inline double doubleFromBits (std::uint64_t b) noexcept
{
    double x;
    std::memcpy (&x, &b, sizeof x);
    return x;
}
inline std::uint32_t bitsOf (float x) noexcept
{
    std::uint32_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}
inline float floatFromBits (std::uint32_t b) noexcept
{
    float x;
    std::memcpy (&x, &b, sizeof x);
    return x;
}

// x rounded to the nearest integer (ties to even), for |x| < 2^51, without the C library.
inline double roundToInteger (double x) noexcept
{
    constexpr double shifter = 0x1.8p52;
    return (x + shifter) - shifter;
}

// 2^k as a double, for -1022 <= k <= 1023.
inline double powerOfTwo (int k) noexcept { return doubleFromBits ((std::uint64_t) (k + 1023) << 52); }

// The double carries the float's 24 significant bits and 29 more. When those 29 bits lie within
// `margin` units of the halfway pattern, the double's own error might have moved it across the
// rounding boundary: the caller then checks the input against the table of exceptions. Results
// below the smallest normal float round at another bit, so they are always checked.
constexpr std::int32_t halfwayMargin = 256;

inline bool roundingIsClose (double y) noexcept
{
    const auto bits = bitsOf (y) & 0x7fffffffffffffffull;
    if (bits < 0x3810000000000000ull) // below 2^-126
        return bits != 0;
    const auto low = (std::int32_t) (bits & 0x1fffffffu) - 0x10000000;
    return low > -halfwayMargin && low < halfwayMargin;
}

// ln 2 in two parts; k * ln2Hi is exact for |k| < 2^11.
constexpr double ln2Hi = 0x1.62e42fee00000p-1, ln2Lo = 0x1.a39ef35793c76p-33;
constexpr double log2e = 0x1.71547652b82fep+0;

// The polynomials and reductions below are templates so that the block versions
// (MathsBlock.h) run the same operations in the same order on vectors of doubles, and so give the
// same bits at any vector width.

// e^r - 1 - r for |r| <= 0.35, Taylor to r^13 (truncation below 2^-60 relative).
template <typename T> BRINEFLUX_MATHS_INLINE T expPolynomialTail (T r) noexcept
{
    constexpr double c2 = 1.0 / 2, c3 = 1.0 / 6, c4 = 1.0 / 24, c5 = 1.0 / 120, c6 = 1.0 / 720, c7 = 1.0 / 5040, c8 = 1.0 / 40320,
                     c9 = 1.0 / 362880, c10 = 1.0 / 3628800, c11 = 1.0 / 39916800, c12 = 1.0 / 479001600, c13 = 1.0 / 6227020800.0;
    const auto p =
        c2 + r * (c3 + r * (c4 + r * (c5 + r * (c6 + r * (c7 + r * (c8 + r * (c9 + r * (c10 + r * (c11 + r * (c12 + r * c13))))))))));
    return r * r * p;
}

// e^(x * c) in double, for a float x and a constant c given as cHi + cLo, where cHi has at most 29
// significant bits (so x * cHi is exact) and cLog2e is c / ln 2. The product's reduction by
// k ln 2 is exact too, so the result's relative error is a few units of a double's last place.
// Results are finite and normal as doubles for every float x where e^(x c) is within float range.
template <typename T> BRINEFLUX_MATHS_INLINE T expReduced (T xd, T kd, double cHi, double cLo) noexcept
{
    const auto r = (xd * cHi - kd * ln2Hi) + (xd * cLo - kd * ln2Lo);
    return 1.0 + (r + expPolynomialTail (r));
}

inline double expOfProduct (float x, double cHi, double cLo, double cLog2e) noexcept
{
    const double xd = x;
    auto kd = roundToInteger (xd * cLog2e);
    if (kd > 300.0)
        kd = 300.0;
    if (kd < -300.0)
        kd = -300.0;
    return expReduced (xd, kd, cHi, cLo) * powerOfTwo ((int) kd);
}

// Looks up x in a sorted table of {input bits, result bits} exceptions; 'fallback' when absent.
struct Exception
{
    std::uint32_t input, output;
};

template <std::size_t N> float exceptionOr (const Exception (&table)[N], float x, float fallback) noexcept
{
    const auto key = bitsOf (x);
    std::size_t lo = 0, hi = N;
    while (lo < hi)
    {
        const auto mid = (lo + hi) / 2;
        if (table[mid].input < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return (lo < N && table[lo].input == key) ? floatFromBits (table[lo].output) : fallback;
}
} // namespace detail
} // namespace brineflux::maths

#include "MathsExceptions.h"

namespace brineflux::maths
{
namespace detail
{
template <std::size_t N> inline float roundChecked (const Exception (&table)[N], float x, double y) noexcept
{
    const auto f = (float) y;
    if (roundingIsClose (y))
        return exceptionOr (table, x, f);
    return f;
}

// sin r and cos r for |r| <= pi/4 + a little, Taylor to r^17 and r^16.
template <typename T> BRINEFLUX_MATHS_INLINE T sinPolynomial (T r) noexcept
{
    const auto z = r * r;
    constexpr double s3 = -1.0 / 6, s5 = 1.0 / 120, s7 = -1.0 / 5040, s9 = 1.0 / 362880, s11 = -1.0 / 39916800, s13 = 1.0 / 6227020800.0,
                     s15 = -1.0 / 1307674368000.0, s17 = 1.0 / 355687428096000.0;
    return r + r * (z * (s3 + z * (s5 + z * (s7 + z * (s9 + z * (s11 + z * (s13 + z * (s15 + z * s17))))))));
}

template <typename T> BRINEFLUX_MATHS_INLINE T cosPolynomial (T r) noexcept
{
    const auto z = r * r;
    constexpr double c2 = -1.0 / 2, c4 = 1.0 / 24, c6 = -1.0 / 720, c8 = 1.0 / 40320, c10 = -1.0 / 3628800, c12 = 1.0 / 479001600,
                     c14 = -1.0 / 87178291200.0, c16 = 1.0 / 20922789888000.0;
    return 1.0 + z * (c2 + z * (c4 + z * (c6 + z * (c8 + z * (c10 + z * (c12 + z * (c14 + z * c16)))))));
}

// sin (x + quadrant * pi/2) in double for 0 <= x <= 2 pi (and a little beyond): x reduced by the
// nearest multiple of pi/2, given in three parts (pi/2 - piOver2Hi - piOver2Mid is below 4e-27),
// so the remainder is accurate to about 2^-57 relative even next to a multiple of pi/2.
constexpr double twoOverPi = 0x1.45f306dc9c883p-1;

template <typename T> BRINEFLUX_MATHS_INLINE T quarterTurnRemainder (T xd, T kd) noexcept
{
    constexpr double piOver2Hi = 0x1.921fb54400000p+0, piOver2Mid = 0x1.0b4611a626331p-34;
    return (xd - kd * piOver2Hi) - kd * piOver2Mid;
}

inline double sinQuadrant (float x, int quadrant) noexcept
{
    const double xd = x;
    const auto kd = roundToInteger (xd * twoOverPi);
    const auto r = quarterTurnRemainder (xd, kd);
    switch (((int) kd + quadrant) & 3)
    {
        case 0:
            return sinPolynomial (r);
        case 1:
            return cosPolynomial (r);
        case 2:
            return -sinPolynomial (r);
        default:
            return -cosPolynomial (r);
    }
}

// tanh for 0 <= a < 1/8: its odd Taylor series to a^17.
template <typename T> BRINEFLUX_MATHS_INLINE T tanhSmall (T a) noexcept
{
    const auto z = a * a;
    constexpr double t3 = -1.0 / 3, t5 = 2.0 / 15, t7 = -17.0 / 315, t9 = 62.0 / 2835, t11 = -1382.0 / 155925, t13 = 21844.0 / 6081075,
                     t15 = -929569.0 / 638512875, t17 = 6404582.0 / 10854718875.0;
    return a + a * (z * (t3 + z * (t5 + z * (t7 + z * (t9 + z * (t11 + z * (t13 + z * (t15 + z * t17))))))));
}

// tanh a = (e^2a - 1) / (e^2a + 1), from e^2a, for 1/8 <= a < 9.1.
template <typename T> BRINEFLUX_MATHS_INLINE T tanhFromExp (T e) noexcept { return (e - 1.0) / (e + 1.0); }

// tanh x from a = |x| and the double t it works out for a.
inline float finishTanh (float x, float a, double t) noexcept
{
    if (!(a >= 0x1p-12f)) // tiny, or NaN: tanh x rounds to x itself
        return x;
    if (a >= 9.1f) // 1 - tanh a < 2^-25: rounds to 1
        return x > 0.0f ? 1.0f : -1.0f;
    const auto r = roundChecked (tanhExceptions, a, t);
    return x < 0.0f ? -r : r;
}

// ln m for sqrt(1/2) <= m < sqrt(2), through s = (m - 1) / (m + 1): ln m = 2 atanh s, a series
// in s^2 <= 0.0295, to s^25.
template <typename T> BRINEFLUX_MATHS_INLINE T logNearOne (T m) noexcept
{
    const auto s = (m - 1.0) / (m + 1.0);
    const auto z = s * s;
    const auto p =
        1.0 / 3 +
        z * (1.0 / 5 +
             z * (1.0 / 7 +
                  z * (1.0 / 9 +
                       z * (1.0 / 11 +
                            z * (1.0 / 13 +
                                 z * (1.0 / 15 + z * (1.0 / 17 + z * (1.0 / 19 + z * (1.0 / 21 + z * (1.0 / 23 + z * (1.0 / 25)))))))))));
    return 2.0 * s + 2.0 * s * (z * p);
}

// log10 x in double for x = m 2^e, from e and m as doubles (sqrt(1/2) <= m < sqrt(2)).
constexpr double invLn10 = 0x1.bcb7b1526e50ep-2;

template <typename T> BRINEFLUX_MATHS_INLINE T log10Reduced (T ed, T m) noexcept
{
    const auto ln = (ed * ln2Hi) + (ed * ln2Lo + logNearOne (m));
    return ln * invLn10;
}

// 10^x = e^(x ln 10): ln 10 in two parts, the first with 29 significant bits, and log2 10.
constexpr double ln10Hi = 0x1.26bb1bb000000p+1, ln10Lo = 0x1.6aaa2b05ba95bp-28, log2Of10 = 0x1.a934f0979a371p+1;
} // namespace detail

// sin x, correctly rounded for 0 <= x <= 6.2831855f (the phases and curve arguments the plug-in
// uses); accurate but unproven a little beyond.
inline float sin (float x) noexcept { return detail::roundChecked (detail::sinExceptions, x, detail::sinQuadrant (x, 0)); }

// cos x, correctly rounded for 0 <= x <= 6.2831855f.
inline float cos (float x) noexcept { return detail::roundChecked (detail::cosExceptions, x, detail::sinQuadrant (x, 1)); }

// tanh x, correctly rounded for every float.
inline float tanh (float x) noexcept
{
    const auto a = std::fabs (x);
    if (!(a >= 0x1p-12f) || a >= 9.1f)
        return detail::finishTanh (x, a, 0.0);
    const auto t =
        a < 0.125f ? detail::tanhSmall ((double) a) : detail::tanhFromExp (detail::expOfProduct (a, 2.0, 0.0, 2.0 * detail::log2e));
    return detail::finishTanh (x, a, t);
}

// e^x, correctly rounded for every float.
inline float exp (float x) noexcept
{
    if (x > 89.0f)
        return HUGE_VALF;
    if (x < -104.0f)
        return 0.0f;
    if (std::isnan (x))
        return x;
    return detail::roundChecked (detail::expExceptions, x, detail::expOfProduct (x, 1.0, 0.0, detail::log2e));
}

// 2^x, correctly rounded for every float.
inline float exp2 (float x) noexcept
{
    if (x >= 128.0f)
        return HUGE_VALF;
    if (x < -150.0f)
        return 0.0f;
    if (std::isnan (x))
        return x;
    return detail::roundChecked (detail::exp2Exceptions, x, detail::expOfProduct (x, 0x1.62e42fe000000p-1, 0x1.f473de6af278fp-30, 1.0));
}

// 10^x, correctly rounded for every float (so also pow (10, x) for a float x).
inline float exp10 (float x) noexcept
{
    if (x > 39.0f)
        return HUGE_VALF;
    if (x < -46.0f)
        return 0.0f;
    if (std::isnan (x))
        return x;
    return detail::roundChecked (detail::exp10Exceptions, x, detail::expOfProduct (x, detail::ln10Hi, detail::ln10Lo, detail::log2Of10));
}

// 0.16f^x (the float nearest 0.16, raised to x), correctly rounded for 0 <= x <= 1.
inline float pow016 (float x) noexcept
{
    return detail::roundChecked (detail::pow016Exceptions, x,
                                 detail::expOfProduct (x, -0x1.d5240f6000000p+0, -0x1.c1c0f18105659p-29, -0x1.5269e17474447p+1));
}

// x^1.5 = x sqrt x, correctly rounded for 0 <= x <= 1: both IEEE operations in double are exact to
// half a unit of a double, and results that are exactly halfway between floats are exact there too.
inline float powThreeHalves (float x) noexcept
{
    const double xd = x;
    return detail::roundChecked (detail::powThreeHalvesExceptions, x, xd * std::sqrt (xd));
}

// log10 x, correctly rounded for every positive float; -inf at 0, NaN below.
inline float log10 (float x) noexcept
{
    if (!(x > 0.0f))
        return x < 0.0f || std::isnan (x) ? std::numeric_limits<float>::quiet_NaN() : -HUGE_VALF;
    if (std::isinf (x))
        return x;

    // x = m 2^e with sqrt(1/2) <= m < sqrt(2), subnormals scaled up first.
    auto bits = detail::bitsOf (x);
    int e = 0;
    if (bits < 0x00800000u)
    {
        bits = detail::bitsOf (x * 0x1p25f);
        e = -25;
    }
    e += (int) (bits >> 23) - 127;
    auto mantissaBits = (bits & 0x007fffffu) | 0x3f800000u;
    if (mantissaBits > 0x3fb504f3u) // m above sqrt 2: halve it
    {
        mantissaBits -= 0x00800000u;
        ++e;
    }
    const double m = detail::floatFromBits (mantissaBits);
    const double ed = e;
    return detail::roundChecked (detail::log10Exceptions, x, detail::log10Reduced (ed, m));
}

// The decibel conversions of juce::Decibels with a floor of -100 dB, on these functions.
inline float decibelsToGain (float decibels) noexcept { return decibels > -100.0f ? exp10 (decibels * 0.05f) : 0.0f; }

inline float gainToDecibels (float gain) noexcept
{
    if (!(gain > 0.0f))
        return -100.0f;
    const auto db = log10 (gain) * 20.0f;
    return db > -100.0f ? db : -100.0f;
}

// The conversions' steps on either side of their logarithm and power of ten, for gains worked out
// a block at a time (log10Block, exp10Block): for a gain above 0, gainToDecibels (gain) is
// decibelsFromLog10 (log10 (gain)), and decibelsToGain (decibels) is
// exp10 (gainExponentOf (decibels)) for every decibels, as 10^-inf is 0.
inline float decibelsFromLog10 (float log10OfGain) noexcept
{
    const auto db = log10OfGain * 20.0f;
    return db > -100.0f ? db : -100.0f;
}

inline float gainExponentOf (float decibels) noexcept { return decibels > -100.0f ? decibels * 0.05f : -HUGE_VALF; }

// tan x, rounded once to float, for a double 0 <= x <= 0.1 (the state-variable filter's
// pi fc / fs for its low cut): the odd Taylor series to x^17, checked against MPFR over every
// common sample rate and a dense sweep.
inline float tanOfSmall (double x) noexcept
{
    const auto z = x * x;
    constexpr double t3 = 1.0 / 3, t5 = 2.0 / 15, t7 = 17.0 / 315, t9 = 62.0 / 2835, t11 = 1382.0 / 155925, t13 = 21844.0 / 6081075,
                     t15 = 929569.0 / 638512875, t17 = 6404582.0 / 10854718875.0;
    return (float) (x + x * (z * (t3 + z * (t5 + z * (t7 + z * (t9 + z * (t11 + z * (t13 + z * (t15 + z * t17)))))))));
}
} // namespace brineflux::maths
