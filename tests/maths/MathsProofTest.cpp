// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
//
// Proves the signal path's maths (source/maths/Maths.h) correctly rounded: every float of each
// function's domain, one by one, against an independent reference. The reference is the C
// library's double-precision function where its value is clearly away from a float rounding
// boundary (more than 64 units of a double's last place from halfway between two floats), and
// MPFR, rounding straight to a float with float's exponent range and subnormals, everywhere else. Any input that differs is printed as an
// entry for source/maths/MathsExceptions.h.
//
// These tests take minutes and use every core; `ctest -L proof` runs them alone.

#include "MathsFunctions.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace brineflux::test;

using MpfrFunction = int (*) (mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

// A function (with its domain) and its references: the C library's double-precision function
// and MPFR's.
struct ProvenFunction
{
    const MathsFunction& function;
    double (*reference) (double);
    MpfrFunction exact;
    // For an increasing function whose value leaves float's range or settles: at and beyond these
    // inputs the correctly rounded value is the one given (checked at the boundary with MPFR).
    float saturatesAbove = HUGE_VALF, valueAbove = 0.0f;
    float saturatesBelow = -HUGE_VALF, valueBelow = 0.0f;
};

// The float nearest to the exact value, from MPFR: 24 bits, float's exponent range, subnormals.
float exactFloat (MpfrFunction f, float x)
{
    mpfr_set_emin (-148);
    mpfr_set_emax (128);
    mpfr_t in, out;
    mpfr_init2 (in, 24);
    mpfr_init2 (out, 24);
    mpfr_set_flt (in, x, MPFR_RNDN);
    auto ternary = f (out, in, MPFR_RNDN);
    ternary = mpfr_check_range (out, ternary, MPFR_RNDN);
    mpfr_subnormalize (out, ternary, MPFR_RNDN);
    const auto result = mpfr_get_flt (out, MPFR_RNDN);
    mpfr_clear (in);
    mpfr_clear (out);
    return result;
}

// The correctly rounded float for x: from the C library's double when that is safely away from
// every rounding boundary, from MPFR otherwise. The double is within a unit or two of its last place
// of the exact value, so where it says the result is beyond float's range, or rounds to a
// subnormal float or zero clearly away from halfway, that is the answer too.
float correctlyRounded (const ProvenFunction& f, float x)
{
    const auto d = f.reference ((double) x);
    if (std::isinf (d))
        return (float) d;
    if (!std::isnan (d))
    {
        const auto magnitude = std::fabs (d);
        const auto bits = bitsOf (magnitude);
        if (magnitude >= 0x1p128)
            return std::copysign (HUGE_VALF, (float) d);
        if (bits >= 0x3810000000000000ull && bits < 0x47effffff0000000ull)
        {
            // A normal float: the 29 bits below float's precision, against the halfway pattern.
            const auto low = (std::int64_t) (bits & 0x1fffffffu) - 0x10000000;
            if (std::llabs (low) > 64)
                return (float) d;
        }
        else if (magnitude < 0x1p-126)
        {
            // A subnormal float or zero: the value in units of the smallest subnormal, against halfway.
            const auto units = magnitude * 0x1p149;
            if (std::fabs (units - std::floor (units) - 0.5) > 0x1p-20)
                return (float) d;
        }
    }
    return exactFloat (f.exact, x);
}

struct Finding
{
    std::uint32_t input, ours, exact;
};

// Checks every float of [first, last] on every core; returns the inputs that differ.
std::vector<Finding> proveRange (const ProvenFunction& f, std::uint32_t first, std::uint32_t last)
{
    constexpr std::uint64_t chunk = 1u << 20;
    std::atomic<std::uint64_t> next{first};
    std::mutex mutex;
    std::vector<Finding> findings;

    auto work = [&]
    {
        for (;;)
        {
            const auto start = next.fetch_add (chunk);
            if (start > last)
                return;
            const auto end = std::min<std::uint64_t> (start + chunk - 1, last);
            for (auto b = start; b <= end; ++b)
            {
                const auto x = floatFromBits ((std::uint32_t) b);
                const auto ours = f.function.ours (x);
                const auto exact = x >= f.saturatesAbove ? f.valueAbove : x <= f.saturatesBelow ? f.valueBelow : correctlyRounded (f, x);
                if (bitsOf (ours) != bitsOf (exact) && !(std::isnan (ours) && std::isnan (exact)))
                {
                    std::lock_guard<std::mutex> lock (mutex);
                    findings.push_back ({(std::uint32_t) b, bitsOf (ours), bitsOf (exact)});
                }
            }
        }
    };

    std::vector<std::thread> threads (std::max (1u, std::thread::hardware_concurrency()));
    for (auto& t : threads)
        t = std::thread (work);
    for (auto& t : threads)
        t.join();

    std::sort (findings.begin(), findings.end(), [] (auto& a, auto& b) { return a.input < b.input; });
    return findings;
}

void prove (const ProvenFunction& f)
{
    const auto* name = f.function.name;
    // Where the function saturates, its value there is what MPFR rounds it to at the boundary.
    if (f.saturatesAbove < HUGE_VALF)
        ASSERT_EQ (bitsOf (exactFloat (f.exact, f.saturatesAbove)), bitsOf (f.valueAbove)) << name;
    if (f.saturatesBelow > -HUGE_VALF)
        ASSERT_EQ (bitsOf (exactFloat (f.exact, f.saturatesBelow)), bitsOf (f.valueBelow)) << name;

    auto findings = proveRange (f, f.function.firstBits, f.function.lastBits);
    if (f.function.bothSigns)
    {
        auto negative = proveRange (f, f.function.firstBits | signBit, f.function.lastBits | signBit);
        findings.insert (findings.end(), negative.begin(), negative.end());
    }

    std::string entries;
    for (const auto& finding : findings)
    {
        char line[96];
        std::snprintf (line, sizeof line, "{0x%08" PRIx32 "u, 0x%08" PRIx32 "u}, // %a, ours %a\n", finding.input, finding.exact,
                       (double) floatFromBits (finding.input), (double) floatFromBits (finding.ours));
        entries += line;
    }
    EXPECT_TRUE (findings.empty()) << name << ": " << findings.size()
                                   << " inputs differ from the correctly rounded value; exceptions to add:\n"
                                   << entries;
}

double referencePow016 (double x) { return std::pow ((double) 0.16f, x); }
double referencePowThreeHalves (double x) { return std::pow (x, 1.5); }

// c^x (constantIsBase) or x^c for a float constant c, from MPFR.
int exactPowerWith (float c, bool constantIsBase, mpfr_ptr out, mpfr_srcptr x, mpfr_rnd_t rnd)
{
    mpfr_t constant;
    mpfr_init2 (constant, 24);
    mpfr_set_flt (constant, c, MPFR_RNDN);
    const auto t = constantIsBase ? mpfr_pow (out, constant, x, rnd) : mpfr_pow (out, x, constant, rnd);
    mpfr_clear (constant);
    return t;
}

int exactPow016 (mpfr_ptr out, mpfr_srcptr x, mpfr_rnd_t rnd) { return exactPowerWith (0.16f, true, out, x, rnd); }
int exactPowThreeHalves (mpfr_ptr out, mpfr_srcptr x, mpfr_rnd_t rnd) { return exactPowerWith (1.5f, false, out, x, rnd); }

double cSin (double x) { return std::sin (x); }
double cCos (double x) { return std::cos (x); }
double cTanh (double x) { return std::tanh (x); }
double cExp (double x) { return std::exp (x); }
double cExp2 (double x) { return std::exp2 (x); }
double cExp10 (double x) { return std::pow (10.0, x); }
double cLog10 (double x) { return std::log10 (x); }
} // namespace

