// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#include "StageBlock.h"
#include "TestValues.h"
#include "dsp/LookaheadDucker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using brineflux::LookaheadDucker;
using brineflux::test::specAt;
using brineflux::test::StageBlock;

namespace
{
// DuckerRun holds copies of three lanes after one processed block: the delayed dry signal for
// channels 0 and 1, and the gain lane for channel 0.
struct DuckerRun
{
    std::vector<float> dry0, dry1, gain;
};

// Feeds two channels (or one) through the ducker in one block at a constant Melt.
DuckerRun run (LookaheadDucker& ducker, const std::vector<float>& left, const std::vector<float>& right, int numChannels, float melt)
{
    StageBlock stage (numChannels, (int) left.size());
    StageBlock::fill (stage.host, left, right);
    // Melt is written as one lane for the whole block, so every sample of a run sees the same
    // value.
    stage.setLane (brineflux::melt, melt);
    ducker.process (stage.block());

    DuckerRun out;
    out.dry0 = StageBlock::samplesOf (stage.dry, 0);
    out.dry1 = StageBlock::channelOrSilence (stage.dry, 1);
    out.gain = StageBlock::samplesOf (stage.duckGain, 0);
    return out;
}
} // namespace

TEST (LookaheadDucker, DelaysAnImpulseByTheLookahead)
{
    // Each expected latency is 3 ms truncated to whole samples: 0.003 × 44100 = 132.3 gives 132,
    // 0.003 × 48000 = 144 and 0.003 × 96000 = 288.
    const std::pair<double, int> cases[] = {{44100.0, 132}, {48000.0, 144}, {96000.0, 288}};
    for (const auto& [rate, expected] : cases)
    {
        LookaheadDucker ducker;
        ducker.prepare (specAt (rate));
        EXPECT_EQ (ducker.getLatencySamples(), expected) << rate;

        // The right-hand impulse is five samples later and of another size and sign, so the two
        // channels can't be confused. Each must come out delayed by the same lookahead, at
        // `expected` and at `expected + 5`.
        std::vector<float> left (400, 0.0f), right (400, 0.0f);
        left[0] = 1.0f;
        right[5] = -0.5f;
        const auto out = run (ducker, left, right, 2, 0.5f);
        for (int i = 0; i < 400; ++i)
        {
            // Exact equality holds only if the delay passes samples through unscaled. The gain
            // lives in its own lane and is not applied to dry.
            EXPECT_EQ (out.dry0[(size_t) i], i == expected ? 1.0f : 0.0f) << rate << " sample " << i;
            EXPECT_EQ (out.dry1[(size_t) i], i == expected + 5 ? -0.5f : 0.0f) << rate << " sample " << i;
        }
    }
}

TEST (LookaheadDucker, GainComputerFollowsThresholdSlopeAndCap)
{
    struct Case
    {
        const char* name;
        float envelope, melt, gain;
    };
    const Case cases[] = {
        {"silence", 0.0f, 1.0f, 1.0f},
        {"below threshold (-40 dBFS)", 0.01f, 1.0f, 1.0f},
        {"melt at the floor", 1.0f, 0.0001f, 1.0f},
        {"-20 dBFS, melt 1: 10.8 dB", 0.1f, 1.0f, 0.28840315f},
        {"-20 dBFS, melt 0.5: 5.4 dB", 0.1f, 0.5f, 0.53703180f},
        {"full scale: capped at 28 dB", 1.0f, 1.0f, 0.03981072f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR (LookaheadDucker::gainFor (c.envelope, c.melt), c.gain, 2.0e-6f) << c.name;
}

TEST (LookaheadDucker, GainReactsBeforeTheOnsetReachesTheDrySignal)
{
    LookaheadDucker ducker;
    ducker.prepare (specAt (44100.0));
    std::vector<float> in (400, 0.0f);
    // A step of 0.9 starts at sample 100. At 44100 Hz the lookahead is 132 samples, so the step
    // reaches the dry lane at 100 + 132 = 232.
    for (size_t i = 100; i < in.size(); ++i)
        in[i] = 0.9f;
    const auto out = run (ducker, in, in, 2, 1.0f);

    // Before the onset the gain must be exactly unity.
    EXPECT_EQ (out.gain[99], 1.0f);
    // Thirty samples after the detector sees the step, the gain is already below 0.5. That is 102
    // samples before the step appears in the dry lane.
    EXPECT_LT (out.gain[130], 0.5f) << "ducked well before the onset leaves the lookahead";
    EXPECT_EQ (out.dry0[231], 0.0f);
    EXPECT_EQ (out.dry0[232], 0.9f);
}

TEST (LookaheadDucker, OppositePolaritiesCancelInTheDetector)
{
    LookaheadDucker ducker;
    ducker.prepare (specAt (44100.0));
    // The channels cancel only if they are combined before their level is taken. Any residue would
    // pull some gain below 1 and fail the assertion.
    const std::vector<float> left (2000, 0.8f), right (2000, -0.8f);
    const auto out = run (ducker, left, right, 2, 1.0f);
    for (const auto g : out.gain)
        ASSERT_EQ (g, 1.0f);
}

TEST (LookaheadDucker, EnvelopeAttacksInTwoMillisecondsAndReleasesInOneHundredForty)
{
    const double rate = 48000.0;
    LookaheadDucker ducker;
    ducker.prepare (specAt (rate, 1));

    // 0.002 × 48000 = 96 samples, one attack time constant. A one-pole follower starting from 0
    // then reaches 1 − e⁻¹, about 0.632.
    const auto attackSamples = (size_t) (0.002 * rate);
    run (ducker, std::vector<float> (attackSamples, 1.0f), {}, 1, 1.0f);
    EXPECT_NEAR (ducker.getEnvelope(), 1.0f - std::exp (-1.0f), 1.0e-3f);

    // One second of full scale lets the envelope settle. The ducker keeps its envelope between
    // process calls, which this sequence of runs relies on.
    run (ducker, std::vector<float> (48000, 1.0f), {}, 1, 1.0f);
    const auto settled = ducker.getEnvelope();
    // 0.14 × 48000 = 6720 samples of silence, one release time constant. The envelope should fall
    // to about 0.368 of its settled value.
    run (ducker, std::vector<float> ((size_t) (0.14 * rate), 0.0f), {}, 1, 1.0f);
    EXPECT_NEAR (ducker.getEnvelope(), settled * std::exp (-1.0f), 1.0e-3f);
}
