// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

// Block versions of the signal path's sine, tanh, log10 and 10^x: the same values, bit for bit, as
// maths::sin, maths::tanh, maths::log10 and maths::exp10, worked out several at a time on vectors
// of doubles by the same templates (Maths.h): two lanes (SSE2 on x86-64, NEON on arm64), four with
// AVX2 or eight with AVX-512 where the processor has them.

#include "Maths.h"

namespace brineflux::maths
{
// Each block function takes n values x[i] and writes f (x[i]) to out[i], for i < n; out may be x.
using BlockFunction = void (*) (const float* x, float* out, int n) noexcept;

// The block functions of one vector width.
struct BlockFunctions
{
    BlockFunction sin;   // for 0 <= x[i] <= 6.2831855f
    BlockFunction tanh;  // every float
    BlockFunction log10; // every float (the gain computers' decibels)
    BlockFunction exp10; // every float (the gain computers' gains)
};

// The widest the processor has, chosen the first time they are asked for.
const BlockFunctions& blockFunctions() noexcept;

inline void sinBlock (const float* x, float* out, int n) noexcept { blockFunctions().sin (x, out, n); }
inline void tanhBlock (const float* x, float* out, int n) noexcept { blockFunctions().tanh (x, out, n); }
inline void log10Block (const float* x, float* out, int n) noexcept { blockFunctions().log10 (x, out, n); }
inline void exp10Block (const float* x, float* out, int n) noexcept { blockFunctions().exp10 (x, out, n); }

namespace detail
{
// The block functions of `lanes` lanes (2, 4 or 8), for the tests; nullptr where the processor
// has no such width.
const BlockFunctions* blockFunctionsOfWidth (int lanes) noexcept;

// Holds blockFunctions() at `lanes` lanes, for the benchmarks to time a narrower width than the
// processor's widest; 0 lets it choose again. Returns false (and changes nothing) where the
// processor has no such width. Not for use while audio is processed.
bool holdBlockFunctionsAtWidth (int lanes) noexcept;
} // namespace detail
} // namespace brineflux::maths
