// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#include "PluginProcessor.h"
#include "PluginEditor.h"
#include "Parameters.h"
#include "StateDocument.h"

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

    // Every stage prepares for the rate and resets; the controls start at the knobs' values.
    controls.prepare (spec);
    controls.setTargets (knobTargets());
    controls.reset();
    ducker.prepare (spec);
    echoLine.prepare (spec);
    reverbSend.prepare (spec);
    reverb.prepare (spec);
    finalChain.prepare (spec);
    outputMix.prepare (spec);

    lookaheadSamples = ducker.getLatencySamples();
    setLatencySamples (lookaheadSamples);

    dryBuffer.setSize (preparedChannels, samplesPerBlock);
    echoBuffer.setSize (preparedChannels, samplesPerBlock);
    reverbBuffer.setSize (preparedChannels, samplesPerBlock);
    controlBuffer.setSize (brineflux::numLanes, samplesPerBlock);
    duckGainBuffer.setSize (1, samplesPerBlock);
}

void BrinefluxAudioProcessor::releaseResources() {}

// One block, stage by stage along the signal path.
void BrinefluxAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    const auto numChannels = clearUnfedOutputsAndCountChannels (buffer);
    if (buffer.getNumSamples() <= 0 || numChannels <= 0)
        return;

    const auto block = engineBlockFor (buffer, numChannels);

    controls.setTargets (knobTargets());
    controls.process (block); // the knobs -> the control lanes

    // The values that change once per block: from the lanes' last sample, and the host's tempo.
    finalChain.setGrit (block.lastOf (brineflux::grit));
    reverb.setSpace (block.lastOf (brineflux::space));
    echoLine.setTempo (hostBpm());

    ducker.process (block);     // input -> dry (delayed) and the ducking gain
    echoLine.process (block);   // dry -> echo
    reverbSend.process (block); // echo and dry -> the reverb send
    reverb.process (block);     // the send -> the reverb
    finalChain.process (block); // echo and reverb -> the wet signal
    outputMix.process (block);  // dry and the ducked wet signal -> output
}

// The host's bypass: the input, delayed by the reported latency, and nothing of the engine runs.
// Without the delay, a host that compensates the latency would play a bypassed track early.
void BrinefluxAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    const auto numChannels = clearUnfedOutputsAndCountChannels (buffer);
    if (buffer.getNumSamples() <= 0 || numChannels <= 0)
        return;

    // The lookahead alone: the work buffers play no part.
    brineflux::EngineBlock block{};
    block.host = buffer.getArrayOfWritePointers();
    block.numChannels = numChannels;
    block.numSamples = buffer.getNumSamples();
    ducker.processBypassed (block);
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

// The stages' view of this block. The work buffers grow only when a block is longer (or wider)
// than any before it: the one case in which the audio thread allocates.
brineflux::EngineBlock BrinefluxAudioProcessor::engineBlockFor (juce::AudioBuffer<float>& buffer, int numChannels)
{
    const auto n = buffer.getNumSamples();
    dryBuffer.setSize (numChannels, n, false, false, true);
    echoBuffer.setSize (numChannels, n, false, false, true);
    reverbBuffer.setSize (numChannels, n, false, false, true);
    controlBuffer.setSize (brineflux::numLanes, n, false, false, true);
    duckGainBuffer.setSize (1, n, false, false, true);

    return {buffer.getArrayOfWritePointers(),
            dryBuffer.getArrayOfWritePointers(),
            echoBuffer.getArrayOfWritePointers(),
            reverbBuffer.getArrayOfWritePointers(),
            duckGainBuffer.getWritePointer (0),
            controlBuffer.getArrayOfWritePointers(),
            numChannels,
            n};
}

// The knobs' raw values (percentages), read once each, as the controls' targets (0..1).
brineflux::ControlLanes::Targets BrinefluxAudioProcessor::knobTargets() const noexcept
{
    return {spaceParameter->load() * 0.01f, gritParameter->load() * 0.01f, driftParameter->load() * 0.01f, meltParameter->load() * 0.01f};
}

std::optional<double> BrinefluxAudioProcessor::hostBpm() const
{
    if (auto* hostPlayHead = getPlayHead())
        if (const auto position = hostPlayHead->getPosition())
            if (const auto bpm = position->getBpm())
                return *bpm;

    return std::nullopt;
}

double BrinefluxAudioProcessor::getTailLengthSeconds() const { return 6.0; }
bool BrinefluxAudioProcessor::acceptsMidi() const { return false; }
bool BrinefluxAudioProcessor::producesMidi() const { return false; }
bool BrinefluxAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* BrinefluxAudioProcessor::createEditor() { return new BrinefluxAudioProcessorEditor (*this); }
bool BrinefluxAudioProcessor::hasEditor() const { return true; }

// One unnamed program, which VST3 hosts expect to find. JUCE's LV2 client turns every program
// into an LV2 preset, which a host would list as a blank line among the factory presets; the LV2
// build has none.
int BrinefluxAudioProcessor::getNumPrograms() { return wrapperType == wrapperType_LV2 ? 0 : 1; }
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
