// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
//
// The eight-lane block functions (AVX-512), in a file of their own that the build compiles with
// AVX-512 enabled for the whole file (-mavx512f -mavx512dq -mavx512vl -mavx512bw). Given the
// target only by a function attribute, as the four-lane functions are, GCC 12 works out the
// templates' comparisons on vectors of eight 64-bit lanes one lane at a time, which made eight lanes
// twice as slow as four. Nothing here runs unless MathsBlock.cpp has found AVX-512 on the processor.
//
// Every inline function this file compiles is moved into a namespace of its own (brineflux::
// mathsEightLanes) by the macro below, so that no copy of one compiled with AVX-512 can stand in,
// at link time, for the baseline copy that the rest of the program calls.

#if defined(__x86_64__) || defined(_M_X64)

#define maths mathsEightLanes
#include "Maths.h"

namespace brineflux::maths::detail
{
template <> struct Lanes<8>
{
    typedef double Doubles __attribute__ ((vector_size (64)));
    typedef std::int64_t Bits __attribute__ ((vector_size (64)));
    typedef float Floats __attribute__ ((vector_size (32)));
    typedef std::int32_t Ints __attribute__ ((vector_size (32)));
};

namespace
{
// A block of n values, eight at a time, the last few padded with copies of the last input, as
// MathsBlock.cpp does at two and four lanes.
template <void Function (const float*, float*) noexcept> void eightLanes (const float* x, float* out, int n) noexcept
{
    int i = 0;
    for (; i + 8 <= n; i += 8)
        Function (x + i, out + i);
    if (i == n)
        return;

    float in[8], result[8];
    for (int j = 0; j < 8; ++j)
        in[j] = x[i + j < n ? i + j : n - 1];
    Function (in, result);
    std::memcpy (out + i, result, (std::size_t) (n - i) * sizeof (float));
}
} // namespace
} // namespace brineflux::maths::detail
#undef maths

#include "MathsBlock.h"

namespace brineflux::maths::detail
{
extern const BlockFunctions eightLaneFunctions;
const BlockFunctions eightLaneFunctions{mathsEightLanes::detail::eightLanes<mathsEightLanes::detail::sinLanes<8>>,
                                        mathsEightLanes::detail::eightLanes<mathsEightLanes::detail::tanhLanes<8>>,
                                        mathsEightLanes::detail::eightLanes<mathsEightLanes::detail::log10Lanes<8>>,
                                        mathsEightLanes::detail::eightLanes<mathsEightLanes::detail::exp10Lanes<8>>};
} // namespace brineflux::maths::detail

#endif
