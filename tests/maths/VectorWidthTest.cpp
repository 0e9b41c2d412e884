// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
//
// The block versions of sin, tanh, log10 and 10^x (source/maths/MathsBlock.h) are the scalar
// functions' templates over two, four and eight lanes; this checks that every compiled width gives
// the scalar functions' bits, for every input that takes the polynomials: with the scalar functions
// proven correctly rounded (MathsProofTest.cpp), so are the blocks. The four-lane (AVX2) and
// eight-lane (AVX-512) widths are checked where the processor has them; elsewhere the test says
// which was skipped.

#include "MathsFunctions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using namespace brineflux::test;
using Block = brineflux::maths::BlockFunction;

// Runs each of blocks over every stride-th float of [first, last] in blocks of 61 (so every width
// meets a tail) and counts the outputs that differ from scalar's, worked out once for all of
// them; the first few are reported.
std::uint64_t differences (const std::vector<Block>& blocks, float (*scalar) (float), std::uint32_t first, std::uint32_t last,
                           std::uint32_t stride = 1)
{
    constexpr std::uint64_t chunk = 1u << 20;
    std::atomic<std::uint64_t> next{first}, count{0};
    std::mutex mutex;

    auto work = [&]
    {
        constexpr int n = 61;
        float in[n], expected[n], out[n];
        for (;;)
        {
            const auto start = next.fetch_add (chunk);
            if (start > last)
                return;
            const auto end = std::min<std::uint64_t> (start + chunk - 1, last);
            for (auto b = start; b <= end; b += (std::uint64_t) n * stride)
            {
                const auto length = (int) std::min<std::uint64_t> (n, (end - b) / stride + 1);
                for (int j = 0; j < length; ++j)
                    in[j] = floatFromBits ((std::uint32_t) std::min<std::uint64_t> (b + (std::uint64_t) j * stride, end));
                for (int j = 0; j < length; ++j)
                    expected[j] = scalar (in[j]);
                for (const auto block : blocks)
                {
                    block (in, out, length);
                    for (int j = 0; j < length; ++j)
                        if (bitsOf (out[j]) != bitsOf (expected[j]) && count.fetch_add (1) < 5)
                        {
                            std::lock_guard<std::mutex> lock (mutex);
                            ADD_FAILURE() << "input " << std::hexfloat << in[j] << ": block " << out[j] << ", scalar " << expected[j];
                        }
                }
            }
        }
    };

    std::vector<std::thread> threads (std::max (1u, std::thread::hardware_concurrency()));
    for (auto& t : threads)
        t = std::thread (work);
    for (auto& t : threads)
        t.join();
    return count.load();
}

struct Width
{
    const char* name;
    const brineflux::maths::BlockFunctions* functions; // nullptr where the processor lacks the width
};

std::vector<Width> widths()
{
    using brineflux::maths::detail::blockFunctionsOfWidth;
    return {{"two lanes", blockFunctionsOfWidth (2)},
            {"four lanes (AVX2)", blockFunctionsOfWidth (4)},
            {"eight lanes (AVX-512)", blockFunctionsOfWidth (8)}};
}

// Values at the edges of the lanes' domains, each put in turn at every position of a block of
// ordinary values, so that a lane meets it next to lanes that do work out their value.
std::uint64_t specialDifferences (Block block, float (*scalar) (float))
{
    constexpr float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float largest = std::numeric_limits<float>::max();
    // Zeros, infinities, NaN, negatives; the subnormal and normal ends; exp10's range ends and
    // their neighbours outside; log10's exact values and the edge of its mantissa halving.
    const float specials[] = {0.0f,
                              -0.0f,
                              inf,
                              -inf,
                              nan,
                              -1.0f,
                              -0x1p-149f,
                              0x1p-149f,
                              0x1p-126f,
                              0x1.fffffcp-127f,
                              largest,
                              39.0f,
                              0x1.380002p+5f,
                              -46.0f,
                              -0x1.700002p+5f,
                              1.0f,
                              10.0f,
                              0x1.6a09e6p+0f,
                              0x1.6a09e8p+0f};
    std::uint64_t count = 0;
    for (const auto special : specials)
        for (int position = 0; position < 8; ++position)
        {
            float in[11], out[11];
            for (int j = 0; j < 11; ++j)
                in[j] = j == position ? special : 0.25f + 0.5f * (float) j;
            block (in, out, 11);
            for (int j = 0; j < 11; ++j)
                if (bitsOf (out[j]) != bitsOf (scalar (in[j])) && count++ < 5)
                    ADD_FAILURE() << "input " << std::hexfloat << in[j] << ": block " << out[j] << ", scalar " << scalar (in[j]);
        }
    return count;
}

