// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

#include "dsp/ControlLanes.h"
#include "dsp/EchoLine.h"
#include "dsp/EngineBlock.h"
#include "dsp/FinalChain.h"
#include "dsp/LookaheadDucker.h"
#include "dsp/OutputMix.h"
#include "dsp/ReverbSend.h"
#include "dsp/ReverbStage.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <optional>

namespace brineflux::test
{
struct ProcessorProbe; // the tests' view of the engine's inner state
}

// Owns the parameter state and the seven stages; prepareToPlay sizes them and the work buffers,
// and each processBlock reads the knobs once, then runs the stages in their declared order over
// one EngineBlock.
class BrinefluxAudioProcessor final : public juce::AudioProcessor
{
public:
    BrinefluxAudioProcessor();
    ~BrinefluxAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Four percent parameters (0 to 100 on a 0.1 grid); setStateInformation replaces this state
    // only after the block passes the safety checks and any NaN value reads as 0.
    juce::AudioProcessorValueTreeState parameters;

private:
    friend struct brineflux::test::ProcessorProbe;

    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    // Set in the constructor from getRawParameterValue and read once per block by knobTargets,
    // which scales each by 0.01, so 50 becomes a target of 0.5.
    std::atomic<float>* spaceParameter = nullptr;
    std::atomic<float>* gritParameter = nullptr;
    std::atomic<float>* driftParameter = nullptr;
    std::atomic<float>* meltParameter = nullptr;

    // The stages of the signal path, in the order processBlock runs them.
    brineflux::ControlLanes controls;
    brineflux::LookaheadDucker ducker;
    brineflux::EchoLine echoLine;
    brineflux::ReverbSend reverbSend;
    brineflux::ReverbStage reverb;
    brineflux::FinalChain finalChain;
    brineflux::OutputMix outputMix;

    // Sized in prepareToPlay and grown in engineBlockFor; controlBuffer holds one channel per
    // control lane, duckGainBuffer a single channel.
    juce::AudioBuffer<float> dryBuffer, echoBuffer, reverbBuffer, controlBuffer, duckGainBuffer;

    double currentSampleRate = 44100.0;
    // The ducker's latency, reported to the host in prepareToPlay; the bypass path delays the
    // input by it too.
    int lookaheadSamples = 0;

    // Returns at most two: a six-channel buffer on a stereo output gives 2, on a mono output 1.
    int clearUnfedOutputsAndCountChannels (juce::AudioBuffer<float>&) const noexcept;
    brineflux::EngineBlock engineBlockFor (juce::AudioBuffer<float>&, int numChannels);
    brineflux::ControlLanes::Targets knobTargets() const noexcept;
    std::optional<double> hostBpm() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrinefluxAudioProcessor)
};
