// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#include "StageBlock.h"
#include "dsp/ReverbSend.h"
#include "dsp/ReverbStage.h"

#include <gtest/gtest.h>

using brineflux::ReverbSend;
using brineflux::ReverbStage;
using brineflux::test::StageBlock;

TEST (ReverbStage, SpaceSetsTheRoomSize)
{
    // The pairs fit a straight line, room = 0.3 + 0.68 × space: 0 gives 0.3, 0.5 gives 0.64 and 1
    // gives 0.98.
    const std::pair<float, float> cases[] = {{0.0f, 0.3f}, {0.5f, 0.64f}, {1.0f, 0.98f}};
    for (const auto& [space, room] : cases)
        EXPECT_NEAR (ReverbStage::roomSizeFor (space), room, 1.0e-7f) << space;
}

TEST (ReverbSend, TakesThreeQuartersOfTheEchoAndSixTenthsOfTheDry)
{
    // The third case mixes signs: 0.75 × −0.5 = −0.375 and 0.6 × 0.25 = 0.15, a send of −0.225.
    const std::tuple<float, float, float> cases[] = {{1.0f, 0.0f, 0.75f}, {0.0f, 1.0f, 0.6f}, {-0.5f, 0.25f, -0.375f + 0.15f}};
    for (const auto& [echo, dry, send] : cases)
    {
        StageBlock stage (2, 3);
        // A stale 123 is planted first, so the check below fails if the send adds to the reverb
        // lane instead of overwriting it.
        stage.reverb.setSample (1, 2, 123.0f); // whatever was there before is replaced
        for (int ch = 0; ch < 2; ++ch)
        {
            juce::FloatVectorOperations::fill (stage.echo.getWritePointer (ch), echo, 3);
            juce::FloatVectorOperations::fill (stage.dry.getWritePointer (ch), dry, 3);
        }
        ReverbSend().process (stage.block());
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ (stage.reverb.getSample (ch, i), 0.75f * echo + 0.6f * dry) << echo << ", " << dry;
        // The send is also checked against the worked value, within a tolerance, for the first
        // sample.
        EXPECT_NEAR (stage.reverb.getSample (0, 0), send, 1.0e-7f);
    }
}

namespace
{
// One block of the send and the reverb, from an impulse on channel 0 of the echo only.
juce::AudioBuffer<float> reverberateImpulse (int channels)
{
    // The send runs before the stage, so the reverb lane holds 0.75 at channel 0, sample 0, and
    // zeros elsewhere. Dry is silent and only echo channel 0 carries the impulse.
    ReverbStage stage;
    stage.prepare ({44100.0, 4096, (juce::uint32) channels});
    stage.setSpace (0.4f);

    StageBlock block (channels, 4096);
    block.echo.setSample (0, 0, 1.0f);
    ReverbSend().process (block.block());
    stage.process (block.block());
    return block.reverb;
}
} // namespace

TEST (ReverbStage, StereoModeSpreadsAOneSidedSendToBothChannels)
{
    const auto out = reverberateImpulse (2);
    // Peak magnitude over the whole 4096-sample block must exceed 1e-3 on each channel, including
    // channel 1, which received no send.
    EXPECT_GT (out.getMagnitude (0, 0, 4096), 1.0e-3f);
    EXPECT_GT (out.getMagnitude (1, 0, 4096), 1.0e-3f);
}

TEST (ReverbStage, MonoModeReverberatesTheOnlyChannel)
{
    const auto out = reverberateImpulse (1);
    EXPECT_GT (out.getMagnitude (0, 0, 4096), 1.0e-3f);
}
