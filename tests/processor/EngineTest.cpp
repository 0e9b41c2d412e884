// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#include "AllocationCounter.h"
#include "ProcessorHarness.h"
#include "ReferenceEngine.h"
#include "ProcessorProbe.h"

#include <gtest/gtest.h>

using namespace brineflux::test;

namespace
{
// A varied test signal: decaying noise bursts, a chord, clicks, silence and a full-scale stretch.
juce::AudioBuffer<float> variedSignal (int channels, int length, double rate, int seed)
{
    // The single Random is shared across channels and sections, so the two channels get different
    // noise while a fixed seed reproduces the signal exactly.
    juce::AudioBuffer<float> audio (channels, length);
    juce::Random random (seed);
    for (int ch = 0; ch < channels; ++ch)
    {
        for (int i = 0; i < length; ++i)
        {
            const auto t = (float) i / (float) rate;
            // The length is split into eighths. Sections 0 to 5 each get their own case and 6 and
            // 7 both fall to the default. For example, with length 8000, samples 0 to 999 are
            // section 0.
            const auto section = (i * 8 / length);
            float x = 0.0f;
            switch (section)
            {
                case 0:
                    // Noise whose envelope restarts every 0.25 s and decays to exp(-2), about
                    // 0.135, by the end of each quarter second.
                    x = (random.nextFloat() * 2.0f - 1.0f) * std::exp (-8.0f * std::fmod (t, 0.25f));
                    break;
                case 1:
                    // Two sines peaking at 0.6 together. The second sine's phase is offset by the
                    // channel index in radians, so stereo channels differ.
                    x = 0.3f * (std::sin (6.2831855f * 220.0f * t) + std::sin (6.2831855f * 277.2f * t + (float) ch));
                    break;
                case 2:
                    // A 0.9 click wherever i is a multiple of 997.
                    x = (i % 997 == 0) ? 0.9f : 0.0f;
                    break;
                case 3:
                    x = 0.0f;
                    break;
                case 4:
                    // Full-scale DC of opposite sign on the two channels.
                    x = ch == 0 ? 1.0f : -1.0f;
                    break;
                case 5:
                    // Very quiet noise within ±0.025.
                    x = 0.05f * (random.nextFloat() - 0.5f);
                    break;
                default:
                    // A 60 Hz tone at 0.7 plus noise within ±0.1, so the peak stays under 0.8.
                    x = 0.7f * std::sin (6.2831855f * 60.0f * t) + 0.2f * (random.nextFloat() - 0.5f);
                    break;
            }
            audio.setSample (ch, i, x);
        }
    }
    return audio;
}

// Settings for one run of the bit-for-bit comparison. When randomBlocks is set, each block length
// is drawn from 0 to maxBlock inclusive, so zero-length blocks occur too. When bpm is empty, no
// play head is attached.
struct NullCase
{
    const char* name;
    int channels;
    double rate;
    int maxBlock; // the block size the processor is prepared for
    bool randomBlocks;
    std::optional<double> bpm;
    double seconds = 2.5;
    int longBlock = 0; // when set, the fourth block is this long (more than prepared for)
    bool wrapsTheEchoMemory = false;
};
} // namespace

