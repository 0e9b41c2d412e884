#pragma once

#include "PluginProcessor.h"

class BrinefluxAudioProcessorEditor final : public juce::AudioProcessorEditor
{
public:
    explicit BrinefluxAudioProcessorEditor (BrinefluxAudioProcessor&);
    ~BrinefluxAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    BrinefluxAudioProcessor& processorRef;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrinefluxAudioProcessorEditor)
};
