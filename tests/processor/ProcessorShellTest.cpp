// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#include "PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
using Set = juce::AudioChannelSet;

// Setting hasOutputBus to false builds a layout with no output bus at all, which is a different
// case from a present but disabled one.
struct LayoutCase
{
    const char* name;
    Set input;
    Set output;
    bool hasOutputBus;
    bool accepted;
};

// Always adds exactly one input bus. The output bus is added only when the case asks for it.
juce::AudioProcessor::BusesLayout makeLayout (const LayoutCase& c)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (c.input);
    if (c.hasOutputBus)
        layout.outputBuses.add (c.output);
    return layout;
}
} // namespace

// Only matching mono or matching stereo pairs pass. Mismatched widths, disabled or absent buses
// and 5.1 surround are all refused.
TEST (ProcessorShell, AcceptsOnlyMonoToMonoAndStereoToStereo)
{
    const LayoutCase cases[] = {
        {"stereo/stereo", Set::stereo(), Set::stereo(), true, true},
        {"mono/mono", Set::mono(), Set::mono(), true, true},
        {"mono/stereo", Set::mono(), Set::stereo(), true, false},
        {"stereo/mono", Set::stereo(), Set::mono(), true, false},
        {"disabled/stereo", Set::disabled(), Set::stereo(), true, false},
        {"stereo/disabled", Set::stereo(), Set::disabled(), true, false},
        {"stereo/absent", Set::stereo(), Set::disabled(), false, false},
        {"5.1/5.1", Set::create5point1(), Set::create5point1(), true, false},
    };

    BrinefluxAudioProcessor processor;
    for (const auto& c : cases)
        EXPECT_EQ (processor.checkBusesLayoutSupported (makeLayout (c)), c.accepted) << c.name;
}

TEST (ProcessorShell, DeclaresStereoBusesAndAnEffectIdentity)
{
    BrinefluxAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "BRINEFLUX");
    EXPECT_EQ (processor.getBusCount (true), 1);
    EXPECT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 2);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
}

// The tail must be 6 seconds both before and after prepareToPlay, so it cannot depend on the
// sample rate.
TEST (ProcessorShell, ReportsASixSecondTailBeforeAndAfterPreparation)
{
    BrinefluxAudioProcessor processor;
    EXPECT_EQ (processor.getTailLengthSeconds(), 6.0);
    processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (processor.getTailLengthSeconds(), 6.0);
}

// An out-of-range program index and a rename must both be ignored. The name is empty for every
// index, including negative and unused ones.
TEST (ProcessorShell, HasExactlyOneUnnamedProgram)
{
    BrinefluxAudioProcessor processor;
    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "renamed");
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    for (const auto index : {-1, 0, 1, 7})
        EXPECT_EQ (processor.getProgramName (index), juce::String()) << index;
}

// Latency is 3 ms of lookahead rounded to whole samples: 44100 × 0.003 = 132.3 gives 132, and
// 88200 × 0.003 = 264.6 gives 265. One processor is re-prepared at each rate, so the reported
// latency must follow the latest preparation.
TEST (ProcessorShell, ReportsTheLookaheadAsLatency)
{
    const std::pair<double, int> cases[] = {{44100.0, 132}, {48000.0, 144}, {88200.0, 265}, {96000.0, 288}, {192000.0, 576}};

    BrinefluxAudioProcessor processor;
    for (const auto& [rate, latency] : cases)
    {
        processor.prepareToPlay (rate, 256);
        EXPECT_EQ (processor.getLatencySamples(), latency) << rate;
    }
}

TEST (ProcessorShell, CreatesItsOwnEditorAtTheFixedSize)
{
    BrinefluxAudioProcessor processor;
    // The unique_ptr is declared after the processor, so the editor is destroyed before the
    // processor it refers to.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 480);
    EXPECT_EQ (editor->getHeight(), 404);
    EXPECT_FALSE (editor->isResizable());
}