TEST (Engine, MatchesAPlainReDerivationBitForBit)
{
    const NullCase cases[] = {
        {"stereo 44.1 kHz, 512-sample blocks, no play head", 2, 44100.0, 512, false, std::nullopt},
        {"mono 48 kHz, random blocks, 93 BPM", 1, 48000.0, 700, true, 93.0},
        {"stereo 96 kHz, random blocks, 400 BPM clamps", 2, 96000.0, 1024, true, 400.0},
        {"stereo 22.05 kHz, 32-sample blocks, 10 BPM clamps", 2, 22050.0, 32, false, 10.0},
        // Longer than the echo memory (3 s + 8 samples), at low rates to keep it cheap: the write
        // position wraps, and the longest echoes (20 BPM) read across the memory's end.
        {"stereo 8 kHz, random blocks, 20 BPM, 3.4 s", 2, 8000.0, 300, true, 20.0, 3.4, 0, true},
        {"mono 11.025 kHz, 64-sample blocks, no play head, 3.3 s", 1, 11025.0, 64, false, std::nullopt, 3.3, 0, true},
        // One block longer than prepared for: the work buffers grow on the audio thread, and the
        // blocks after it are short again.
        {"stereo 44.1 kHz, prepared for 256, one block of 3000", 2, 44100.0, 256, true, 140.0, 2.5, 3000},
        {"mono 48 kHz, prepared for 128, one block of 4096", 1, 48000.0, 128, false, std::nullopt, 2.5, 4096},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // For example, 44100 Hz for 2.5 s gives 110250 samples.
        const auto length = (int) (c.rate * c.seconds);
        auto audio = variedSignal (c.channels, length, c.rate, 3);
        auto expected = audio;

        auto processor = makePrepared (c.channels, c.rate, c.maxBlock);
        // The play head is built in every case but attached only when a tempo is given. The
        // reference receives the same bpm directly.
        FixedTempoPlayHead playHead (c.bpm);
        if (c.bpm.has_value())
            processor->setPlayHead (&playHead);

        ReferenceEngine reference;
        // Knob defaults in the order used by pendingRaw below: Space, Grit, Drift, Melt, in
        // percent.
        const float defaults[4]{40.0f, 25.0f, 20.0f, 35.0f};
        reference.prepare (c.rate, c.maxBlock, c.channels, defaults);

        juce::Random random (11);
        juce::MidiBuffer midi;
        int blockIndex = 0;
        for (int start = 0; start < length; ++blockIndex)
        {
            // The fourth block (index 3) takes the long length if one is set. Otherwise the length
            // is random or maxBlock. The value is then clipped to what remains of the signal.
            const auto planned = c.longBlock > 0 && blockIndex == 3 ? c.longBlock
                                 : c.randomBlocks                   ? random.nextInt (c.maxBlock + 1)
                                                                    : c.maxBlock;
            const auto n = juce::jmin (length - start, planned);

            // Move the knobs now and then, across all of their range.
            if (blockIndex % 7 == 3)
            {
                // Each knob goes anywhere from 0 to 100 % in 0.1 steps.
                const Knobs knobs{(float) random.nextInt (1001) * 0.1f, (float) random.nextInt (1001) * 0.1f,
                                  (float) random.nextInt (1001) * 0.1f, (float) random.nextInt (1001) * 0.1f};
                setKnobs (*processor, knobs);
                // The reference reads back the processor's stored raw values rather than the
                // requested ones, so both engines start from identical floats.
                reference.pendingRaw[0] = processor->parameters.getRawParameterValue ("SPACE")->load();
                reference.pendingRaw[1] = processor->parameters.getRawParameterValue ("GRIT")->load();
                reference.pendingRaw[2] = processor->parameters.getRawParameterValue ("DRIFT")->load();
                reference.pendingRaw[3] = processor->parameters.getRawParameterValue ("MELT")->load();
            }

            // This buffer refers into audio at offset start without copying, so the processor
            // overwrites audio in place. The reference does the same to expected through the
            // pointers below, with a null second pointer for mono.
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), c.channels, start, n);
            processor->processBlock (block, midi);

            float* channels[2]{expected.getWritePointer (0, start), c.channels == 2 ? expected.getWritePointer (1, start) : nullptr};
            reference.process (channels, c.channels, n, c.bpm);
            start += n;
        }

        // The write position moves one slot per sample and wraps at the memory's end.
        const auto& echo = ProcessorProbe::echoLine (*processor);
        // The write position advances one slot per sample and wraps. For example, with a
        // 24008-slot memory, 27200 samples leave it at 3192.
        EXPECT_EQ (echo.getWritePosition(), length % echo.getBufferLength());
        if (c.wrapsTheEchoMemory)
        {
            ASSERT_GT (length, echo.getBufferLength()) << "the case must run past the end of the echo memory";
        }

        // The comparison is exact and stops at the first sample that differs.
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (audio.getSample (ch, i), expected.getSample (ch, i)) << "channel " << ch << " sample " << i;
    }
}

