// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
// The host's bypass keeps the plug-in's latency: a host that compensates the reported latency
// must hear a bypassed track exactly in time with everything else.

#include "AllocationCounter.h"
#include "ProcessorHarness.h"
#include "ProcessorProbe.h"

#include <gtest/gtest.h>

#include <limits>

using namespace brineflux::test;

namespace
{
juce::AudioBuffer<float> noise (int channels, int length, int seed)
{
    juce::AudioBuffer<float> audio (channels, length);
    juce::Random random (seed);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            audio.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
    return audio;
}

// The input moved later by delay samples, silence before it: what a bypassed plug-in with that
// latency must put out.
juce::AudioBuffer<float> delayed (const juce::AudioBuffer<float>& input, int delay)
{
    juce::AudioBuffer<float> result (input.getNumChannels(), input.getNumSamples());
    result.clear();
    for (int ch = 0; ch < input.getNumChannels(); ++ch)
        result.copyFrom (ch, delay, input, ch, 0, input.getNumSamples() - delay);
    return result;
}

void expectSameSamples (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected)
{
    ASSERT_EQ (actual.getNumChannels(), expected.getNumChannels());
    ASSERT_EQ (actual.getNumSamples(), expected.getNumSamples());
    for (int ch = 0; ch < actual.getNumChannels(); ++ch)
        for (int i = 0; i < actual.getNumSamples(); ++i)
            if (actual.getSample (ch, i) != expected.getSample (ch, i))
                FAIL() << "channel " << ch << ", sample " << i << ": " << actual.getSample (ch, i) << " instead of "
                       << expected.getSample (ch, i);
}

// Each block runs through processBlock, or through processBlockBypassed where isBypassed (index)
// says so, the index counting the blocks from 0.
template <typename IsBypassed>
void processSwitching (BrinefluxAudioProcessor& p, juce::AudioBuffer<float>& audio, int blockSize, IsBypassed isBypassed)
{
    juce::MidiBuffer midi;
    forEachBlock (audio.getNumSamples(), blockSize,
                  [&] (juce::int64 start, int length)
                  {
                      auto block = blockOf (audio, start, length);
                      if (isBypassed ((int) (start / blockSize)))
                          p.processBlockBypassed (block, midi);
                      else
                          p.processBlock (block, midi);
                  });
}
} // namespace

TEST (Bypass, PassesTheInputDelayedByTheReportedLatency)
{
    struct Case
    {
        double rate;
        int channels, blockSize, latency;
    };

    for (const auto& c : {Case{44100.0, 2, 512, 132}, Case{48000.0, 1, 480, 144}, Case{48000.0, 2, 64, 144}, Case{96000.0, 2, 1024, 288},
                          Case{192000.0, 1, 100, 576}})
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.channels << " channel(s), blocks of " << c.blockSize);
        auto processor = makePrepared (c.channels, c.rate, c.blockSize);
        ASSERT_EQ (processor->getLatencySamples(), c.latency);

        // An impulse comes out exactly at the latency...
        juce::AudioBuffer<float> impulse (c.channels, c.latency + 4 * c.blockSize);
        impulse.clear();
        for (int ch = 0; ch < c.channels; ++ch)
            impulse.setSample (ch, 0, 1.0f);
        auto output = impulse;
        processSwitching (*processor, output, c.blockSize, [] (int) { return true; });
        expectSameSamples (output, delayed (impulse, c.latency));
        EXPECT_EQ (output.getSample (0, c.latency), 1.0f);

        // ...and so does any signal, block after block.
        const auto input = noise (c.channels, 3 * c.blockSize + 17, 7);
        output = input;
        auto fresh = makePrepared (c.channels, c.rate, c.blockSize);
        processSwitching (*fresh, output, c.blockSize, [] (int) { return true; });
        expectSameSamples (output, delayed (input, c.latency));
    }
}

TEST (Bypass, SwitchingMidStreamKeepsTheDrySignalInTime)
{
    // With Melt at 0 the wet path is silent and the dry level is exactly 1, so the engine's output is
    // its input delayed by the latency, exactly as the bypass's is. Whatever the switching, the
    // output must then be one unbroken delayed copy of the input: a sample repeated or dropped at
    // a switch shows at once.
    for (const auto channels : {1, 2})
    {
        SCOPED_TRACE (testing::Message() << channels << " channel(s)");
        auto processor = makePrepared (channels, 48000.0, 256);
        setPercent (*processor, params::meltId, 0.0f);
        processor->prepareToPlay (48000.0, 256);

        const auto input = noise (channels, 48000, 3);
        auto output = input;
        processSwitching (*processor, output, 256, [] (int block) { return (block / 7) % 2 == 1 || block == 40; });
        expectSameSamples (output, delayed (input, processor->getLatencySamples()));
    }
}

TEST (Bypass, LeavesTheEngineWhereItWas)
{
    // The echo memory does not move while bypassed.
    const auto rate = 48000.0;
    auto processor = makePrepared (1, rate, 500);
    setPercent (*processor, params::meltId, 0.0f);
    processor->prepareToPlay (rate, 500);
    const auto& echoLine = ProcessorProbe::echoLine (*processor);

    juce::AudioBuffer<float> first (1, 1000);
    first.clear();
    first.setSample (0, 0, 1.0f);
    processInBlocks (*processor, first, 500);
    const auto writePosition = echoLine.getWritePosition();

    auto loud = noise (1, 5000, 11);
    processSwitching (*processor, loud, 500, [] (int) { return true; });
    EXPECT_EQ (echoLine.getWritePosition(), writePosition);
}

TEST (Bypass, AllocatesNothingOncePrepared)
{
    for (const auto channels : {1, 2})
    {
        auto processor = makePrepared (channels, 44100.0, 512);
        auto audio = noise (channels, 512 * 20, 5);

        ScopedAllocationCounter counter;
        processSwitching (*processor, audio, 512, [] (int block) { return block % 3 != 0; });
        EXPECT_EQ (counter.count(), 0u) << channels << " channel(s)";
    }
}

TEST (Bypass, NonFiniteInputCountsAsSilence)
{
    // What enters the lookahead while bypassed reaches the echo memory once the engine runs again,
    // so a NaN or an infinity is silence here as it is in the engine.
    auto processor = makePrepared (2, 44100.0, 256);
    auto input = noise (2, 1024, 9);
    input.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    input.setSample (1, 300, std::numeric_limits<float>::infinity());

    auto output = input;
    processSwitching (*processor, output, 256, [] (int) { return true; });

    auto expected = input;
    expected.setSample (0, 10, 0.0f);
    expected.setSample (1, 300, 0.0f);
    expectSameSamples (output, delayed (expected, 132));
}
