// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#include "StageBlock.h"
#include "TestValues.h"
#include "dsp/EchoLine.h"

#include <gtest/gtest.h>

#include <optional>
#include <tuple>
#include <vector>

using brineflux::EchoLine;
using brineflux::test::specAt;
using brineflux::test::StageBlock;

namespace
{
// Drives an echo line with a dry signal (one channel, or two when dryRight is not empty) in one
// block; returns the echo outputs.
struct EchoRun
{
    std::vector<float> left, right;
};

EchoRun feed (EchoLine& line, const std::vector<float>& dryLeft, const std::vector<float>& dryRight, float targetLeft, float targetRight,
              int numChannels = 2, float space = 0.0f, float drift = 0.0f)
{
    StageBlock stage (numChannels, (int) dryLeft.size());
    StageBlock::fill (stage.dry, dryLeft, dryRight);
    stage.setLane (brineflux::space, space);
    stage.setLane (brineflux::drift, drift);

    line.setEchoTimes (targetLeft, targetRight);
    line.process (stage.block());

    EchoRun out;
    out.left = StageBlock::samplesOf (stage.echo, 0);
    out.right = StageBlock::channelOrSilence (stage.echo, 1);
    return out;
}

std::vector<float> impulseAt (size_t position, size_t length, float value = 1.0f)
{
    std::vector<float> v (length, 0.0f);
    v[position] = value;
    return v;
}
} // namespace

TEST (EchoLine, RepeatsAnImpulseAfterAnEighthAndADottedEighthNote)
{
    // 120 BPM at 44.1 kHz: 11025 samples on the left, 16537.5 on the right.
    EchoLine line;
    line.prepare (specAt (44100.0));
    const auto impulse = impulseAt (0, 16600);
    const auto out = feed (line, impulse, impulse, 11025.0f, 16537.5f);

    for (size_t i = 0; i < 11025; ++i)
        ASSERT_EQ (out.left[i], 0.0f) << i;
    EXPECT_EQ (out.left[11025], 1.0f);
    EXPECT_EQ (out.left[11026], 0.0f);

    // The half sample is read with t = 0.5: Catmull-Rom weights -1/16, 9/16, 9/16, -1/16.
    const std::pair<size_t, float> right[] = {{16535, 0.0f},    {16536, -0.0625f}, {16537, 0.5625f},
                                              {16538, 0.5625f}, {16539, -0.0625f}, {16540, 0.0f}};
    for (const auto& [index, value] : right)
        EXPECT_EQ (out.right[index], value) << index;
}

TEST (EchoLine, TheHostTempoSetsAnEighthOnTheLeftAndADottedEighthOnTheRight)
{
    EchoLine line;
    line.prepare (specAt (48000.0));
    const std::tuple<std::optional<double>, float, float> cases[] = {
        {std::nullopt, 12000.0f, 18000.0f}, {100.0, 14400.0f, 21600.0f}, {10.0, 72000.0f, 108000.0f}, {1000.0, 4800.0f, 7200.0f}};
    for (const auto& [bpm, left, right] : cases)
    {
        line.setTempo (bpm);
        EXPECT_EQ (line.getTarget (0), left);
        EXPECT_EQ (line.getTarget (1), right);
    }
}

TEST (EchoLine, ClampsEchoTimesToTheMemory)
{
    EchoLine line;
    line.prepare (specAt (8000.0));
    const auto n = (size_t) line.getBufferLength();
    ASSERT_EQ (n, 24008u);

    const auto impulse = impulseAt (0, n);
    const auto out = feed (line, impulse, impulse, 1.0f, 1.0e9f);
    EXPECT_EQ (out.left[4], 1.0f) << "shortest echo is four samples";
    EXPECT_EQ (out.right[n - 4], 1.0f) << "longest echo is the memory less four samples";
}

