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
// Each function is written once, as a template over W lanes (Lanes<W>): the single-value function
// is its one-lane case, and the block functions of MathsBlock.h are the same template over vectors
// of two or four doubles. Every width runs the same IEEE operations in the same order, so every
// width gives the same bits, and the exhaustive test of the single values proves them all
// (tests/maths/VectorWidthTest.cpp checks that the compiled widths agree).
//
// Only IEEE basic operations (+ - * / sqrt, which are correctly rounded everywhere) are used, with
// no multiply-add contraction: the code must be compiled with -ffp-contract=off and without
// fast-math (checked below), and gives the same bits on x86-64 and arm64.
//
// Subnormal inputs and results are handled as IEEE says when the processor does not flush them;
// the plug-in's audio thread flushes denormals to zero, which only ever touches values below
// 1.2e-38.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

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

// ---------------------------------------------------------------------------------------------
// Lanes: the types of W doubles, of their bits (a mask has all of a lane's bits set or none), of
// W floats and of their bits. One lane is plain scalars; MathsBlock.cpp adds two and four lanes
// as GCC/Clang vector types. The few operations that are spelt differently for a scalar and a
// vector follow; everything else is the same expression at every width.
template <int W> struct Lanes;

template <> struct Lanes<1>
{
    using Doubles = double;
    using Bits = std::int64_t;
    using Floats = float;
    using Ints = std::int32_t;
};

template <typename To, typename From> BRINEFLUX_MATHS_INLINE To bitCast (From from) noexcept
{
    static_assert (sizeof (To) == sizeof (From));
    if constexpr (std::is_arithmetic_v<From>)
    {
        To to;
        std::memcpy (&to, &from, sizeof to);
        return to;
    }
    else
        return (To) from;
}

// Each lane converted to another type: float to double, double to float (rounded), int32 to int64.
template <typename To, typename From> BRINEFLUX_MATHS_INLINE To convert (From from) noexcept
{
    if constexpr (std::is_arithmetic_v<From>)
        return static_cast<To> (from);
    else
        return __builtin_convertvector(from, To);
}

// A comparison as a mask: a scalar's bool as all bits or none, a vector's lanes as they come.
template <typename Mask, typename Condition> BRINEFLUX_MATHS_INLINE Mask maskOf (Condition c) noexcept
{
    if constexpr (std::is_same_v<Condition, bool>)
        return -static_cast<Mask> (c);
    else
        return c;
}

// A vector mask's lanes folded into one by AND (every lane set) or OR (any lane set): the upper
// half combined with the lower half until two lanes are left, a few vector operations where
// reading lane by lane would move each lane to an integer register first.
template <typename V, std::size_t... I> BRINEFLUX_MATHS_INLINE auto lowerHalf (V v, std::index_sequence<I...>) noexcept
{
    return __builtin_shufflevector (v, v, I...);
}

template <typename V, std::size_t... I> BRINEFLUX_MATHS_INLINE auto upperHalf (V v, std::index_sequence<I...>) noexcept
{
    return __builtin_shufflevector (v, v, (I + sizeof...(I))...);
}

template <bool Every, typename Mask> BRINEFLUX_MATHS_INLINE auto foldedLanes (Mask mask) noexcept
{
    constexpr auto w = sizeof (Mask) / sizeof (mask[0]);
    if constexpr (w <= 2)
        return Every ? (mask[0] & mask[w - 1]) : (mask[0] | mask[w - 1]);
    else
    {
        const auto halves = std::make_index_sequence<w / 2>{};
        const auto low = lowerHalf (mask, halves), high = upperHalf (mask, halves);
        return foldedLanes<Every> (Every ? (low & high) : (low | high));
    }
}

// Whether every lane of a mask is set, or none is.
template <typename Mask> BRINEFLUX_MATHS_INLINE bool allLanes (Mask mask) noexcept
{
    if constexpr (std::is_arithmetic_v<Mask>)
        return mask != 0;
    else
        return foldedLanes<true> (mask) != 0;
}

