#include "PluginProcessor.h"
#include "PluginEditor.h"
#include "Parameters.h"
#include "StateDocument.h"
#include "dsp/ControlCurves.h"

#include <algorithm>
#include <cmath>

BrinefluxAudioProcessor::BrinefluxAudioProcessor() :
    juce::AudioProcessor (BusesProperties()
                              .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                              .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
    parameters (*this, nullptr, brineflux::params::stateType, createParameterLayout())
{
    spaceParameter = parameters.getRawParameterValue (brineflux::params::spaceId);
    gritParameter = parameters.getRawParameterValue (brineflux::params::gritId);
    driftParameter = parameters.getRawParameterValue (brineflux::params::driftId);
    meltParameter = parameters.getRawParameterValue (brineflux::params::meltId);
}

BrinefluxAudioProcessor::~BrinefluxAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout BrinefluxAudioProcessor::createParameterLayout()
{
    // Everything the four parameters share lives here, so they differ only in ID, name and default.
    auto makePercent = [] (const char* id, const char* name, float defaultValue)
    {
        // Text reads as a number as JUCE reads it (and is then clamped to the range), except that
        // text spelling "nan" reads as 0 like any other text that is not a number: a NaN
        // parameter would otherwise reach the engine.
        const auto attributes = juce::AudioParameterFloatAttributes().withValueFromStringFunction (
            [] (const juce::String& text)
            {
                const auto value = text.getFloatValue();
                return std::isnan (value) ? 0.0f : value;
            });

        return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID{id, brineflux::params::versionHint}, name,
                                                            juce::NormalisableRange<float> (0.0f, 100.0f, 0.1f, 1.0f, false), defaultValue,
                                                            attributes);
    };

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& parameter : brineflux::params::all)
        layout.add (makePercent (parameter.id, parameter.name, parameter.defaultValue));
    return layout;
}

const juce::String BrinefluxAudioProcessor::getName() const { return "BRINEFLUX"; }

void BrinefluxAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    currentSampleRate = sampleRate;
    const auto preparedChannels = juce::jmax (1, getTotalNumInputChannels(), getTotalNumOutputChannels());
    const juce::dsp::ProcessSpec spec{sampleRate, (juce::uint32) juce::jmax (0, samplesPerBlock), (juce::uint32) preparedChannels};

    echoLine.prepare (sampleRate);
    finalChain.prepare (spec);
    reverbStage.prepare (spec);
    lookaheadSamples = ducker.prepare (spec);
    setLatencySamples (lookaheadSamples);

    for (auto [smoother, raw] : {std::pair (&spaceSmoother, spaceParameter), std::pair (&gritSmoother, gritParameter),
                                 std::pair (&driftSmoother, driftParameter), std::pair (&meltSmoother, meltParameter)})
    {
        smoother->reset (sampleRate, 0.05);
        smoother->setCurrentAndTargetValue (raw->load() * 0.01f);
    }

    dryBuffer.setSize (preparedChannels, samplesPerBlock);
    echoBuffer.setSize (preparedChannels, samplesPerBlock);
    reverbBuffer.setSize (preparedChannels, samplesPerBlock);
    controlBuffer.setSize (numLanes, samplesPerBlock);
    duckGainBuffer.setSize (1, samplesPerBlock);
}

void BrinefluxAudioProcessor::releaseResources() {}

void BrinefluxAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    const auto n = buffer.getNumSamples();
    const auto numChannels = clearUnfedOutputsAndCountChannels (buffer);
    if (n <= 0 || numChannels <= 0)
        return;

    // Grows only when a block is longer (or wider) than any before it.
    dryBuffer.setSize (numChannels, n, false, false, true);
    echoBuffer.setSize (numChannels, n, false, false, true);
    reverbBuffer.setSize (numChannels, n, false, false, true);
    controlBuffer.setSize (numLanes, n, false, false, true);
    duckGainBuffer.setSize (1, n, false, false, true);

    spaceSmoother.setTargetValue (spaceParameter->load() * 0.01f);
    gritSmoother.setTargetValue (gritParameter->load() * 0.01f);
    driftSmoother.setTargetValue (driftParameter->load() * 0.01f);
    meltSmoother.setTargetValue (meltParameter->load() * 0.01f);
    fillControlLanes (n);

    // Values that change once per block follow the controls at the block's last sample.
    finalChain.setGrit (controlBuffer.getSample (grit, n - 1));
    reverbStage.setSpace (controlBuffer.getSample (space, n - 1));

    runLookaheadAndEcho (buffer, numChannels, n, hostSamplesPerBeat());
    reverbStage.process (reverbBuffer, echoBuffer, dryBuffer, numChannels, n);
    runFinalChain (buffer, numChannels, n);
}

// The host's bypass: the input, delayed by the reported latency, and nothing of the engine runs.
// Without the delay, a host that compensates the latency would play a bypassed track early.
void BrinefluxAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    const auto n = buffer.getNumSamples();
    const auto numChannels = clearUnfedOutputsAndCountChannels (buffer);
    if (n <= 0 || numChannels <= 0)
        return;

    ducker.processBypassed (buffer.getArrayOfWritePointers(), numChannels, n);
}

// Clears the output channels that no input feeds, which start every block silent, and returns how
// many channels the block processes: at most two.
int BrinefluxAudioProcessor::clearUnfedOutputsAndCountChannels (juce::AudioBuffer<float>& buffer) const noexcept
{
    const auto totalIn = getTotalNumInputChannels();
    const auto totalOut = getTotalNumOutputChannels();
    for (auto channel = totalIn; channel < juce::jmin (totalOut, buffer.getNumChannels()); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());

    return juce::jmax (0, juce::jmin (2, buffer.getNumChannels(), juce::jmax (1, totalOut)));
}