TEST (Engine, ControlLanesStartAtTheKnobsAndRampOverFiftyMilliseconds)
{
    // A 50 ms ramp in samples: 0.05 × 44100 = 2205 and 0.05 × 48000 = 2400.
    const std::pair<double, int> cases[] = {{44100.0, 2205}, {48000.0, 2400}};
    for (const auto& [rate, rampLength] : cases)
    {
        auto processor = makePrepared (2, rate, 512);
        juce::AudioBuffer<float> block (2, 512);
        block.clear();
        juce::MidiBuffer midi;
        processor->processBlock (block, midi);

        const auto& lanes = ProcessorProbe::controlLanes (*processor);
        for (int i = 0; i < 512; ++i)
        {
            // On the first block the lanes already hold the knob values scaled by 0.01, with no
            // glide up from zero. A Melt of 0.35 gives a dry level of exactly 1.
            ASSERT_EQ (lanes.getSample (brineflux::space, i), 40.0f * 0.01f);
            ASSERT_EQ (lanes.getSample (brineflux::melt, i), 35.0f * 0.01f);
            ASSERT_EQ (lanes.getSample (brineflux::dryMix, i), 1.0f);
        }

        // A move to Grit 100 ramps linearly across block boundaries.
        setPercent (*processor, "GRIT", 100.0f);
        // Six blocks of 512, 3072 samples in all, outlast either ramp length.
        std::vector<float> grit;
        for (int b = 0; b < 6; ++b)
        {
            block.clear();
            processor->processBlock (block, midi);
            for (int i = 0; i < 512; ++i)
                grit.push_back (ProcessorProbe::controlLanes (*processor).getSample (brineflux::grit, i));
        }
        // At 44.1 kHz the step is 0.75 / 2205, about 3.4e-4.
        const auto step = (1.0f - 0.25f) / (float) rampLength;
        // The first sample is already one step along, so sample k holds 0.25 + (k + 1) × step.
        // Index 1000 therefore holds 1001 steps.
        EXPECT_NEAR (grit[0], 0.25f + step, 1.0e-6f);
        EXPECT_NEAR (grit[1000], 0.25f + 1001.0f * step, 1.0e-4f);
        EXPECT_LT (grit[(size_t) rampLength - 2], 1.0f);
        // The last ramp sample equals the target exactly, and the lane stays there for the rest of
        // the collected samples.
        EXPECT_EQ (grit[(size_t) rampLength - 1], 1.0f);
        EXPECT_EQ (grit.back(), 1.0f);
    }
}

TEST (Engine, MeltShapesTheDryAndWetLevels)
{
    // Each entry is melt, then expected dry level, then expected wet level.
    const std::tuple<float, float, float> cases[] = {
        {0.0f, 1.0f, 0.0f}, {0.35f, 1.0f, 0.4505f}, {0.6f, 1.0f, 0.7181f}, {0.8f, 0.8539f, 0.8763f}, {1.0f, 0.7079f, 0.9724f},
    };
    for (const auto& [melt, dry, wet] : cases)
    {
        EXPECT_NEAR (brineflux::ControlLanes::dryMixForMelt (melt), dry, 1.0e-4f) << melt;
        EXPECT_NEAR (brineflux::ControlLanes::wetMixForMelt (melt), wet, 1.0e-4f) << melt;
    }
    // Dry stays at unity up to Melt 0.6, and wet is exactly 0 at Melt 0.
    EXPECT_EQ (brineflux::ControlLanes::dryMixForMelt (0.6f), 1.0f);
    EXPECT_EQ (brineflux::ControlLanes::wetMixForMelt (0.0f), 0.0f);
}

TEST (Engine, HostTempoSetsTheEchoTimesWithinTwentyToThreeHundredBpm)
{
    // Samples per beat at 44.1 kHz: 22050 is 120 BPM, the value used without a tempo or with NaN.
    // 132300 is 20 BPM and 8820 is 300 BPM.
    const std::tuple<const char*, std::optional<double>, double, float> cases[] = {
        {"no tempo", std::nullopt, 44100.0, 22050.0f},
        {"120 BPM", 120.0, 48000.0, 24000.0f},
        {"10 BPM clamps to 20", 10.0, 44100.0, 132300.0f},
        {"400 BPM clamps to 300", 400.0, 44100.0, 8820.0f},
        {"not a number counts as none", std::nan (""), 44100.0, 22050.0f},
    };
    for (const auto& [name, bpm, rate, samplesPerBeat] : cases)
    {
        EXPECT_EQ (brineflux::EchoLine::samplesPerBeatAt (bpm, rate), samplesPerBeat) << name;

        auto processor = makePrepared (2, rate, 64);
        FixedTempoPlayHead playHead (bpm);
        processor->setPlayHead (&playHead);
        juce::AudioBuffer<float> block (2, 64);
        block.clear();
        juce::MidiBuffer midi;
        processor->processBlock (block, midi);
        // The smoothed echo times start at their targets on the first block. The left is half a
        // beat and the right is three quarters; for example, 12000 and 18000 samples at 120 BPM
        // and 48 kHz.
        EXPECT_EQ (ProcessorProbe::echoLine (*processor).getSmoothedEchoSamples (0), 0.5f * samplesPerBeat) << name;
        EXPECT_EQ (ProcessorProbe::echoLine (*processor).getSmoothedEchoSamples (1), 0.75f * samplesPerBeat) << name;
    }
}