// One block function at every width this processor has (both in one pass, so that the scalar
// values are worked out once), saying which widths are skipped.
std::vector<Block> availableWidths (Block brineflux::maths::BlockFunctions::*function)
{
    std::vector<Block> blocks;
    for (const auto& w : widths())
    {
        if (w.functions != nullptr)
            blocks.push_back (w.functions->*function);
        else
            std::printf ("%s: not available on this processor, skipped\n", w.name);
    }
    return blocks;
}
} // namespace

TEST (VectorWidth, sinBlocksMatchScalarEveryPhase)
{
    EXPECT_EQ (differences (availableWidths (sinFunction.block), sinFunction.ours, sinFunction.firstBits, sinFunction.lastBits), 0u);
}

TEST (VectorWidth, tanhBlocksMatchScalar)
{
    // Every input that takes the polynomials (2^-12 <= |x| < 9.1, both signs); the rest (x
    // itself, +-1, not a number) on every 257th float.
    const auto blocks = availableWidths (tanhFunction.block);
    EXPECT_EQ (differences (blocks, tanhFunction.ours, 0x39800000u, 0x4111999au), 0u);
    EXPECT_EQ (differences (blocks, tanhFunction.ours, 0xb9800000u, 0xc111999au), 0u);
    EXPECT_EQ (differences (blocks, tanhFunction.ours, 0, 0xffffffffu, 257), 0u);
}

// Lanes of one group that tanh answers in different ways (t rounded, 1, x itself, not a number,
// the series or the exponential), mixed in every order: each is the scalar value.
TEST (VectorWidth, tanhBlocksMatchScalarInMixedGroups)
{
    const float values[] = {0.3f,     -0.05f,   9.1f,     -9.0999994f, 1.0e-5f,   -0x1p-12f, 0.0f,   -0.0f,
                            20.0f,    -1.0e30f, INFINITY, -INFINITY,   NAN,       0.1249f,   0.125f, -2.5f,
                            1.0e-40f, 0.124f,   0.126f,   9.2f,        -0x1p-13f, 8.99f,     3.0f};
    constexpr int n = (int) (sizeof (values) / sizeof (values[0]));
    for (const auto tanhBlock : availableWidths (tanhFunction.block))
        for (int shift = 0; shift < n; ++shift)
            for (int stride = 1; stride < n; ++stride)
            {
                float in[n], out[n];
                for (int j = 0; j < n; ++j)
                    in[j] = values[(shift + j * stride) % n];
                tanhBlock (in, out, n);
                for (int j = 0; j < n; ++j)
                    ASSERT_EQ (bitsOf (out[j]), bitsOf (brineflux::maths::tanh (in[j]))) << in[j];
            }
}

TEST (VectorWidth, log10BlocksMatchScalarEveryPositiveFloat)
{
    // Every positive finite float, subnormals included, whose value the lanes work out; the rest
    // (zero, negative, infinite, not a number) on every 257th float and the special values.
    const auto blocks = availableWidths (log10Function.block);
    EXPECT_EQ (differences (blocks, log10Function.ours, 0x00000001u, largestBits), 0u);
    EXPECT_EQ (differences (blocks, log10Function.ours, 0, 0xffffffffu, 257), 0u);
    for (const auto block : blocks)
        EXPECT_EQ (specialDifferences (block, log10Function.ours), 0u);
}

TEST (VectorWidth, exp10BlocksMatchScalarOverItsRange)
{
    // Every float of -46 <= x <= 39, whose value the polynomial works out; beyond, where 10^x is
    // 0 or infinite (or x itself, not a number), on every 257th float and the special values.
    const auto blocks = availableWidths (exp10Function.block);
    EXPECT_EQ (differences (blocks, exp10Function.ours, 0x00000000u, 0x421c0000u), 0u);
    EXPECT_EQ (differences (blocks, exp10Function.ours, 0x80000000u, 0xc2380000u), 0u);
    EXPECT_EQ (differences (blocks, exp10Function.ours, 0, 0xffffffffu, 257), 0u);
    for (const auto block : blocks)
        EXPECT_EQ (specialDifferences (block, exp10Function.ours), 0u);
}
