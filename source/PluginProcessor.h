#pragma once

#include "dsp/EchoLine.h"
#include "dsp/FinalChain.h"
#include "dsp/LookaheadDucker.h"
#include "dsp/ReverbStage.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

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

    juce::AudioProcessorValueTreeState parameters;

    // The control lanes: per-sample smoothed controls (0..1) and the Melt-derived mix levels.
    enum Lane
    {
        space = 0,
        grit,
        drift,
        melt,
        dryMix,
        wetMix,
        numLanes
    };

    // Read-only views of the engine's work buffers after the latest block, for inspection.
    const juce::AudioBuffer<float>& getControlLanes() const noexcept { return controlBuffer; }
    const juce::AudioBuffer<float>& getDryBuffer() const noexcept { return dryBuffer; }
    const juce::AudioBuffer<float>& getEchoBuffer() const noexcept { return echoBuffer; }
    const brineflux::EchoLine& getEchoLine() const noexcept { return echoLine; }
    const brineflux::FinalChain& getFinalChain() const noexcept { return finalChain; }

private:
    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    std::atomic<float>* spaceParameter = nullptr;
    std::atomic<float>* gritParameter = nullptr;
    std::atomic<float>* driftParameter = nullptr;
    std::atomic<float>* meltParameter = nullptr;

    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
    Smoother spaceSmoother, gritSmoother, driftSmoother, meltSmoother;

    brineflux::EchoLine echoLine;
    brineflux::FinalChain finalChain;
    brineflux::LookaheadDucker ducker;
    brineflux::ReverbStage reverbStage;

    juce::AudioBuffer<float> dryBuffer, echoBuffer, reverbBuffer, controlBuffer, duckGainBuffer;

    double currentSampleRate = 44100.0;
    int lookaheadSamples = 0;

    int clearUnfedOutputsAndCountChannels (juce::AudioBuffer<float>&) const noexcept;
    void fillControlLanes (int numSamples) noexcept;
    float hostSamplesPerBeat() const;
    void runLookaheadAndEcho (const juce::AudioBuffer<float>& input, int numChannels, int numSamples, float samplesPerBeat) noexcept;
    void runFinalChain (juce::AudioBuffer<float>& output, int numChannels, int numSamples) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrinefluxAudioProcessor)
};
