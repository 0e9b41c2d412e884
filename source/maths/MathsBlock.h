// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

// Block versions of the signal path's sine, tanh, log10 and 10^x: the same values, bit for bit, as
// maths::sin, maths::tanh, maths::log10 and maths::exp10, worked out several at a time on vectors
// of doubles. The operations are those of the scalar functions in the same order, so the bits do
// not depend on the vector width: two lanes (SSE2 on x86-64, NEON on arm64), or four with AVX2
// where the processor has it, chosen once when the library loads.

#include "Maths.h"

namespace brineflux::maths
{
// sin of x[i] (0 <= x[i] <= 6.2831855f) into out[i], for i < n. out may be x.
void sinBlock (const float* x, float* out, int n) noexcept;

// tanh of x[i] into out[i], for i < n. out may be x.
void tanhBlock (const float* x, float* out, int n) noexcept;

// log10 of x[i] into out[i], for i < n, for every float (the gain computers' decibels). out may be x.
void log10Block (const float* x, float* out, int n) noexcept;

// 10^x[i] into out[i], for i < n, for every float (the gain computers' gains). out may be x.
void exp10Block (const float* x, float* out, int n) noexcept;

namespace detail
{
// Each width on its own, for the tests; the four-lane versions only where fourLanesAvailable().
bool fourLanesAvailable() noexcept;
void sinBlockTwoLanes (const float* x, float* out, int n) noexcept;
void sinBlockFourLanes (const float* x, float* out, int n) noexcept;
void tanhBlockTwoLanes (const float* x, float* out, int n) noexcept;
void tanhBlockFourLanes (const float* x, float* out, int n) noexcept;
void log10BlockTwoLanes (const float* x, float* out, int n) noexcept;
void log10BlockFourLanes (const float* x, float* out, int n) noexcept;
void exp10BlockTwoLanes (const float* x, float* out, int n) noexcept;
void exp10BlockFourLanes (const float* x, float* out, int n) noexcept;
} // namespace detail
} // namespace brineflux::maths