template <typename Mask> BRINEFLUX_MATHS_INLINE bool noLanes (Mask mask) noexcept
{
    if constexpr (std::is_arithmetic_v<Mask>)
        return mask == 0;
    else
        return foldedLanes<false> (mask) == 0;
}

// Each lane of ifSet where the mask is set, else of otherwise.
template <typename Mask, typename T> BRINEFLUX_MATHS_INLINE T select (Mask mask, T ifSet, T otherwise) noexcept
{
    if constexpr (std::is_arithmetic_v<Mask>)
        return mask != 0 ? ifSet : otherwise;
    else
        return bitCast<T> ((bitCast<Mask> (ifSet) & mask) | (bitCast<Mask> (otherwise) & ~mask));
}

// Lane j of v, read or written.
template <typename V> BRINEFLUX_MATHS_INLINE auto lane (V v, int j) noexcept
{
    if constexpr (std::is_arithmetic_v<V>)
        return (void) j, v;
    else
        return v[j];
}

template <typename V, typename T> BRINEFLUX_MATHS_INLINE void setLane (V& v, int j, T value) noexcept
{
    if constexpr (std::is_arithmetic_v<V>)
        (void) j, v = value;
    else
        v[j] = value;
}

// Each lane's bits moved up by n, those that leave the top dropped (as for unsigned bits).
template <typename Bits> BRINEFLUX_MATHS_INLINE Bits shiftedLeft (Bits bits, int n) noexcept
{
    if constexpr (std::is_arithmetic_v<Bits>)
        return (Bits) ((std::uint64_t) bits << n);
    else
        return bits << n;
}

template <int W> BRINEFLUX_MATHS_INLINE typename Lanes<W>::Floats loadLanes (const float* x) noexcept
{
    typename Lanes<W>::Floats f;
    std::memcpy (&f, x, sizeof f);
    return f;
}

template <int W> BRINEFLUX_MATHS_INLINE void storeLanes (float* out, typename Lanes<W>::Floats f) noexcept
{
    std::memcpy (out, &f, sizeof f);
}

// ---------------------------------------------------------------------------------------------
// The steps every function shares.

// x rounded to the nearest whole number (ties to even), for |x| < 2^51, without the C library:
// adding 1.5 x 2^52 leaves the sum no bits below its units, so the sum's low significand bits
// hold the whole number (in two's complement: the half keeps the sum in one binade for either
// sign), and taking the addend off again gives it as a double.
template <typename D> struct WholeNumber
{
    D shifted, value;
};

template <typename D> BRINEFLUX_MATHS_INLINE WholeNumber<D> nearestWholeNumber (D x) noexcept
{
    constexpr double shifter = 0x1.8p52;
    const D shifted = x + shifter;
    return {shifted, shifted - shifter};
}

// 2^k as a double for a whole number k (a double), -1022 <= k <= 1023: adding 2^52 puts k plus
// the exponent's bias in the low bits of the significand, and moved up by 52 they are the
// exponent field of 2^k.
constexpr double exponentBias = 1023.0;

template <int W> BRINEFLUX_MATHS_INLINE typename Lanes<W>::Doubles powerOfTwo (typename Lanes<W>::Doubles k) noexcept
{
    using Bits = typename Lanes<W>::Bits;
    return bitCast<typename Lanes<W>::Doubles> (shiftedLeft (bitCast<Bits> (k + (0x1p52 + exponentBias)), 52));
}

// The double carries the float's 24 significant bits and 29 more. When those 29 bits lie within
// `halfwayMargin` units of the halfway pattern, the double's own error (a few units) might have
// moved it across the rounding boundary: the input is then looked up in the table of exceptions.
// Results below the smallest normal float round at another bit, so they are always looked up.
constexpr std::int64_t bitsBelowFloat = (std::int64_t{1} << 29) - 1, halfwayBelowFloat = std::int64_t{1} << 28;
constexpr std::int64_t halfwayMargin = 256;
constexpr std::int64_t smallestNormalFloatBits = 0x3810000000000000; // 2^-126 as a double

