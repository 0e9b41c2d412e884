// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
// An impulse left to die away in silence: every feedback path and one-pole filter of the engine
// decays towards zero and would pass through subnormal numbers, which cost many times the time of
// normal ones on x86, unless processBlock flushes them.
#include "ProcessorHarness.h"
#include "ProcessorProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace brineflux::test;

namespace
{
bool isSubnormal (float x) { return std::fpclassify (x) == FP_SUBNORMAL; }

// Whether arithmetic on this thread gives subnormal results (it does unless flush-to-zero is on).
bool threadKeepsSubnormals()
{
    volatile float smallestNormal = std::numeric_limits<float>::min();
    volatile float half = 0.5f;
    return isSubnormal (smallestNormal * half);
}

// The first subnormal value in the processor's output block or in its inner state, described, or
// an empty string.
std::string firstSubnormal (const BrinefluxAudioProcessor& p, const juce::AudioBuffer<float>& output, bool withEchoMemory)
{
    for (int ch = 0; ch < output.getNumChannels(); ++ch)
        for (int i = 0; i < output.getNumSamples(); ++i)
            if (isSubnormal (output.getSample (ch, i)))
                return "output channel " + std::to_string (ch) + " sample " + std::to_string (i);

    const auto& echo = ProcessorProbe::echoLine (p);
    const auto& chain = ProcessorProbe::finalChain (p);
    for (int ch = 0; ch < 2; ++ch)
    {
        const std::pair<const char*, float> states[] = {
            {"echo damping", echo.getFeedback().state (ch)},
            {"tone low-pass", chain.getToneState (ch)},
            {"DC tracker", chain.getDcBlockState (ch)},
            {"compressor envelope", chain.getDynamics().envelope (ch)},
            {"ducker envelope", ProcessorProbe::ducker (p).getEnvelope()},
        };
        for (const auto& [name, value] : states)
            if (isSubnormal (value))
                return std::string (name) + " state, channel " + std::to_string (ch);
    }

    if (withEchoMemory)
    {
        const auto& memory = echo.getMemory();
        for (int ch = 0; ch < memory.getNumChannels(); ++ch)
            for (int i = 0; i < memory.getNumSamples(); ++i)
                if (isSubnormal (memory.getSample (ch, i)))
                    return "echo memory channel " + std::to_string (ch) + " slot " + std::to_string (i);
    }
    return {};
}
} // namespace

// A minute holds 160 to 240 repeats of the echoes at 120 BPM, at the longest feedback (Space 100 %:
// 0.85 per repeat) and at the defaults; 8 kHz keeps that minute cheap. Nothing subnormal may
// appear in the output or in the state. The state matters: at the defaults, without flushing, the
// output stays normal while the echo memory holds subnormals from the first seconds on, and the
// echo damping turns subnormal after about 30 s. processBlock must also leave the calling thread's
// floating-point mode as it found it.
TEST (Denormals, AnImpulseDiesAwayInAMinuteOfSilenceWithoutSubnormals)
{
    ASSERT_TRUE (threadKeepsSubnormals()) << "the test needs a thread that keeps subnormals to show that processBlock flushes them";

    constexpr double rate = 8000.0;
    constexpr int blockSize = 512;
    const std::pair<const char*, Knobs> cases[] = {
        {"every knob at 100 %", {100.0f, 100.0f, 100.0f, 100.0f}},
        {"defaults", {}},
    };

    for (const auto& [name, knobs] : cases)
    {
        SCOPED_TRACE (name);
        auto processor = makePrepared (2, rate, blockSize);
        setKnobs (*processor, knobs);
        processor->prepareToPlay (rate, blockSize); // the knobs in place from the first sample
        FixedTempoPlayHead playHead (120.0);
        processor->setPlayHead (&playHead);

        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        const auto blocks = (int) (61.0 * rate) / blockSize;
        float peak = 0.0f;
        for (int b = 0; b < blocks; ++b)
        {
            block.clear();
            if (b == 0)
                block.setSample (0, 0, 1.0f), block.setSample (1, 0, -1.0f);

            processor->processBlock (block, midi);
            peak = juce::jmax (peak, block.getMagnitude (0, blockSize));

            const auto found = firstSubnormal (*processor, block, b % 8 == 7 || b == blocks - 1);
            ASSERT_TRUE (found.empty()) << found << ", block " << b << " (" << (double) (b * blockSize) / rate << " s)";
        }
        EXPECT_GT (peak, 0.1f) << "the impulse comes through";
        EXPECT_TRUE (threadKeepsSubnormals()) << "processBlock restores the thread's floating-point mode";
    }
}
