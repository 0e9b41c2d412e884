#include "PluginProcessor.h"
#include "PluginEditor.h"
#include "Parameters.h"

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
        return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID{id, brineflux::params::versionHint}, name,
                                                            juce::NormalisableRange<float> (0.0f, 100.0f, 0.1f, 1.0f, false), defaultValue,
                                                            juce::AudioParameterFloatAttributes());
    };

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (makePercent (brineflux::params::spaceId, "Space", brineflux::params::spaceDefault));
    layout.add (makePercent (brineflux::params::gritId, "Grit", brineflux::params::gritDefault));
    layout.add (makePercent (brineflux::params::driftId, "Drift", brineflux::params::driftDefault));
    layout.add (makePercent (brineflux::params::meltId, "Melt", brineflux::params::meltDefault));
    return layout;
}

const juce::String BrinefluxAudioProcessor::getName() const { return "BRINEFLUX"; }

void BrinefluxAudioProcessor::prepareToPlay (double sampleRate, int)
{
    currentSampleRate = sampleRate;
    const auto fs = (float) sampleRate;
    lookaheadSamples = (int) std::lround (0.003f * fs);
    setLatencySamples (lookaheadSamples);
}

void BrinefluxAudioProcessor::releaseResources() {}

void BrinefluxAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    const auto totalIn = getTotalNumInputChannels();
    const auto totalOut = getTotalNumOutputChannels();
    const auto n = buffer.getNumSamples();

    for (auto channel = totalIn; channel < totalOut; ++channel)
        buffer.clear (channel, 0, n);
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
    // A block that is not ours (wrong magic, damaged XML, another plug-in's root tag) is ignored
    // and the current parameters stay as they are.
    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || !xml->hasTagName (parameters.state.getType()))
        return;

    parameters.replaceState (juce::ValueTree::fromXml (*xml));
}

bool BrinefluxAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new BrinefluxAudioProcessor(); }