TEST (EchoLine, WrapsAroundTheEndOfItsMemory)
{
    EchoLine line;
    line.prepare (specAt (8000.0));
    const auto n = (size_t) line.getBufferLength();
    const auto impulse = impulseAt (n - 10, n + 3000, 0.5f);
    const auto out = feed (line, impulse, impulse, 2000.0f, 2500.25f);

    EXPECT_EQ (out.left[n - 10 + 2000], 0.5f);
    EXPECT_EQ (line.getWritePosition(), (int) (3000 - 10 + 10) % (int) n);
    float energy = 0.0f;
    for (size_t i = n - 10 + 2498; i < n - 10 + 2503; ++i)
        energy += out.right[i];
    EXPECT_NEAR (energy, 0.5f, 1.0e-6f) << "the interpolated echo straddles the wrap intact";
}

TEST (EchoLine, FirstSampleJumpsToTheTargetThenGlidesWithA150msConstant)
{
    EchoLine line;
    line.prepare (specAt (44100.0));
    feed (line, std::vector<float> (1, 0.0f), {}, 11025.0f, 16537.5f);
    EXPECT_EQ (line.getSmoothedEchoSamples (0), 11025.0f);
    EXPECT_EQ (line.getSmoothedEchoSamples (1), 16537.5f);

    feed (line, std::vector<float> ((size_t) (0.15 * 44100), 0.0f), {}, 22050.0f, 33075.0f);
    const auto covered = (line.getSmoothedEchoSamples (0) - 11025.0f) / 11025.0f;
    EXPECT_NEAR (covered, 1.0f - std::exp (-1.0f), 2.0e-3f);
}

TEST (EchoLine, FeedbackNeverWritesMoreThanDryPlusTheFeedbackCeiling)
{
    EchoLine line;
    line.prepare (specAt (8000.0));
    juce::Random random (42);
    std::vector<float> left (30000), right (30000);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = random.nextFloat() * 4.0f - 2.0f;
        right[i] = random.nextFloat() * 4.0f - 2.0f;
    }

    // One sample at a time, to see each value as it is written.
    line.setEchoTimes (200.0f, 300.0f);
    StageBlock stage (2, 1);
    stage.setLane (brineflux::space, 1.0f);
    stage.setLane (brineflux::drift, 1.0f);
    for (size_t i = 0; i < left.size(); ++i)
    {
        const auto w = line.getWritePosition();
        stage.dry.setSample (0, 0, left[i]);
        stage.dry.setSample (1, 0, right[i]);
        line.process (stage.block());
        ASSERT_LT (std::abs (line.getMemory().getSample (0, w) - left[i]), 0.85f) << i;
        ASSERT_LT (std::abs (line.getMemory().getSample (1, w) - right[i]), 0.85f) << i;
    }
}

TEST (EchoLine, CrossFeedCarriesTheLeftRepeatsIntoTheRightChannel)
{
    // An impulse on the left only, Space 1 (feedback 0.85).
    EchoLine line;
    line.prepare (specAt (44100.0));
    const auto out = feed (line, impulseAt (0, 40000), std::vector<float> (40000, 0.0f), 11025.0f, 16537.5f, 2, 1.0f);

    // The first left echo (at 11025) enters the right channel's feedback with weight 0.22, through
    // the damping low-pass and tanh, and comes out one right echo time later.
    const auto firstRightOutput = 11025 + 16536;
    for (size_t i = 0; i < (size_t) firstRightOutput; ++i)
        ASSERT_EQ (out.right[i], 0.0f) << i;
    EXPECT_NE (out.right[(size_t) firstRightOutput], 0.0f);

    // Interpolation weights sum to one, so the repeat carries exactly what was written.
    const auto coefficient = line.getFeedback().coefficient();
    float state = 0.0f, written = 0.0f;
    for (int k = 0; k < 12000; ++k)
    {
        const auto in = k == 0 ? 0.22f : 0.0f;
        state = state + (in - state) * coefficient;
        written += brineflux::maths::tanh (state) * 0.85f;
    }
    float arrived = 0.0f;
    for (size_t i = (size_t) firstRightOutput; i < 38500; ++i)
        arrived += out.right[i];
    EXPECT_NEAR (arrived, written, 1.0e-4f);
}

