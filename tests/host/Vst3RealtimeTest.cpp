// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
// The built VST3 module on an audio thread of its own, loaded through the hosting kit as a DAW
// loads it: after a warm-up, seconds of blocks with every knob moved every block and the host's
// tempo changing cost that thread no page fault (minor or major), no voluntary context switch
// (a lock waited on, a sleep, blocking I/O such as a log line) and no heap allocation. The kernel
// counts faults and switches per thread (getrusage (RUSAGE_THREAD)), so the check sees what the
// plug-in, its VST3 wrapper and JUCE's hosting do on that thread, whatever does it.

#include "AllocationCounter.h"
#include "OfflineHost.h"
#include "PluginHost.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <thread>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double warmUpSeconds = 2.0, measuredSeconds = 4.0;

struct Case
{
    int channels;
    int blockSize;
};

std::ostream& operator<< (std::ostream& os, const Case& c)
{
    return os << c.channels << " channel(s), " << c.blockSize << "-sample blocks";
}

struct ThreadUsage
{
    long minorFaults = 0, majorFaults = 0, voluntarySwitches = 0;
    std::size_t allocations = 0;
};

ThreadUsage usageOfThisThread()
{
    rusage usage{};
    getrusage (RUSAGE_THREAD, &usage);
    return {usage.ru_minflt, usage.ru_majflt, usage.ru_nvcsw, 0};
}

// Plays blocks of noise through the instance as a host's audio thread does: before each block,
// every knob moves (a slow sweep over its range, each knob at its own pace) and the play head
// moves on, its tempo sweeping 20 to 300 BPM and back. Everything the loop needs is made before
// it starts.
class AudioThreadRun
{
public:
    AudioThreadRun (juce::AudioPluginInstance& instanceToRun, const Case& c) :
        instance (instanceToRun), blockSize (c.blockSize), audio (c.channels, c.blockSize), noise (c.channels, c.blockSize),
        playHead (120.0, sampleRate)
    {
        instance.setPlayHead (&playHead);
        juce::Random random (7);
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < c.blockSize; ++i)
                noise.setSample (ch, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));
        midi.ensureSize (256);
    }

    ~AudioThreadRun() { instance.setPlayHead (nullptr); }

    void runFor (double seconds)
    {
        const auto blocks = (juce::int64) std::ceil (seconds * sampleRate / blockSize);
        for (juce::int64 b = 0; b < blocks; ++b)
            runOneBlock();
    }

private:
    void runOneBlock()
    {
        const auto t = (double) position / sampleRate;
        auto knob = 0;
        for (auto* parameter : instance.getParameters())
            parameter->setValue ((float) (0.5 + 0.5 * std::sin (t * (0.7 + 0.3 * knob++))));
        playHead.bpm = 160.0 - 140.0 * std::cos (t * 1.3);
        playHead.setTimeInSamples (position);

        // A quiet passage now and then, so that the ducker and the dynamics open and close.
        const auto level = std::fmod (t, 1.5) < 0.3 ? 0.0f : 1.0f;
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            juce::FloatVectorOperations::multiply (audio.getWritePointer (ch), noise.getReadPointer (ch), level, blockSize);

        midi.clear();
        instance.processBlock (audio, midi);
        position += blockSize;
    }

    juce::AudioPluginInstance& instance;
    const int blockSize;
    juce::AudioBuffer<float> audio, noise;
    juce::MidiBuffer midi;
    brineflux::offline::FixedTempoPlayHead playHead;
    juce::int64 position = 0;
};

class Vst3Realtime : public testing::TestWithParam<Case>
{
};
} // namespace

TEST_P (Vst3Realtime, AudioThreadTakesNoFaultNoSwitchAndNoAllocationAfterWarmUp)
{
    const auto c = GetParam();
    juce::String error;
    auto instance = brineflux::host::loadVst3 (juce::File (BRINEFLUX_VST3_BUNDLE), sampleRate, c.blockSize, error);
    ASSERT_NE (instance, nullptr) << error;

    const auto layout = c.channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    ASSERT_TRUE (instance->setBusesLayout ({{layout}, {layout}}));
    instance->prepareToPlay (sampleRate, c.blockSize);
    AudioThreadRun run (*instance, c);

    ThreadUsage used;
    std::thread audioThread (
        [&]
        {
            run.runFor (warmUpSeconds);

            const auto before = usageOfThisThread();
            std::size_t allocations = 0;
            {
                const brineflux::test::ScopedAllocationCounter counter;
                run.runFor (measuredSeconds);
                allocations = counter.count();
            }
            const auto after = usageOfThisThread();
            used = {after.minorFaults - before.minorFaults, after.majorFaults - before.majorFaults,
                    after.voluntarySwitches - before.voluntarySwitches, allocations};
        });
    audioThread.join();
    instance->releaseResources();

    EXPECT_EQ (used.minorFaults, 0);
    EXPECT_EQ (used.majorFaults, 0);
    EXPECT_EQ (used.voluntarySwitches, 0);
    EXPECT_EQ (used.allocations, 0u);
}

INSTANTIATE_TEST_SUITE_P (BlockSizesAndLayouts, Vst3Realtime, testing::Values (Case{1, 32}, Case{2, 32}, Case{1, 512}, Case{2, 512}),
                          [] (const testing::TestParamInfo<Case>& info)
                          { return (info.param.channels == 1 ? "Mono" : "Stereo") + std::to_string (info.param.blockSize); });
