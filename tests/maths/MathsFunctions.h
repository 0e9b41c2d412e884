// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

#include "maths/MathsBlock.h"

#include <cstdint>

// The signal path's functions of one float with their proven domains, for the tests and tools that
// go over every float (MathsProofTest.cpp, VectorWidthTest.cpp, MathsDigest.cpp). Needs nothing
// but source/maths, so that MathsDigest cross-builds on its own.
namespace brineflux::test
{
using maths::detail::bitsOf;
using maths::detail::floatFromBits;

constexpr std::uint32_t twoPiBits = 0x40c90fdbu; // 6.2831855f, the phases' upper end
constexpr std::uint32_t oneBits = 0x3f800000u;
constexpr std::uint32_t largestBits = 0x7f7fffffu; // FLT_MAX
constexpr std::uint32_t signBit = 0x80000000u;

// A function and its domain: the floats whose bits lie in [firstBits, lastBits], and with
// bothSigns their negatives too. block is its block version among the BlockFunctions of a
// vector width, where it has one.
struct MathsFunction
{
    const char* name;
    float (*ours) (float);
    std::uint32_t firstBits, lastBits;
    bool bothSigns;
    maths::BlockFunction maths::BlockFunctions::*block = nullptr;
};

using Blocks = maths::BlockFunctions;

inline constexpr MathsFunction sinFunction{"sin", [] (float x) { return maths::sin (x); }, 0, twoPiBits, false, &Blocks::sin};
inline constexpr MathsFunction cosFunction{"cos", [] (float x) { return maths::cos (x); }, 0, twoPiBits, false};
inline constexpr MathsFunction tanhFunction{"tanh", [] (float x) { return maths::tanh (x); }, 0, largestBits, true, &Blocks::tanh};
inline constexpr MathsFunction expFunction{"exp", [] (float x) { return maths::exp (x); }, 0, largestBits, true};
inline constexpr MathsFunction exp2Function{"exp2", [] (float x) { return maths::exp2 (x); }, 0, largestBits, true};
inline constexpr MathsFunction exp10Function{"exp10", [] (float x) { return maths::exp10 (x); }, 0, largestBits, true, &Blocks::exp10};
inline constexpr MathsFunction log10Function{"log10", [] (float x) { return maths::log10 (x); }, 0, largestBits, false, &Blocks::log10};
inline constexpr MathsFunction pow016Function{"pow016", [] (float x) { return maths::pow016 (x); }, 0, oneBits, false};
inline constexpr MathsFunction powThreeHalvesFunction{"powThreeHalves", [] (float x) { return maths::powThreeHalves (x); }, 0, oneBits,
                                                      false};

inline constexpr const MathsFunction* mathsFunctions[]{&sinFunction,   &cosFunction,    &tanhFunction,
                                                       &expFunction,   &exp2Function,   &exp10Function,
                                                       &log10Function, &pow016Function, &powThreeHalvesFunction};
} // namespace brineflux::test