// The low bits lie within the margin of halfway, (low bits) - halfway in (-margin, margin), exactly
// when (bits + margin - halfway), cut to the low bits, is below 2 margin: the cut works modulo
// 2^29, and the low bits less halfway plus margin never reach 2^29 nor fall below -2^29.
template <int W> BRINEFLUX_MATHS_INLINE typename Lanes<W>::Bits roundingIsClose (typename Lanes<W>::Doubles y) noexcept
{
    using Bits = typename Lanes<W>::Bits;
    const Bits magnitude = bitCast<Bits> (y) & std::numeric_limits<std::int64_t>::max();
    const Bits shifted = (magnitude + (halfwayMargin - halfwayBelowFloat)) & bitsBelowFloat;
    return maskOf<Bits> (magnitude < smallestNormalFloatBits) | maskOf<Bits> (shifted < 2 * halfwayMargin);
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

// Each lane's double y rounded to float, the lanes close to a rounding boundary through the table
// of exceptions, for their input inputOf (j). (The inputs are read again from memory there, so
// that the vector of them need not be kept.)
template <int W, std::size_t N, typename InputOf>
BRINEFLUX_MATHS_INLINE typename Lanes<W>::Floats rounded (const Exception (&table)[N], InputOf inputOf,
                                                          typename Lanes<W>::Doubles y) noexcept
{
    const auto close = roundingIsClose<W> (y);
    if (noLanes (close))
        return convert<typename Lanes<W>::Floats> (y);
    auto f = convert<typename Lanes<W>::Floats> (y);
    for (int j = 0; j < W; ++j)
        if (lane (close, j) != 0)
            setLane (f, j, exceptionOr (table, inputOf (j), lane (f, j)));
    return f;
}

// The input of lane j, x[j].
struct InputOf
{
    const float* x;
    float operator() (int j) const noexcept { return x[j]; }
};

// ---------------------------------------------------------------------------------------------
// e^(x c) for a float x and a constant c.

// e^r - 1 - r for |r| <= ln 2 / 2 (and a hair beyond): r^2 times a polynomial of degree 9 fitted
// to (e^r - 1 - r) / r^2 over that range (by Chebyshev interpolation, its coefficients rounded to
// double), within 2^-55 of e^r: a few units of a double's last place, as the reduction's own error.
template <typename T> BRINEFLUX_MATHS_INLINE T expPolynomialTail (T r) noexcept
{
    constexpr double c2 = 0x1.0000000000001p-1, c3 = 0x1.5555555555556p-3, c4 = 0x1.5555555553d63p-5, c5 = 0x1.11111111109b3p-7,
                     c6 = 0x1.6c16c1788bd90p-10, c7 = 0x1.a01a01a7c41d5p-13, c8 = 0x1.a019b90d2ae7ap-16, c9 = 0x1.71de0dae63bb3p-19,
                     c10 = 0x1.289185613a3d6p-22, c11 = 0x1.af38a9b0ec855p-26;
    const auto p = c2 + r * (c3 + r * (c4 + r * (c5 + r * (c6 + r * (c7 + r * (c8 + r * (c9 + r * (c10 + r * c11))))))));
    return r * r * p;
}

// ln 2 in two parts for the reduction by k ln 2: ln2Hi has 32 significant bits, so k * ln2Hi is
// exact for every |k| < 2^21.
constexpr double ln2Hi = 0x1.62e42fee00000p-1, ln2Lo = 0x1.a39ef35793c76p-33;
constexpr double log2e = 0x1.71547652b82fep+0;

// A constant c of e^(x c): c = hi + lo, hi with at most 29 significant bits, so that x * hi is
// exact for every float x (24 + 29 bits fit a double's 53); and c / ln 2, which picks k.
struct ExpScale
{
    double hi, lo, overLn2;
};

// e^(x c) = e^r 2^k with k the whole number nearest x c / ln 2 and r = x c - k ln 2, worked out
// as (x hi - k ln2Hi) + (x lo - k ln2Lo): both products of the first pair are exact and nearly
// cancel, so r carries a relative error of a few units of a double's last place, as does the
// result. Finite and normal as a double wherever e^(x c) is within float range.
template <typename T> BRINEFLUX_MATHS_INLINE T expReduced (T x, T k, ExpScale c) noexcept
{
    const auto r = (x * c.hi - k * ln2Hi) + (x * c.lo - k * ln2Lo);
    return 1.0 + (r + expPolynomialTail (r));
}

template <int W> BRINEFLUX_MATHS_INLINE typename Lanes<W>::Doubles expOfProduct (typename Lanes<W>::Doubles x, ExpScale c) noexcept
{
    const auto k = nearestWholeNumber (x * c.overLn2);
    return expReduced (x, k.value, c) * powerOfTwo<W> (k.value);
}

// A function e^(x c) over the floats: between lowest and highest its value is worked out; above
// highest it overflows float (infinity), below lowest it rounds to 0; a NaN comes back as itself.
struct ExpFunction
{
    ExpScale scale;
    float lowest, highest;
};

// e^x: e^89 is above the largest float, e^-104 below half the smallest subnormal.
constexpr ExpFunction eToX{{1.0, 0.0, log2e}, -104.0f, 89.0f};

// 2^x = e^(x ln 2), with ln 2 split at 29 bits (unlike ln2Hi) so that x * hi is exact: 2^128
// overflows, 2^-150 is half the smallest subnormal and rounds to 0 (ties to even).
constexpr ExpFunction twoToX{{0x1.62e42fe000000p-1, 0x1.f473de6af278fp-30, 1.0}, -150.0f, 0x1.fffffep+6f};

// 10^x = e^(x ln 10): 10^39 is above the largest float, 10^-46 below half the smallest subnormal.
constexpr ExpFunction tenToX{{0x1.26bb1bb000000p+1, 0x1.6aaa2b05ba95bp-28, 0x1.a934f0979a371p+1}, -46.0f, 39.0f};

// 0.16f^x = e^(x ln 0.16f), ln 0.16f split at 29 bits; over every float (its domain, 0..1, is far
// from overflow and underflow).
constexpr ExpFunction pointOneSixToX{{-0x1.d5240f6000000p+0, -0x1.c1c0f18105659p-29, -0x1.5269e17474447p+1},
                                     -std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::infinity()};

template <int W, std::size_t N>
BRINEFLUX_MATHS_INLINE void expFunctionLanes (const ExpFunction& f, const Exception (&table)[N], const float* x, float* out) noexcept
{
    using Ints = typename Lanes<W>::Ints;
    const auto xs = loadLanes<W> (x);
    const Ints inRange = maskOf<Ints> (xs >= f.lowest) & maskOf<Ints> (xs <= f.highest);
    auto result = rounded<W> (table, InputOf{x}, expOfProduct<W> (convert<typename Lanes<W>::Doubles> (xs), f.scale));
    if (!allLanes (inRange))
        for (int j = 0; j < W; ++j)
            if (lane (inRange, j) == 0)
            {
                const auto v = x[j];
                setLane (result, j, v > f.highest ? HUGE_VALF : v < f.lowest ? 0.0f : v);
            }
    storeLanes<W> (out, result);
}

// ---------------------------------------------------------------------------------------------
// sin and cos.

// sin r and cos r for |r| <= pi/4 (and a hair beyond): sin r = r + r z S(z) and cos r = 1 + z C(z)
// for z = r^2, with S of degree 5 and C of degree 6 fitted over that range (by Chebyshev
// interpolation, their coefficients rounded to double), within 2^-55 of sin r and 2^-60 of cos r.
template <typename T> BRINEFLUX_MATHS_INLINE T sinPolynomial (T r) noexcept
{
    const auto z = r * r;
    constexpr double s3 = -0x1.5555555555555p-3, s5 = 0x1.1111111110bb1p-7, s7 = -0x1.a01a019e8357dp-13, s9 = 0x1.71de37961e4c6p-19,
                     s11 = -0x1.ae600a926c89ap-26, s13 = 0x1.5e0af186af739p-33;
    return r + r * (z * (s3 + z * (s5 + z * (s7 + z * (s9 + z * (s11 + z * s13))))));
}

template <typename T> BRINEFLUX_MATHS_INLINE T cosPolynomial (T r) noexcept
{
    const auto z = r * r;
    constexpr double c2 = -0x1.0000000000000p-1, c4 = 0x1.5555555555551p-5, c6 = -0x1.6c16c16c15d75p-10, c8 = 0x1.a01a019de0bd9p-16,
                     c10 = -0x1.27e4f8e43de29p-22, c12 = 0x1.1eea7ed58e4c6p-29, c14 = -0x1.8ff9a50ab914fp-37;
    return 1.0 + z * (c2 + z * (c4 + z * (c6 + z * (c8 + z * (c10 + z * (c12 + z * c14))))));
}

// x less k quarter turns, k = x 2/pi rounded: pi/2 in two parts (piOver2Hi has 31 significant bits,
// so k * piOver2Hi is exact; pi/2 - piOver2Hi - piOver2Mid is below 4e-27), so the remainder is
// accurate to about 2^-57 relative even next to a multiple of pi/2.
constexpr double twoOverPi = 0x1.45f306dc9c883p-1;

template <typename T> BRINEFLUX_MATHS_INLINE T quarterTurnRemainder (T x, T k) noexcept
{
    constexpr double piOver2Hi = 0x1.921fb54400000p+0, piOver2Mid = 0x1.0b4611a626331p-34;
    return (x - k * piOver2Hi) - k * piOver2Mid;
}

// sin (x + quarterTurns pi/2) in double for 0 <= x <= 2 pi (and a little beyond). The low bits of
// the shifted whole number give the quadrant: its first bit picks the cosine polynomial, its
// second the sign.
template <int W>
BRINEFLUX_MATHS_INLINE typename Lanes<W>::Doubles sinOfQuarterTurns (typename Lanes<W>::Doubles x, int quarterTurns) noexcept
{
    using Bits = typename Lanes<W>::Bits;
    const auto k = nearestWholeNumber (x * twoOverPi);
    const auto r = quarterTurnRemainder (x, k.value);
    const auto quadrant = bitCast<Bits> (k.shifted) + quarterTurns;
    const Bits useCosine = -(quadrant & 1);
    const Bits negate = shiftedLeft (quadrant & 2, 62);
    // Neighbouring phases mostly share their quadrant: then only the one polynomial is needed.
    const auto chosen = allLanes (useCosine)  ? cosPolynomial (r)
                        : noLanes (useCosine) ? sinPolynomial (r)
                                              : select (useCosine, cosPolynomial (r), sinPolynomial (r));
    return bitCast<typename Lanes<W>::Doubles> (bitCast<Bits> (chosen) ^ negate);
}

} // namespace detail
} // namespace brineflux::maths

