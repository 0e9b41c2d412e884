// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
//
// The block versions of sin and tanh (source/maths/MathsBlock.h) give the scalar functions' bits
// at every vector width, for every input whose value the vector lanes work out: with the scalar
// functions proven correctly rounded (MathsProofTest.cpp), so are the blocks. The four-lane (AVX2) width is checked
// where the processor has it; elsewhere the test says it was skipped.

#include "maths/MathsBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using brineflux::maths::detail::bitsOf;
using brineflux::maths::detail::floatFromBits;
using Block = void (*) (const float*, float*, int) noexcept;

// Runs block over every stride-th float of [first, last] in blocks of 61 (so every width meets a
// tail) and counts the outputs that differ from scalar's; the first few are reported.
std::uint64_t differences (Block block, float (*scalar) (float), std::uint32_t first, std::uint32_t last, std::uint32_t stride = 1)
{
    constexpr std::uint64_t chunk = 1u << 20;
    std::atomic<std::uint64_t> next { first }, count { 0 };
    std::mutex mutex;

    auto work = [&]
    {
        constexpr int n = 61;
        float in[n], out[n];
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
                block (in, out, length);
                for (int j = 0; j < length; ++j)
                    if (bitsOf (out[j]) != bitsOf (scalar (in[j])) && count.fetch_add (1) < 5)
                    {
                        std::lock_guard<std::mutex> lock (mutex);
                        ADD_FAILURE() << "input " << std::hexfloat << in[j] << ": block " << out[j] << ", scalar " << scalar (in[j]);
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

float scalarSin (float x) { return brineflux::maths::sin (x); }
float scalarTanh (float x) { return brineflux::maths::tanh (x); }

struct Width
{
    const char* name;
    Block sin, tanh;
    bool available;
};

std::vector<Width> widths()
{
    using namespace brineflux::maths::detail;
    return {{"two lanes", sinBlockTwoLanes, tanhBlockTwoLanes, true},
            {"four lanes (AVX2)", sinBlockFourLanes, tanhBlockFourLanes, fourLanesAvailable()}};
}
} // namespace

TEST (VectorWidth, sinBlocksMatchScalarEveryPhase)
{
    for (const auto& w : widths())
    {
        if (! w.available)
        {
            std::printf ("%s: not available on this processor, skipped\n", w.name);
            continue;
        }
        EXPECT_EQ (differences (w.sin, scalarSin, 0, 0x40c90fdbu), 0u) << w.name;
    }
}

TEST (VectorWidth, tanhBlocksMatchScalar)
{
    for (const auto& w : widths())
    {
        if (! w.available)
        {
            std::printf ("%s: not available on this processor, skipped\n", w.name);
            continue;
        }
        // Every input whose value the lanes work out (2^-12 <= |x| < 9.1, both signs); elsewhere
        // the same scalar code answers as in tanh itself, checked on every 257th float.
        EXPECT_EQ (differences (w.tanh, scalarTanh, 0x39800000u, 0x4111999au), 0u) << w.name;
        EXPECT_EQ (differences (w.tanh, scalarTanh, 0xb9800000u, 0xc111999au), 0u) << w.name;
        EXPECT_EQ (differences (w.tanh, scalarTanh, 0, 0xffffffffu, 257), 0u) << w.name;
    }
}

TEST (VectorWidth, tanhPairMatchesScalar)
{
    const float cases[][2] = {{0.0f, -0.0f}, {0.3f, -0.3f}, {0.124f, 0.126f}, {1.0e-5f, 9.2f},
                              {-20.0f, 3.0f}, {0x1p-12f, -0x1p-13f}, {8.99f, -0.5f}};
    for (const auto& c : cases)
    {
        float a, b;
        brineflux::maths::tanhPair (c[0], c[1], a, b);
        EXPECT_EQ (bitsOf (a), bitsOf (brineflux::maths::tanh (c[0]))) << c[0];
        EXPECT_EQ (bitsOf (b), bitsOf (brineflux::maths::tanh (c[1]))) << c[1];
    }
}
