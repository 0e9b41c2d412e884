// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#include "StageBlock.h"
#include "TestValues.h"
#include "dsp/FinalChain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

using brineflux::Crusher;
using brineflux::DriveCurve;
using brineflux::FinalChain;
using brineflux::GritAmounts;
using brineflux::GritDynamics;
using brineflux::test::bitsOf;
using brineflux::test::specAt;
using brineflux::test::StageBlock;

namespace
{
float drive (float x, float driveAmount) { return DriveCurve::of (driveAmount) (x); }
} // namespace

TEST (FinalChain, ToneCutoffClosesWithDriveAndReopensWithCrush)
{
    struct Case
    {
        float grit, fs, coefficient;
    };
    const Case cases[] = {
        {0.0f, 44100.0f, 0.9408f}, // limited to 0.45 x fs = 19845 Hz
        {1.0f, 44100.0f, 0.6652f},
        {0.0f, 48000.0f, 0.9271f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR (FinalChain::toneCoefficientFor (c.grit, c.fs), c.coefficient, 1.0e-4f) << c.grit << " @ " << c.fs;

    // The cutoff behind each coefficient, at a rate high enough that the limit never applies.
    const std::pair<float, float> cutoffs[] = {{0.0f, 20000.0f}, {0.275f, 8000.0f}, {0.45f, 4465.0f},
                                               {0.55f, 4015.0f}, {0.75f, 5644.0f},  {1.0f, 7680.0f}};
    const auto fs = 192000.0f;
    for (const auto& [grit, cutoff] : cutoffs)
    {
        const auto recovered = -std::log (1.0f - FinalChain::toneCoefficientFor (grit, fs)) * fs / 6.2831855f;
        EXPECT_NEAR (recovered, cutoff, cutoff * 1.0e-3f) << grit;
    }
}

TEST (FinalChain, GritSplitsIntoDriveAndCrushAmounts)
{
    const std::tuple<float, float, float> cases[] = {
        {-0.5f, 0.0f, 0.0f},       {0.0f, 0.0f, 0.0f},   {0.275f, 0.5f, 0.0f}, {0.45f, 0.8181818f, 0.0f},
        {0.55f, 1.0f, 0.1818182f}, {0.725f, 1.0f, 0.5f}, {1.0f, 1.0f, 1.0f},   {3.0f, 1.0f, 1.0f},
    };
    for (const auto& [grit, drive, crush] : cases)
    {
        const auto amounts = GritAmounts::of (grit);
        EXPECT_NEAR (amounts.drive, drive, 1.0e-6f) << grit;
        EXPECT_NEAR (amounts.crush, crush, 1.0e-6f) << grit;
    }
}

TEST (FinalChain, FullDriveFoldsLargeNegativeInputsUpward)
{
    EXPECT_NEAR (drive (-0.75f, 1.0f), 0.896f, 1.0e-3f);
    EXPECT_NEAR (drive (-1.0f, 1.0f), 1.0f, 1.0e-3f);
    EXPECT_NEAR (drive (1.0f, 1.0f), 1.0f, 1.0e-3f);

    // The argument y + 0.18 y^2 (y = 9x) changes sign near x = -0.617.
    EXPECT_LT (drive (-0.6f, 1.0f), 0.0f);
    EXPECT_GT (drive (-0.63f, 1.0f), 0.0f);

    // No drive: tanh (x) / tanh (1).
    EXPECT_EQ (drive (0.3f, 0.0f), brineflux::maths::tanh (0.3f) / brineflux::maths::tanh (1.0f));
}

namespace
{
struct ChainFixture : ::testing::Test
{
    void prepare (double rate, juce::uint32 channels = 2) { chain.prepare (specAt (rate, channels)); }

    // Runs a blend (echo = reverb = input) through channel 0 in one block; returns the wet signal.
    std::vector<float> run (const std::vector<float>& input, float grit, float space = 0.0f)
    {
        StageBlock stage (1, (int) input.size());
        StageBlock::fill (stage.echo, input);
        StageBlock::fill (stage.reverb, input);
        stage.setLane (brineflux::grit, grit);
        stage.setLane (brineflux::space, space);
        chain.setGrit (grit);
        chain.process (stage.block());
        return StageBlock::samplesOf (stage.reverb, 0);
    }

    std::vector<float> runConstant (float x, int samples, float grit, float space = 0.0f)
    {
        return run (std::vector<float> ((size_t) samples, x), grit, space);
    }

    FinalChain chain;
};
} // namespace

TEST_F (ChainFixture, LeavesNoDcAtFullDrive)
{
    prepare (44100.0);
    runConstant (0.5f, 44100, 0.55f);
    // DC tracker follows the driven signal within ~16 ms; the low cut removes what is left.
    EXPECT_NEAR (chain.getDcBlockState (0), drive (0.5f, 1.0f), 1.0e-4f);
    const auto tail = runConstant (0.5f, 100, 0.55f);
    for (const auto y : tail)
        EXPECT_NEAR (y, 0.0f, 1.0e-4f);
}

TEST_F (ChainFixture, DcTrackerHasATenHertzCoefficientAndRunsAtGritZero)
{
    prepare (44100.0);
    EXPECT_NEAR (chain.getDcBlockCoefficient(), 0.0014237f, 1.0e-7f);
    runConstant (0.2f, 1, 0.0f);
    EXPECT_EQ (chain.getDcBlockState (0), (brineflux::maths::tanh (0.2f) / brineflux::maths::tanh (1.0f)) * chain.getDcBlockCoefficient());
}

TEST_F (ChainFixture, LowCutIsThreeDecibelsDownAt150Hz)
{
    prepare (48000.0);
    // Grit 0 and a blend of a 150 Hz sine: the tone low-pass is transparent down here.
    std::vector<float> sine (48000);
    for (int i = 0; i < 48000; ++i)
        sine[(size_t) i] = 0.5f * std::sin (6.2831855f * 150.0f * (float) i / 48000.0f);
    const auto out = run (sine, 0.0f);

    float peakIn = 0.0f, peakOut = 0.0f;
    for (size_t i = 24001; i < sine.size(); ++i)
    {
        peakIn = std::max (peakIn, std::abs (sine[i]));
        peakOut = std::max (peakOut, std::abs (out[i]));
    }
    EXPECT_NEAR (juce::Decibels::gainToDecibels (peakOut / peakIn), -3.01f, 0.05f);
}

namespace
{
// The wet signal of a fresh chain at 48 kHz fed in blocks of the given sizes (in turn, from the
// first again at the end): echo and reverb a xorshift noise whose level swells from silence past
// full scale, so that drive, dynamics (both sides of their threshold and cap) and crusher all
// work; Space sweeps sample by sample, Grit holds (the tone low-pass takes it once per block).
std::vector<std::vector<float>> wetInBlocks (int channels, float grit, std::initializer_list<int> sizes)
{
    constexpr int total = 3000;
    std::vector<float> echo[2], reverb[2];
    std::uint32_t state = 12345u;
    for (int i = 0; i < total; ++i)
        for (int ch = 0; ch < 2; ++ch)
        {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const auto noise = (float) (state >> 8) * (1.0f / 8388608.0f) - 1.0f;
            const auto level = 1.3f * (float) i / (float) total;
            echo[ch].push_back (level * noise);
            reverb[ch].push_back (-0.5f * level * noise + 0.1f * level);
        }

    FinalChain chain;
    chain.prepare (specAt (48000.0, (juce::uint32) channels));
    std::vector<std::vector<float>> wet ((std::size_t) channels);
    auto size = sizes.begin();
    for (int start = 0; start < total;)
    {
        const auto n = std::min (*size, total - start);
        size = std::next (size) == sizes.end() ? sizes.begin() : std::next (size);
        StageBlock stage (channels, n);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < n; ++i)
            {
                stage.echo.setSample (ch, i, echo[ch][(std::size_t) (start + i)]);
                stage.reverb.setSample (ch, i, reverb[ch][(std::size_t) (start + i)]);
            }
        stage.setLane (brineflux::grit, grit);
        for (int i = 0; i < n; ++i)
            stage.lanes.setSample (brineflux::space, i, (float) (start + i) / (float) total);
        chain.setGrit (grit);
        chain.process (stage.block());
        for (int ch = 0; ch < channels; ++ch)
        {
            const auto out = StageBlock::samplesOf (stage.reverb, ch);
            wet[(std::size_t) ch].insert (wet[(std::size_t) ch].end(), out.begin(), out.end());
        }
        start += n;
    }
    return wet;
}
} // namespace

// The chain works in chunks, with each chunk's low cut one chunk behind: how a block is split
// must not show in the output. One long block, one sample at a time and uneven blocks across the
// chunk size give the same bits, mono and stereo, at Grit values across drive and crush.
TEST (FinalChain, OneLongBlockEqualsOneSampleAtATime)
{
    for (const auto channels : {1, 2})
        for (const auto grit : {0.0f, 0.3f, 0.55f, 0.8f, 1.0f})
        {
            const auto whole = wetInBlocks (channels, grit, {3000});
            for (const auto& sizes : {std::initializer_list<int>{1}, std::initializer_list<int>{15, 16, 17, 1, 33, 64, 2}})
            {
                const auto split = wetInBlocks (channels, grit, sizes);
                for (int ch = 0; ch < channels; ++ch)
                    for (std::size_t i = 0; i < whole[(std::size_t) ch].size(); ++i)
                        ASSERT_EQ (bitsOf (split[(std::size_t) ch][i]), bitsOf (whole[(std::size_t) ch][i]))
                            << channels << " channel(s), grit " << grit << ", blocks of " << *sizes.begin() << "...: channel " << ch
                            << " sample " << i;
            }
        }
}

namespace
{
// One sample through the dynamics the way the final chain runs it: the envelope, then its gain.
float compress (GritDynamics& dynamics, float t, float drive) { return t * dynamics.gainFor (dynamics.follow (0, t, drive), drive); }
} // namespace

TEST (GritDynamics, SettlesAtTheDesignedGains)
{
    struct Case
    {
        float level, drive, gain;
    };
    const Case cases[] = {
        {0.5f, 1.0f, 0.5012f}, // -6 dBFS: the full 6 dB
        {0.1f, 1.0f, 0.7943f}, // -20 dBFS: 2 dB
        {0.1f, 0.5f, 0.8913f}, // half the reduction
        {0.05f, 1.0f, 1.0f},   // below -24 dBFS
        {0.5f, 0.0001f, 1.0f}, // off
    };
    for (const auto& c : cases)
    {
        GritDynamics dynamics;
        dynamics.prepare (specAt (44100.0));
        float out = 0.0f;
        for (int i = 0; i < 44100 * 3; ++i)
            out = compress (dynamics, c.level, c.drive);
        EXPECT_NEAR (out / c.level, c.gain, 1.0e-4f) << c.level << " at drive " << c.drive;
    }
}

TEST (GritDynamics, AttacksInTenMillisecondsReleasesInTwoHundred)
{
    GritDynamics dynamics;
    dynamics.prepare (specAt (48000.0));
    for (int i = 0; i < 480; ++i)
        compress (dynamics, 1.0f, 1.0f);
    EXPECT_NEAR (dynamics.envelope (0), 1.0f - std::exp (-1.0f), 1.0e-3f);

    for (int i = 0; i < 48000; ++i)
        compress (dynamics, 1.0f, 1.0f);
    for (int i = 0; i < 9600; ++i)
        compress (dynamics, 0.0f, 1.0f);
    EXPECT_NEAR (dynamics.envelope (0), std::exp (-1.0f), 1.0e-3f);

    // Switched off, it freezes.
    const auto frozen = dynamics.envelope (0);
    compress (dynamics, 0.9f, 0.0f);
    EXPECT_EQ (dynamics.envelope (0), frozen);
}

TEST (Crusher, QuantisesAndHoldsByTheCrushAmount)
{
    struct Case
    {
        float crush, step;
        int run;
    };
    const Case cases[] = {{1.0f, 0.03125f, 24}, {0.5f, 0.0009765625f, 9}};
    for (const auto& c : cases)
    {
        EXPECT_EQ (Crusher::stepFor (c.crush), c.step);
        Crusher crusher;
        crusher.prepare (specAt (44100.0));
        const auto first = crusher.process (0, 0.1f, c.crush);
        EXPECT_EQ (first, c.step * std::round (0.1f / c.step));
        for (int i = 1; i < c.run; ++i)
            EXPECT_EQ (crusher.process (0, -0.7f + 0.01f * (float) i, c.crush), first) << "held, sample " << i;
        EXPECT_NE (crusher.process (0, -0.7f, c.crush), first) << "a new value after " << c.run << " samples";
    }
}

TEST (Crusher, RoundsHalvesAwayFromZero)
{
    const auto q = Crusher::stepFor (0.1f); // holds no value: int (23 x 0.1^1.5) = 0
    const std::pair<float, float> cases[] = {{2.5f, 3.0f}, {-2.5f, -3.0f}, {0.0f, 0.0f}, {1.4f, 1.0f}};
    for (const auto& [multiple, expected] : cases)
    {
        Crusher crusher;
        crusher.prepare (specAt (44100.0));
        EXPECT_EQ (crusher.process (0, multiple * q, 0.1f), expected * q) << multiple;
    }
}

TEST (Crusher, ResumesAnInterruptedRunWithTheOldValue)
{
    Crusher crusher;
    crusher.prepare (specAt (44100.0));
    const auto held = crusher.process (0, 0.4f, 1.0f); // run of 24
    for (int i = 0; i < 5; ++i)
        crusher.process (0, 0.0f, 1.0f);
    EXPECT_EQ (crusher.holdCounter (0), 18);

    EXPECT_EQ (crusher.process (0, -0.3f, 0.0f), -0.3f) << "off: passes through, state frozen";
    EXPECT_EQ (crusher.holdCounter (0), 18);
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ (crusher.process (0, -0.3f, 1.0f), held) << i;
    EXPECT_NE (crusher.process (0, -0.3f, 1.0f), held);
}
