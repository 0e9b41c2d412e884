#include "PluginEditor.h"

BrinefluxAudioProcessorEditor::BrinefluxAudioProcessorEditor (BrinefluxAudioProcessor& p) : juce::AudioProcessorEditor (p), processorRef (p)
{
    setSize (480, 404);
}

BrinefluxAudioProcessorEditor::~BrinefluxAudioProcessorEditor() = default;

void BrinefluxAudioProcessorEditor::paint (juce::Graphics& g) { g.fillAll (juce::Colour (0xff1a222e)); }

void BrinefluxAudioProcessorEditor::resized() {}