TEST (Engine, TheDrySignalIsTheInputDelayedByTheReportedLatency)
{
    auto processor = makePrepared (2, 48000.0, 256);
    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    block.setSample (0, 0, 1.0f);
    juce::MidiBuffer midi;
    processor->processBlock (block, midi);
    const auto& dry = ProcessorProbe::dryBuffer (*processor);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (dry.getSample (0, i), i == 144 ? 1.0f : 0.0f) << i;
    EXPECT_EQ (processor->getLatencySamples(), 144);
}

TEST (Engine, PerBlockValuesFollowTheLastSampleOfTheBlock)
{
    auto processor = makePrepared (2, 44100.0, 4096);
    juce::AudioBuffer<float> block (2, 4096);
    block.clear();
    juce::MidiBuffer midi;
    processor->processBlock (block, midi);

    setPercent (*processor, "GRIT", 90.0f);
    processor->processBlock (block, midi);
    const auto lastGrit = ProcessorProbe::controlLanes (*processor).getSample (brineflux::grit, 4095);
    EXPECT_EQ (lastGrit, 0.9f) << "the ramp ends inside this block";
    EXPECT_EQ (ProcessorProbe::finalChain (*processor).getToneCoefficient(), brineflux::FinalChain::toneCoefficientFor (0.9f, 44100.0f));

    // After 100 samples of a 2205-sample ramp from 0.9 down to 0.1, Grit is still far above 0.1.
    // The tone coefficient must follow that mid-ramp value, taken at the block's last sample.
    setPercent (*processor, "GRIT", 10.0f);
    juce::AudioBuffer<float> shortBlock (2, 100);
    shortBlock.clear();
    processor->processBlock (shortBlock, midi);
    const auto midRamp = ProcessorProbe::controlLanes (*processor).getSample (brineflux::grit, 99);
    EXPECT_GT (midRamp, 0.1f);
    EXPECT_EQ (ProcessorProbe::finalChain (*processor).getToneCoefficient(), brineflux::FinalChain::toneCoefficientFor (midRamp, 44100.0f));
}

TEST (Engine, EmptyBlocksAndChannellessBuffersChangeNothing)
{
    auto audio = variedSignal (2, 20000, 44100.0, 5);
    auto withGaps = audio;

    // Both processors get identical settings. The gapped one also receives a zero-length block and
    // a zero-channel buffer before each real block. Exact equality of the outputs shows these
    // calls advance no ramp, position or state.
    auto plain = makePrepared (2, 44100.0, 512);
    auto gapped = makePrepared (2, 44100.0, 512);
    setPercent (*plain, "GRIT", 80.0f);
    setPercent (*gapped, "GRIT", 80.0f);

    juce::MidiBuffer midi;
    for (int start = 0; start < 20000; start += 500)
    {
        const auto n = juce::jmin (500, 20000 - start);
        juce::AudioBuffer<float> a (audio.getArrayOfWritePointers(), 2, start, n);
        plain->processBlock (a, midi);

        juce::AudioBuffer<float> empty (withGaps.getArrayOfWritePointers(), 2, start, 0);
        gapped->processBlock (empty, midi);
        juce::AudioBuffer<float> noChannels (nullptr, 0, n);
        gapped->processBlock (noChannels, midi);
        juce::AudioBuffer<float> b (withGaps.getArrayOfWritePointers(), 2, start, n);
        gapped->processBlock (b, midi);
    }

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 20000; ++i)
            ASSERT_EQ (audio.getSample (ch, i), withGaps.getSample (ch, i)) << ch << " " << i;
}