// Each case is one function over its whole domain; the name says which, and over what.
TEST (MathsProof, sin_0_to_2pi) { prove ({sinFunction, cSin, mpfr_sin}); }
TEST (MathsProof, cos_0_to_2pi) { prove ({cosFunction, cCos, mpfr_cos}); }
// tanh, exp, exp2 and exp10 are increasing; beyond the saturation inputs given, every float rounds
// to the same value as the boundary does (1 or -1, infinity or zero).
TEST (MathsProof, tanh_every_float) { prove ({tanhFunction, cTanh, mpfr_tanh, 9.1f, 1.0f, -9.1f, -1.0f}); }
TEST (MathsProof, exp_every_float) { prove ({expFunction, cExp, mpfr_exp, 89.0f, HUGE_VALF, -104.0f, 0.0f}); }
TEST (MathsProof, exp2_every_float) { prove ({exp2Function, cExp2, mpfr_exp2, 128.0f, HUGE_VALF, -150.0f, 0.0f}); }
TEST (MathsProof, exp10_every_float) { prove ({exp10Function, cExp10, mpfr_exp10, 39.0f, HUGE_VALF, -46.0f, 0.0f}); }
TEST (MathsProof, log10_every_positive_float) { prove ({log10Function, cLog10, mpfr_log10}); }
TEST (MathsProof, pow016_0_to_1) { prove ({pow016Function, referencePow016, exactPow016}); }
TEST (MathsProof, powThreeHalves_0_to_1) { prove ({powThreeHalvesFunction, referencePowThreeHalves, exactPowThreeHalves}); }

