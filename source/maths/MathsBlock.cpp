// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#include "MathsBlock.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

// The lanes are GCC/Clang vector types: portable arithmetic that compiles to SSE2 or AVX2 on
// x86-64 and to NEON on arm64. The four-lane functions carry the AVX2 target themselves, so
// nothing else in this file, and no inline function it emits, needs more than the baseline. The
// eight-lane (AVX-512) functions are compiled apart, in MathsBlockEightLanes.cpp.
namespace brineflux::maths::detail
{
#if defined(__x86_64__) || defined(_M_X64)
extern const BlockFunctions eightLaneFunctions; // MathsBlockEightLanes.cpp
#endif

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

namespace
{
// A lane count given as an int template argument, as an array's size.
template <int N> constexpr auto arraySize = static_cast<std::size_t> (N);

// A block of n values, W at a time by Function (x, out), which works out W lanes. The last few
// values, fewer than W, go through the lanes too, padded with copies of the last input, so that a
// short block costs little more than its share of a long one.
template <int W, void Function (const float*, float*) noexcept>
BRINEFLUX_MATHS_INLINE void inGroups (const float* x, float* out, int n) noexcept
{
    int i = 0;
    for (; i + W <= n; i += W)
        Function (x + i, out + i);
    if (i == n)
        return;

    float in[arraySize<W>], result[arraySize<W>];
    for (int j = 0; j < W; ++j)
        in[j] = x[i + j < n ? i + j : n - 1];
    Function (in, result);
    std::memcpy (out + i, result, (std::size_t) (n - i) * sizeof (float));
}

template <void Function (const float*, float*) noexcept> void twoLanes (const float* x, float* out, int n) noexcept
{
    inGroups<2, Function> (x, out, n);
}

constexpr BlockFunctions twoLaneFunctions{twoLanes<sinLanes<2>>, twoLanes<tanhLanes<2>>, twoLanes<log10Lanes<2>>, twoLanes<exp10Lanes<2>>};

#if defined(__x86_64__) || defined(_M_X64)
template <void Function (const float*, float*) noexcept>
__attribute__ ((target ("avx2"))) void fourLanes (const float* x, float* out, int n) noexcept
{
    inGroups<4, Function> (x, out, n);
}

constexpr BlockFunctions fourLaneFunctions{fourLanes<sinLanes<4>>, fourLanes<tanhLanes<4>>, fourLanes<log10Lanes<4>>,
                                           fourLanes<exp10Lanes<4>>};

const BlockFunctions* fourLanesIfAvailable() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") ? &fourLaneFunctions : nullptr;
}

// Eight lanes take AVX-512: its foundation for vectors of eight doubles, DQ for the conversions
// between them and 64-bit integers and for comparison masks as vectors, VL and BW for the narrower
// vectors beside them. They are compiled in MathsBlockEightLanes.cpp.
const BlockFunctions* eightLanesIfAvailable() noexcept
{
    __builtin_cpu_init();
    const bool available = __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512dq") &&
                           __builtin_cpu_supports ("avx512vl") && __builtin_cpu_supports ("avx512bw");
    return available ? &eightLaneFunctions : nullptr;
}
#else
const BlockFunctions* fourLanesIfAvailable() noexcept { return nullptr; }
const BlockFunctions* eightLanesIfAvailable() noexcept { return nullptr; }
#endif
} // namespace

const BlockFunctions* blockFunctionsOfWidth (int lanes) noexcept
{
    switch (lanes)
    {
        case 2:
            return &twoLaneFunctions;
        case 4:
            return fourLanesIfAvailable();
        case 8:
            return eightLanesIfAvailable();
        default:
            return nullptr;
    }
}
} // namespace brineflux::maths::detail

namespace brineflux::maths
{
namespace
{
std::atomic<const BlockFunctions*> heldWidth{nullptr};
}

const BlockFunctions& blockFunctions() noexcept
{
    static const BlockFunctions& widest = []() -> const BlockFunctions&
    {
        for (const int lanes : {8, 4})
            if (const auto* functions = detail::blockFunctionsOfWidth (lanes))
                return *functions;
        return *detail::blockFunctionsOfWidth (2);
    }();
    const auto* held = heldWidth.load (std::memory_order_relaxed);
    return held != nullptr ? *held : widest;
}

bool detail::holdBlockFunctionsAtWidth (int lanes) noexcept
{
    const auto* functions = lanes == 0 ? nullptr : blockFunctionsOfWidth (lanes);
    if (lanes != 0 && functions == nullptr)
        return false;
    heldWidth.store (functions, std::memory_order_relaxed);
    return true;
}
} // namespace brineflux::maths