TEST (Engine, MonoProcessingLeavesChannelOneStateAlone)
{
    // High knobs make every stage of channel 0 active, so zeros on channel 1 are meaningful.
    auto processor = makePrepared (1, 44100.0, 512);
    setKnobs (*processor, {90.0f, 100.0f, 100.0f, 100.0f});
    auto audio = variedSignal (1, 30000, 44100.0, 9);
    processInBlocks (*processor, audio, 512);

    const auto& chain = ProcessorProbe::finalChain (*processor);
    EXPECT_EQ (chain.getToneState (1), 0.0f);
    EXPECT_EQ (chain.getDcBlockState (1), 0.0f);
    EXPECT_EQ (chain.getDynamics().envelope (1), 0.0f);
    EXPECT_EQ (chain.getCrusher().holdCounter (1), 0);
    // Samples per beat is positive for every tempo case above, so -1 shows channel 1's echo time
    // was never computed.
    EXPECT_EQ (ProcessorProbe::echoLine (*processor).getSmoothedEchoSamples (1), -1.0f);
    EXPECT_NE (chain.getToneState (0), 0.0f);
    EXPECT_EQ (ProcessorProbe::echoBuffer (*processor).getNumChannels(), 1);
}

// Without a tempo, the right echo falls at 0.75 × 22050 = 16537 samples, beyond the 8192
// processed. Any right-channel energy must therefore come through the reverb.
TEST (Engine, StereoReverbSpreadsOneSidedInputToBothOutputs)
{
    auto processor = makePrepared (2, 44100.0, 512);
    juce::AudioBuffer<float> audio (2, 8192);
    audio.clear();
    audio.setSample (0, 0, 1.0f);
    processInBlocks (*processor, audio, 512);

    // Well before the right echo (16537 samples) anything on the right came through the reverb.
    EXPECT_GT (audio.getMagnitude (1, 0, 8192), 1.0e-3f);
}

TEST (Engine, ProcessBlockAllocatesNothingOncePrepared)
{
    {
        // This checks that the counter registers a JUCE buffer allocation, so a count of zero
        // below has meaning.
        ScopedAllocationCounter counter;
        juce::AudioBuffer<float> probe (2, 64);
        probe.clear();
        ASSERT_GE (counter.count(), 1u) << "the counter sees the allocations of JUCE's buffers";
    }

    for (const auto channels : {1, 2})
    {
        auto processor = makePrepared (channels, 48000.0, 512);
        FixedTempoPlayHead playHead (128.0);
        processor->setPlayHead (&playHead);
        auto audio = variedSignal (channels, 48000, 48000.0, 1);
        juce::MidiBuffer midi;

        ScopedAllocationCounter counter;
        // Starts step by 512 while lengths vary: 512 on every third block, otherwise 37 + b, which
        // never exceeds the prepared 512.
        for (int start = 0, b = 0; start + 512 <= 48000; start += 512, ++b)
        {
            if (b % 5 == 0)
                processor->parameters.getRawParameterValue ("GRIT")->store ((float) (b % 100));
            const auto n = b % 3 == 0 ? 512 : 37 + b;
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), channels, start, n);
            processor->processBlock (block, midi);
        }
        EXPECT_EQ (counter.count(), 0u) << channels << " channel(s)";
    }
}

// A block longer than prepared for makes the work buffers grow, on the audio thread, once: every
// block after it, up to that length, reuses them and allocates nothing.
TEST (Engine, AfterOneLongerBlockBlocksUpToItsLengthAllocateNothing)
{
    constexpr int prepared = 256, longer = 2048;
    for (const auto channels : {1, 2})
    {
        auto processor = makePrepared (channels, 48000.0, prepared);
        FixedTempoPlayHead playHead (128.0);
        processor->setPlayHead (&playHead);
        auto audio = variedSignal (channels, 48000, 48000.0, 4);
        juce::MidiBuffer midi;

        // This first long block grows the work buffers before the counter starts.
        juce::AudioBuffer<float> first (audio.getArrayOfWritePointers(), channels, 0, longer);
        processor->processBlock (first, midi);

        ScopedAllocationCounter counter;
        // Every length in the cycle is at most the longer length, and together they add up to 7694
        // samples per cycle.
        const int lengths[] = {longer, 1, prepared, prepared + 1, longer - 1, 37, longer, 1000};
        int start = longer, b = 0;
        while (start + longer <= audio.getNumSamples())
        {
            if (b % 3 == 0)
                processor->parameters.getRawParameterValue ("SPACE")->store ((float) (b * 7 % 100));
            const auto n = lengths[b++ % (int) std::size (lengths)];
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), channels, start, n);
            processor->processBlock (block, midi);
            start += n;
        }
        EXPECT_EQ (counter.count(), 0u) << channels << " channel(s)";
        // At 7694 samples per cycle, the roughly 46000 remaining samples give about 47 blocks.
        // This check confirms the loop ran many times.
        EXPECT_GT (b, 20);
    }
}