void BrinefluxAudioProcessor::fillControlLanes (int numSamples) noexcept
{
    // A smoother at rest returns its target at every step, so a resting lane is one fill.
    auto fillLane = [this, numSamples] (Smoother& smoother, int lane)
    {
        auto* values = controlBuffer.getWritePointer (lane);
        if (!smoother.isSmoothing())
            return juce::FloatVectorOperations::fill (values, smoother.getTargetValue(), numSamples);

        for (int i = 0; i < numSamples; ++i)
            values[i] = smoother.getNextValue();
    };

    const auto meltRamps = meltSmoother.isSmoothing();
    fillLane (spaceSmoother, space);
    fillLane (gritSmoother, grit);
    fillLane (driftSmoother, drift);
    fillLane (meltSmoother, melt);

    const auto* meltLane = controlBuffer.getReadPointer (melt);
    auto* dry = controlBuffer.getWritePointer (dryMix);
    auto* wet = controlBuffer.getWritePointer (wetMix);
    if (!meltRamps)
    {
        juce::FloatVectorOperations::fill (dry, brineflux::dryMixForMelt (meltLane[0]), numSamples);
        juce::FloatVectorOperations::fill (wet, brineflux::wetMixForMelt (meltLane[0]), numSamples);
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        dry[i] = brineflux::dryMixForMelt (meltLane[i]);
        wet[i] = brineflux::wetMixForMelt (meltLane[i]);
    }
}

float BrinefluxAudioProcessor::hostSamplesPerBeat() const
{
    std::optional<double> bpm;
    if (auto* hostPlayHead = getPlayHead())
        if (const auto position = hostPlayHead->getPosition())
            if (const auto hostBpm = position->getBpm())
                bpm = *hostBpm;

    return brineflux::samplesPerBeatAt (bpm, currentSampleRate);
}

void BrinefluxAudioProcessor::runLookaheadAndEcho (const juce::AudioBuffer<float>& input, int numChannels, int numSamples,
                                                   float samplesPerBeat) noexcept
{
    // An eighth note on the left, a dotted eighth on the right.
    const float echoTargets[2]{0.5f * samplesPerBeat, 0.75f * samplesPerBeat};

    const auto* const* in = input.getArrayOfReadPointers();
    auto* const* dry = dryBuffer.getArrayOfWritePointers();
    auto* const* echo = echoBuffer.getArrayOfWritePointers();
    const auto* spaceLane = controlBuffer.getReadPointer (space);
    const auto* driftLane = controlBuffer.getReadPointer (drift);

    ducker.process (in, dry, duckGainBuffer.getWritePointer (0), controlBuffer.getReadPointer (melt), numChannels, numSamples);

    echoLine.process (dry, echo, echoTargets, spaceLane, driftLane, numChannels, numSamples);
}

void BrinefluxAudioProcessor::runFinalChain (juce::AudioBuffer<float>& output, int numChannels, int numSamples) noexcept
{
    const brineflux::FinalChain::Inputs inputs{echoBuffer.getArrayOfReadPointers(),   reverbBuffer.getArrayOfReadPointers(),
                                               dryBuffer.getArrayOfReadPointers(),    controlBuffer.getReadPointer (space),
                                               controlBuffer.getReadPointer (grit),   controlBuffer.getReadPointer (dryMix),
                                               controlBuffer.getReadPointer (wetMix), duckGainBuffer.getReadPointer (0)};
    finalChain.process (inputs, output.getArrayOfWritePointers(), numChannels, numSamples);
}

double BrinefluxAudioProcessor::getTailLengthSeconds() const { return 6.0; }
bool BrinefluxAudioProcessor::acceptsMidi() const { return false; }
bool BrinefluxAudioProcessor::producesMidi() const { return false; }
bool BrinefluxAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* BrinefluxAudioProcessor::createEditor() { return new BrinefluxAudioProcessorEditor (*this); }
bool BrinefluxAudioProcessor::hasEditor() const { return true; }

int BrinefluxAudioProcessor::getNumPrograms() { return 1; }
int BrinefluxAudioProcessor::getCurrentProgram() { return 0; }
void BrinefluxAudioProcessor::setCurrentProgram (int) {}
const juce::String BrinefluxAudioProcessor::getProgramName (int) { return {}; }
void BrinefluxAudioProcessor::changeProgramName (int, const juce::String&) {}

void BrinefluxAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState();
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void BrinefluxAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A block that is not ours (wrong magic, damaged text or XML, a document JUCE's XML reader
    // cannot take safely, another plug-in's root tag) is ignored and the current parameters stay
    // as they are.
    if (sizeInBytes < 0 || !brineflux::isSafeStateBlock (data, (std::size_t) sizeInBytes))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || !xml->hasTagName (parameters.state.getType()))
        return;

    auto state = juce::ValueTree::fromXml (*xml);

    // A saved value that reads as NaN reads as 0, like any other text that is not a number.
    for (auto child : state)
        if (const auto& value = child.getProperty ("value"); !value.isVoid() && std::isnan ((double) value))
            child.setProperty ("value", 0.0, nullptr);

    parameters.replaceState (state);
}

bool BrinefluxAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new BrinefluxAudioProcessor(); }
