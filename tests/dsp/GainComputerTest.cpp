// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#include "TestValues.h"
#include "dsp/LookaheadDucker.h"
#include "dsp/parts/GritDynamics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <vector>

using brineflux::GritDynamics;
using brineflux::LookaheadDucker;
using namespace brineflux::test;

namespace
{
using Gains = std::function<void (const float* level, const float* amount, float* gains, int n)>;
using Gain = std::function<float (float level, float amount)>;

// One of the gain computers: its block path and its one-sample definition, the levels where the
// definition changes course (shortcuts, threshold, cap) with their neighbours, and a range of levels that take the
// logarithm, swept on every stride-th float.
struct GainComputer
{
    const char* name;
    Gains blockGains;
    Gain gainFor;
    std::vector<float> edges;
    float sweepFrom, sweepTo;
    std::uint32_t stride;
};

// Levels and amounts, each edge level at every amount and the sweep meeting the amounts in turn:
// more samples than one of the block path's stretches.
struct Samples
{
    std::vector<float> level, amount;
};

Samples samplesFor (const GainComputer& c)
{
    constexpr auto inf = std::numeric_limits<float>::infinity();
    auto edges = c.edges;
    // Levels that take no logarithm: silence, below the threshold, beyond the cap, not a number.
    for (const auto e :
         {0.0f, -0.0f, 0x1p-149f, 0.01f, 2.0f, std::numeric_limits<float>::max(), inf, std::numeric_limits<float>::quiet_NaN()})
        edges.push_back (e);
    // Amounts about the switch at 0.0001, in between and full.
    auto amounts = withNeighbours ({0.0001f, 0.5f, 1.0f});
    amounts.push_back (0.0f);
    amounts.push_back (0.37f);

    Samples s;
    for (const auto e : edges)
        for (const auto a : amounts)
        {
            s.level.push_back (e);
            s.amount.push_back (a);
        }
    std::size_t step = 0;
    for (auto b = bitsOf (c.sweepFrom); b <= bitsOf (c.sweepTo); b += c.stride, ++step)
    {
        s.level.push_back (floatFromBits (b));
        s.amount.push_back (amounts[step % amounts.size()]);
    }
    return s;
}
} // namespace

TEST (GainComputers, BlockGainsAreTheOneSampleGainsBitForBit)
{
    GritDynamics blockwise, samplewise;
    const GainComputer computers[] = {
        // Shortcut 0.0251 and the -32 dBFS threshold, the 28 dB cap (about 0.9027), full scale.
        {"ducker", LookaheadDucker::gainsFor, LookaheadDucker::gainFor, withNeighbours ({0.0251f, 0.025118864f, 0.9027252f, 1.0f}), 0.02f,
         1.0f, 61},
        // Shortcuts 0.063 and 0.2515, the -24 dBFS threshold and the 6 dB cap (about 0.2512).
        {"grit dynamics", [&] (const float* e, const float* d, float* g, int n) { blockwise.gainsFor (e, d, g, n); },
         [&] (float e, float d) { return samplewise.gainFor (e, d); }, withNeighbours ({0.063f, 0.2515f, 0.063095734f, 0.25118864f, 0.5f}),
         0.06f, 0.26f, 29},
    };

    for (const auto& c : computers)
    {
        auto s = samplesFor (c);
        const auto n = (int) s.level.size();
        std::vector<float> gains ((std::size_t) n);
        c.blockGains (s.level.data(), s.amount.data(), gains.data(), n);
        int differences = 0;
        for (std::size_t i = 0; i < gains.size(); ++i)
        {
            const auto expected = c.gainFor (s.level[i], s.amount[i]);
            if (bitsOf (gains[i]) != bitsOf (expected) && ++differences <= 5)
                ADD_FAILURE() << c.name << std::hexfloat << ": level " << s.level[i] << ", amount " << s.amount[i] << ": " << gains[i]
                              << " instead of " << expected;
        }
        EXPECT_EQ (differences, 0) << c.name << ", of " << n;

        // In place, as the stages run it.
        c.blockGains (s.level.data(), s.amount.data(), s.level.data(), n);
        EXPECT_EQ (std::memcmp (s.level.data(), gains.data(), gains.size() * sizeof (float)), 0) << c.name;
    }
}
