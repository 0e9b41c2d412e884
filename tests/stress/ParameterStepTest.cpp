// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace brineflux::test;

namespace
{
// The output of a processor fed a steady sine, in fixed blocks. The step, if any, moves Melt at
// the block boundary stepAt.
std::vector<float> renderSine (double rate, float meltAtStart, int length, int stepAt, float meltAfterStep)
{
    constexpr int blockSize = 480;
    auto processor = makePrepared (2, rate, blockSize);
    setPercent (*processor, params::meltId, meltAtStart);
    processor->prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> audio (2, length);
    for (int i = 0; i < length; ++i)
        for (int ch = 0; ch < 2; ++ch)
            audio.setSample (ch, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 110.0 * i / rate));

    juce::MidiBuffer midi;
    for (int start = 0; start < length;)
    {
        if (start == stepAt)
            setPercent (*processor, params::meltId, meltAfterStep);
        const auto end = start < stepAt ? juce::jmin (stepAt, start + blockSize) : juce::jmin (length, start + blockSize);
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start, end - start);
        processor->processBlock (block, midi);
        start = end;
    }

    const auto* left = audio.getReadPointer (0);
    return {left, left + length};
}

float largestJump (const std::vector<float>& y, int from, int to)
{
    auto jump = 0.0f;
    for (int i = juce::jmax (1, from); i < to; ++i)
        jump = juce::jmax (jump, std::abs (y[(size_t) i] - y[(size_t) i - 1]));
    return jump;
}

struct StepCase
{
    const char* name;
    double rate;
    float from, to;
};
} // namespace

TEST (ParameterStep, AFullMeltStepRampsInsteadOfClicking)
{
    // Melt sets the dry and wet levels of the output mix. A full step changes the mix at once by
    // up to 0.29 of the dry signal plus the whole wet signal; spread over the 50 ms ramp, that
    // change adds only a sliver to any sample-to-sample difference.
    //
    // The signals compared, all fed the same 110 Hz sine at half scale:
    //   steady "from" and steady "to": Melt held at either end from the start;
    //   stepped: Melt at "from" until the step, then at "to".
    // Ducking, echo and reverb do not depend on Melt, so the steady "to" run shows exactly what an
    // unsmoothed step would give from the step on. The step falls on a peak of the dry signal,
    // where the dry level change is largest.
    const StepCase cases[] = {
        {"0 to 100 % at 44.1 kHz", 44100.0, 0.0f, 100.0f},
        {"100 to 0 % at 44.1 kHz", 44100.0, 100.0f, 0.0f},
        {"0 to 100 % at 96 kHz", 96000.0, 0.0f, 100.0f},
        {"100 to 0 % at 192 kHz", 192000.0, 100.0f, 0.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto latency = makePrepared (2, c.rate, 480)->getLatencySamples();
        const auto ramp = (int) std::floor (0.05 * c.rate);
        const auto length = (int) c.rate;

        // The first block boundary after half a second where the delayed sine peaks.
        auto stepAt = length / 2;
        while (std::sin (juce::MathConstants<double>::twoPi * 110.0 * (stepAt - latency) / c.rate) < 0.99)
            ++stepAt;

        const auto steadyFrom = renderSine (c.rate, c.from, length, -1, c.from);
        const auto steadyTo = renderSine (c.rate, c.to, length, -1, c.to);
        const auto stepped = renderSine (c.rate, c.from, length, stepAt, c.to);

        // The largest sample-to-sample difference the settled signals have by themselves, and how
        // far apart the two settings put the output.
        const auto settledJump = juce::jmax (largestJump (steadyFrom, stepAt - ramp, stepAt + 2 * ramp),
                                             largestJump (steadyTo, stepAt - ramp, stepAt + 2 * ramp));
        auto stepSize = 0.0f;
        for (int i = stepAt; i < stepAt + ramp; ++i)
            stepSize = juce::jmax (stepSize, std::abs (steadyTo[(size_t) i] - steadyFrom[(size_t) i]));

        // A ramp may add the step size spread over its length, steepened by the level curves (the
        // half cosine, the quarter sine and the ducking depth are at most four times steeper than
        // a straight line), and the difference may grow a little where the two mixes interfere.
        const auto allowed = 1.25f * settledJump + 4.0f * stepSize / (float) ramp;
        const auto instantJump = std::abs (steadyTo[(size_t) stepAt] - stepped[(size_t) stepAt - 1]);
        ASSERT_GT (instantJump, 4.0f * allowed) << "an unsmoothed step would be a clear click";

        EXPECT_EQ (stepped[(size_t) stepAt - 1], steadyFrom[(size_t) stepAt - 1]) << "nothing changes before the step";
        EXPECT_LE (largestJump (stepped, stepAt, stepAt + ramp + 1), allowed)
            << "settled " << settledJump << ", step size " << stepSize << ", unsmoothed " << instantJump;
        EXPECT_GT (std::abs (stepped[(size_t) (stepAt + ramp / 2)] - steadyTo[(size_t) (stepAt + ramp / 2)]), 0.0f)
            << "halfway, still ramping";
        for (int i = stepAt + ramp; i < length; ++i)
            ASSERT_EQ (stepped[(size_t) i], steadyTo[(size_t) i])
                << "the ramp is over after 50 ms; sample " << i - stepAt << " after the step";
    }
}
