// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
// The built bundle loaded through JUCE's VST3 hosting, the path that the render tool takes.

#include "PluginHost.h"

#include <gtest/gtest.h>

namespace
{
// Loads the bundle at BRINEFLUX_VST3_BUNDLE through brineflux::host::loadVst3, prepared for the
// given rate and block size. A failed load is recorded as a non-fatal failure that carries
// loadVst3's error text, and the function then returns null, so every caller still asserts on the
// result before using it.
std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate, int blockSize)
{
    juce::String error;
    auto instance = brineflux::host::loadVst3 (juce::File (BRINEFLUX_VST3_BUNDLE), sampleRate, blockSize, error);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

// Finds a parameter by its display name, read at up to 64 characters. If none matches, it records
// a non-fatal failure and returns null, which the callers assert against.
juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (64) == name)
            return parameter;

    ADD_FAILURE() << "no parameter named " << name;
    return nullptr;
}

// One block of silence, which carries the host's pending parameter changes to the processor.
void runOneBlock (juce::AudioPluginInstance& instance)
{
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    instance.processBlock (buffer, midi);
}
} // namespace

TEST (Vst3Bundle, LoadsThroughJuceHosting)
{
    const auto instance = load (44100.0, 512);
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getName(), "BRINEFLUX");

    juce::StringArray names;
    for (auto* parameter : instance->getParameters())
        names.add (parameter->getName (64));
    // Joining the names checks both which parameters exist and their order: the four knobs, then
    // Bypass last.
    EXPECT_EQ (names.joinIntoString (","), "Space,Grit,Drift,Melt,Bypass");
}

TEST (Vst3Bundle, ReportsLatencyAfterPreparationThroughJuceHosting)
{
    const auto instance = load (44100.0, 512);
    ASSERT_NE (instance, nullptr);

    // Latency follows the rate, 132 samples at 44.1 kHz and 144 at 48 kHz, while the tail stays at
    // 6 seconds. releaseResources between the rates lets the same instance be prepared again.
    for (const auto& [sampleRate, latency] : {std::pair{44100.0, 132}, std::pair{48000.0, 144}})
    {
        SCOPED_TRACE (sampleRate);
        instance->prepareToPlay (sampleRate, 512);
        EXPECT_EQ (instance->getLatencySamples(), latency);
        EXPECT_DOUBLE_EQ (instance->getTailLengthSeconds(), 6.0);
        instance->releaseResources();
    }
}

TEST (Vst3Bundle, StateRoundTripThroughJuceHosting)
{
    const auto instance = load (44100.0, 512);
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (44100.0, 512);

    auto* space = parameterNamed (*instance, "Space");
    auto* melt = parameterNamed (*instance, "Melt");
    ASSERT_NE (space, nullptr);
    ASSERT_NE (melt, nullptr);

    // The values are normalised 0..1. They reach the processor only with the next processed block,
    // so the state is read after runOneBlock.
    space->setValueNotifyingHost (0.7f);
    melt->setValueNotifyingHost (0.123f);
    runOneBlock (*instance);

    juce::MemoryBlock saved;
    instance->getStateInformation (saved);
    ASSERT_GT (saved.getSize(), 0u);

    // Other values are set here so that the restore below has something to undo.
    space->setValueNotifyingHost (0.1f);
    melt->setValueNotifyingHost (0.9f);
    runOneBlock (*instance);

    // The restored values must come back within 1e-6 of what was saved, so 0.123 is kept as it was
    // and not snapped to a nearby value.
    instance->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_NEAR (space->getValue(), 0.7f, 1e-6f);
    EXPECT_NEAR (melt->getValue(), 0.123f, 1e-6f);

    juce::MemoryBlock resaved;
    instance->getStateInformation (resaved);
    // MemoryBlock equality compares the two states byte for byte.
    EXPECT_EQ (resaved, saved) << "saving right after a restore gives back the restored state";

    instance->releaseResources();
}