// Outside the proven domains, the special values come out as IEEE says.
TEST (MathsProof, specialValues)
{
    using namespace brineflux::maths;
    const auto inf = HUGE_VALF;
    EXPECT_EQ (exp (inf), inf);
    EXPECT_EQ (exp (-inf), 0.0f);
    EXPECT_EQ (exp2 (-inf), 0.0f);
    EXPECT_EQ (exp10 (inf), inf);
    EXPECT_EQ (tanh (-inf), -1.0f);
    EXPECT_EQ (log10 (0.0f), -inf);
    EXPECT_EQ (log10 (inf), inf);
    EXPECT_TRUE (std::isnan (log10 (-1.0f)));
    for (const auto* f : {&tanhFunction, &expFunction, &exp2Function, &exp10Function, &log10Function})
        EXPECT_TRUE (std::isnan (f->ours (std::nanf ("")))) << f->name;
}

// The state-variable filter's tangent of pi fc / fs (in double, as the filter forms it) for its
// 150 Hz low cut, rounded to float: against MPFR at every common sample rate and at every whole
// rate from 8 kHz to 768 kHz.
TEST (MathsProof, lowCutTangentEverySampleRate)
{
    mpfr_set_emin (mpfr_get_emin_min());
    mpfr_set_emax (mpfr_get_emax_max());
    mpfr_t in, out;
    mpfr_init2 (in, 53);
    mpfr_init2 (out, 24);

    constexpr double pi = 3.141592653589793238;
    auto check = [&] (double sampleRate)
    {
        const auto x = pi * (double) 150.0f / sampleRate;
        mpfr_set_d (in, x, MPFR_RNDN);
        mpfr_tan (out, in, MPFR_RNDN);
        const auto exact = mpfr_get_flt (out, MPFR_RNDN);
        const auto ours = brineflux::maths::tanOfSmall (x);
        return bitsOf (ours) == bitsOf (exact);
    };

    for (double rate : {8000.0, 11025.0, 16000.0, 22050.0, 24000.0, 32000.0, 44100.0, 48000.0, 64000.0, 88200.0, 96000.0, 176400.0,
                        192000.0, 352800.0, 384000.0, 705600.0, 768000.0})
        EXPECT_TRUE (check (rate)) << rate;

    int failures = 0;
    for (int rate = 8000; rate <= 768000; ++rate)
        if (!check (rate) && ++failures < 10)
            ADD_FAILURE() << "sample rate " << rate;
    for (double rate = 8000.0; rate <= 768000.0; rate += 0.37)
        if (!check (rate) && ++failures < 10)
            ADD_FAILURE() << "sample rate " << rate;
    EXPECT_EQ (failures, 0);

    mpfr_clear (in);
    mpfr_clear (out);
}

// The exception tables are sorted: the lookup is a binary search.
TEST (MathsProof, exceptionTablesAreSorted)
{
    using namespace brineflux::maths::detail;
    auto sorted = [] (const auto& table)
    { return std::is_sorted (std::begin (table), std::end (table), [] (auto& a, auto& b) { return a.input < b.input; }); };
    EXPECT_TRUE (sorted (sinExceptions));
    EXPECT_TRUE (sorted (cosExceptions));
    EXPECT_TRUE (sorted (tanhExceptions));
    EXPECT_TRUE (sorted (expExceptions));
    EXPECT_TRUE (sorted (exp2Exceptions));
    EXPECT_TRUE (sorted (exp10Exceptions));
    EXPECT_TRUE (sorted (pow016Exceptions));
    EXPECT_TRUE (sorted (powThreeHalvesExceptions));
    EXPECT_TRUE (sorted (log10Exceptions));
}