TEST (EchoLine, MonoLeavesChannelOneUntouched)
{
    EchoLine line;
    line.prepare (specAt (44100.0));
    juce::Random random (7);
    std::vector<float> dry (20000);
    for (auto& x : dry)
        x = random.nextFloat() - 0.5f;
    feed (line, dry, {}, 11025.0f, 16537.5f, 1, 0.7f, 1.0f);

    EXPECT_EQ (line.getSmoothedEchoSamples (1), -1.0f);
    EXPECT_EQ (line.getFeedback().state (1), 0.0f);
    EXPECT_EQ (line.getDrift().phase (0, 1), 0.11f);
    EXPECT_EQ (line.getDrift().phase (2, 1), 1.42f);
    EXPECT_EQ (line.getMemory().findMinMax (1, 0, line.getBufferLength()), juce::Range<float>());
}

TEST (EchoLine, InterpolatesFlatTapsToTheirValueAtAnyFraction)
{
    for (const auto t : {0.0f, 0.1f, 0.5f, 0.999f})
        EXPECT_NEAR (EchoLine::interpolate (0.3f, 0.3f, 0.3f, 0.3f, t), 0.3f, 1.0e-7f) << t;
    EXPECT_EQ (EchoLine::interpolate (0.7f, -0.2f, 0.9f, 0.4f, 0.0f), -0.2f);
}

// The echo line works a chunk of samples at a time, reading the whole chunk before writing it
// back when every tap lies behind the chunk, and sample by sample when an echo time is short
// enough to read what the chunk writes. One sample per block is the plain order (read, then
// write, then advance); a long block must give the same bits for short, borderline and long echo
// times, with the drift moving the taps across the border, in mono and stereo.
TEST (EchoLine, ALongBlockEqualsOneSampleAtATime)
{
    struct Case
    {
        float left, right;
        int channels;
        float drift;
    };
    const Case cases[] = {{4.0f, 5.5f, 2, 0.0f},     {30.0f, 65.0f, 2, 0.0f}, {65.9f, 64.5f, 2, 0.0f},   {62.25f, 200.0f, 2, 0.01f},
                          {66.0f, 66.0f, 1, 0.005f}, {4.0f, 4.0f, 1, 0.0f},   {400.0f, 950.25f, 2, 1.0f}};
    constexpr size_t length = 3000;
    juce::Random random (3);
    std::vector<float> left (length), right (length);
    for (size_t i = 0; i < length; ++i)
    {
        left[i] = random.nextFloat() * 2.0f - 1.0f;
        right[i] = random.nextFloat() * 2.0f - 1.0f;
    }

    for (const auto& c : cases)
    {
        // 8 kHz: 4 ms of drift at full depth is 32 samples either way.
        EchoLine whole, single;
        whole.prepare (specAt (8000.0));
        single.prepare (specAt (8000.0));
        const auto expected =
            feed (whole, left, c.channels == 2 ? right : std::vector<float>{}, c.left, c.right, c.channels, 1.0f, c.drift);

        std::vector<float> outLeft, outRight;
        for (size_t i = 0; i < length; ++i)
        {
            const auto one = feed (single, {left[i]}, c.channels == 2 ? std::vector<float>{right[i]} : std::vector<float>{}, c.left,
                                   c.right, c.channels, 1.0f, c.drift);
            outLeft.push_back (one.left[0]);
            outRight.push_back (one.right[0]);
        }

        const auto name = juce::String (c.left) + " / " + juce::String (c.right) + ", " + juce::String (c.channels) + " ch";
        for (size_t i = 0; i < length; ++i)
        {
            ASSERT_EQ (expected.left[i], outLeft[i]) << name << ", sample " << i;
            ASSERT_EQ (expected.right[i], outRight[i]) << name << ", sample " << i;
        }
        EXPECT_EQ (whole.getWritePosition(), single.getWritePosition());
    }
}