#include "MathsExceptions.h"

namespace brineflux::maths
{
namespace detail
{
template <int W> BRINEFLUX_MATHS_INLINE void sinLanes (const float* x, float* out) noexcept
{
    const auto xs = loadLanes<W> (x);
    storeLanes<W> (out, rounded<W> (sinExceptions, InputOf{x}, sinOfQuarterTurns<W> (convert<typename Lanes<W>::Doubles> (xs), 0)));
}

template <int W> BRINEFLUX_MATHS_INLINE void cosLanes (const float* x, float* out) noexcept
{
    const auto xs = loadLanes<W> (x);
    storeLanes<W> (out, rounded<W> (cosExceptions, InputOf{x}, sinOfQuarterTurns<W> (convert<typename Lanes<W>::Doubles> (xs), 1)));
}

// ---------------------------------------------------------------------------------------------
// tanh.

// Below 2^-12, tanh x rounds to x itself; from 9.1 on, 1 - tanh |x| < 2^-25 and it rounds to +-1.
constexpr float tanhIsX = 0x1p-12f, tanhIsOne = 9.1f;

constexpr ExpScale twice{2.0, 0.0, 2.0 * log2e};

// tanh a in double for lanes of 2^-12 <= a < 9.1; other lanes come out as anything.
// tanh a = (e^2a - 1) / (e^2a + 1) = m / (m + 2) for m = e^2a - 1, which is worked out without
// taking 1 from e^2a (which would cancel most of its bits for a small a): with e^2a = 2^k e^r as
// for e^x, and p = e^r - 1 from the polynomial, m = 2^k p + (2^k - 1), in which 2^k - 1 is exact
// and 2^k p only scaled. For a small a, k is 0 and m is p itself. One formula over the whole
// range, so every lane of a vector takes the same steps whatever its neighbours' values.
template <int W> BRINEFLUX_MATHS_INLINE typename Lanes<W>::Doubles tanhOfMagnitude (typename Lanes<W>::Doubles a) noexcept
{
    // r as e^x's reduction gives it for x = 2a, whose low part is 0: (2a - k ln2Hi) + (0 - k ln2Lo),
    // which is (2a - k ln2Hi) - k ln2Lo exactly (2a - k ln2Hi is never -0 for a > 0).
    const auto k = nearestWholeNumber (a * twice.overLn2);
    const auto r = (a * twice.hi - k.value * ln2Hi) - k.value * ln2Lo;
    const auto p = r + expPolynomialTail (r);
    const auto scale = powerOfTwo<W> (k.value);
    const auto m = scale * p + (scale - 1.0);
    return m / (m + 2.0);
}

template <int W> BRINEFLUX_MATHS_INLINE void tanhLanes (const float* x, float* out) noexcept
{
    using Floats = typename Lanes<W>::Floats;
    using Ints = typename Lanes<W>::Ints;
    using Doubles = typename Lanes<W>::Doubles;
    const auto xs = loadLanes<W> (x);
    const auto sign = bitCast<Ints> (xs) & std::numeric_limits<std::int32_t>::min();
    const auto a = bitCast<Floats> (bitCast<Ints> (xs) & std::numeric_limits<std::int32_t>::max());

    // t rounded where 2^-12 <= |x| < 9.1, 1 from |x| = 9.1 on, each given x's sign, and x itself
    // below 2^-12 (and for a NaN). The lanes that take nothing from t are given a value that is
    // not close to a rounding boundary.
    const Ints worked = maskOf<Ints> (a >= tanhIsX) & maskOf<Ints> (a < tanhIsOne);
    const Ints saturated = maskOf<Ints> (a >= tanhIsOne);
    const auto t = select (convert<typename Lanes<W>::Bits> (worked), tanhOfMagnitude<W> (convert<Doubles> (a)), Doubles{} + 0.5);
    const auto magnitudeOf = [x] (int j) { return std::fabs (x[j]); };
    const auto magnitude = rounded<W> (tanhExceptions, magnitudeOf, t);
    const auto one = Floats{} + 1.0f;
    const auto magnitudeBits = (bitCast<Ints> (magnitude) & worked) | (bitCast<Ints> (one) & saturated);
    const auto fromT = worked | saturated;
    storeLanes<W> (out, bitCast<Floats> (((magnitudeBits | sign) & fromT) | (bitCast<Ints> (xs) & ~fromT)));
}

// ---------------------------------------------------------------------------------------------
// log10.

// ln m for sqrt(1/2) <= m < sqrt(2), through s = (m - 1) / (m + 1): ln m = 2 atanh s, a series
// in s^2 <= 0.0295, to s^19 (the first term left out is below 2^-55 of ln m).
template <typename T> BRINEFLUX_MATHS_INLINE T logNearOne (T m) noexcept
{
    const auto s = (m - 1.0) / (m + 1.0);
    const auto z = s * s;
    const auto p =
        1.0 / 3 +
        z * (1.0 / 5 + z * (1.0 / 7 + z * (1.0 / 9 + z * (1.0 / 11 + z * (1.0 / 13 + z * (1.0 / 15 + z * (1.0 / 17 + z * (1.0 / 19))))))));
    return 2.0 * s + 2.0 * s * (z * p);
}

// log10 x in double for x = m 2^e, from e and m as doubles (sqrt(1/2) <= m < sqrt(2)).
constexpr double invLn10 = 0x1.bcb7b1526e50ep-2;

template <typename T> BRINEFLUX_MATHS_INLINE T log10Reduced (T e, T m) noexcept
{
    const auto ln = (e * ln2Hi) + (e * ln2Lo + logNearOne (m));
    return ln * invLn10;
}

// log10 x in double for lanes of positive finite x. A float converts to a normal double (a
// subnormal float too), whose fields give x = m 2^e with 1 <= m < 2 directly; m above sqrt 2 is
// halved. Other lanes (zero, negative, infinite, not a number) come out as anything.
template <int W> BRINEFLUX_MATHS_INLINE typename Lanes<W>::Doubles log10OfPositive (typename Lanes<W>::Doubles x) noexcept
{
    using Doubles = typename Lanes<W>::Doubles;
    using Bits = typename Lanes<W>::Bits;
    constexpr std::int64_t fraction = 0x000fffffffffffff, exponentOfOne = 0x3ff0000000000000, exponentOfTwoTo52 = 0x4330000000000000;
    const auto bits = bitCast<Bits> (x);
    const auto unhalved = bitCast<Doubles> ((bits & fraction) | exponentOfOne);
    // 2^52 + the biased exponent, less 2^52 + the bias: exactly the exponent.
    const auto unhalvedExponent = bitCast<Doubles> ((bits >> 52) | exponentOfTwoTo52) - (0x1p52 + exponentBias);
    // sqrt 2 rounded down to a float: the largest m kept whole.
    constexpr double largestKept = (double) 0x1.6a09e6p+0f;
    const Bits halve = maskOf<Bits> (unhalved > largestKept);
    const auto m = select (halve, unhalved * 0.5, unhalved);
    const auto e = select (halve, unhalvedExponent + 1.0, unhalvedExponent);
    return log10Reduced (e, m);
}

// log10 of a float that is not positive and finite: -inf at zero, +inf at +inf, NaN below zero.
inline float log10OfOther (float x) noexcept
{
    if (x > 0.0f)
        return x;
    return x < 0.0f || std::isnan (x) ? std::numeric_limits<float>::quiet_NaN() : -HUGE_VALF;
}

template <int W> BRINEFLUX_MATHS_INLINE void log10Lanes (const float* x, float* out) noexcept
{
    using Ints = typename Lanes<W>::Ints;
    const auto xs = loadLanes<W> (x);
    const auto bits = bitCast<Ints> (xs);
    const Ints positiveAndFinite = maskOf<Ints> (bits > 0) & maskOf<Ints> (bits < 0x7f800000);
    auto result = rounded<W> (log10Exceptions, InputOf{x}, log10OfPositive<W> (convert<typename Lanes<W>::Doubles> (xs)));
    if (!allLanes (positiveAndFinite))
        for (int j = 0; j < W; ++j)
            if (lane (positiveAndFinite, j) == 0)
                setLane (result, j, log10OfOther (x[j]));
    storeLanes<W> (out, result);
}

template <int W> BRINEFLUX_MATHS_INLINE void expLanes (const float* x, float* out) noexcept
{
    expFunctionLanes<W> (eToX, expExceptions, x, out);
}
template <int W> BRINEFLUX_MATHS_INLINE void exp2Lanes (const float* x, float* out) noexcept
{
    expFunctionLanes<W> (twoToX, exp2Exceptions, x, out);
}
template <int W> BRINEFLUX_MATHS_INLINE void exp10Lanes (const float* x, float* out) noexcept
{
    expFunctionLanes<W> (tenToX, exp10Exceptions, x, out);
}
template <int W> BRINEFLUX_MATHS_INLINE void pow016Lanes (const float* x, float* out) noexcept
{
    expFunctionLanes<W> (pointOneSixToX, pow016Exceptions, x, out);
}

// A function of W lanes, applied to one value: its one-lane case.
template <void Function (const float*, float*) noexcept> BRINEFLUX_MATHS_INLINE float oneLane (float x) noexcept
{
    float y;
    Function (&x, &y);
    return y;
}
} // namespace detail

// sin x, correctly rounded for 0 <= x <= 6.2831855f (the phases and curve arguments the plug-in
// uses); accurate but unproven a little beyond.
inline float sin (float x) noexcept { return detail::oneLane<detail::sinLanes<1>> (x); }

// cos x, correctly rounded for 0 <= x <= 6.2831855f.
inline float cos (float x) noexcept { return detail::oneLane<detail::cosLanes<1>> (x); }

// tanh x, correctly rounded for every float.
inline float tanh (float x) noexcept { return detail::oneLane<detail::tanhLanes<1>> (x); }

// e^x, correctly rounded for every float.
inline float exp (float x) noexcept { return detail::oneLane<detail::expLanes<1>> (x); }

// 2^x, correctly rounded for every float.
inline float exp2 (float x) noexcept { return detail::oneLane<detail::exp2Lanes<1>> (x); }

// 10^x, correctly rounded for every float (so also pow (10, x) for a float x).
inline float exp10 (float x) noexcept { return detail::oneLane<detail::exp10Lanes<1>> (x); }

// 0.16f^x (the float nearest 0.16, raised to x), correctly rounded for 0 <= x <= 1.
inline float pow016 (float x) noexcept { return detail::oneLane<detail::pow016Lanes<1>> (x); }

// log10 x, correctly rounded for every positive float; -inf at 0, NaN below.
inline float log10 (float x) noexcept { return detail::oneLane<detail::log10Lanes<1>> (x); }

// x^1.5 = x sqrt x, correctly rounded for 0 <= x <= 1: both IEEE operations in double are exact to
// half a unit of a double, and results that are exactly halfway between floats are exact there too.
inline float powThreeHalves (float x) noexcept
{
    const double xd = x;
    return detail::rounded<1> (detail::powThreeHalvesExceptions, detail::InputOf{&x}, xd * std::sqrt (xd));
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
// pi fc / fs for its low cut): the odd Taylor series to x^17 (the first term left out is below
// 2^-71 of tan x), checked against MPFR over every common sample rate and a dense sweep.
inline float tanOfSmall (double x) noexcept
{
    const auto z = x * x;
    constexpr double t3 = 1.0 / 3, t5 = 2.0 / 15, t7 = 17.0 / 315, t9 = 62.0 / 2835, t11 = 1382.0 / 155925, t13 = 21844.0 / 6081075,
                     t15 = 929569.0 / 638512875, t17 = 6404582.0 / 10854718875.0;
    return (float) (x + x * (z * (t3 + z * (t5 + z * (t7 + z * (t9 + z * (t11 + z * (t13 + z * (t15 + z * t17)))))))));
}
} // namespace brineflux::maths
