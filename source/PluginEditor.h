// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

#include "PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The window's style: one plain monospaced font for every label, flat knobs with an arc track, and
// outlined tick boxes. It holds no state; every font is made afresh on each call.
class KorvatoneLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    KorvatoneLookAndFeel();
    ~KorvatoneLookAndFeel() override;

    void drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h, bool ticked, bool isEnabled,
                      bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Font getLabelFont (juce::Label&) override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider& slider) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvatoneLookAndFeel)
};

// The plug-in's fixed-size window: a header band with the product and maker names, the large Melt
// knob, and a row of Space, Grit and Drift. The knobs reach the processor only through their slider
// attachments to its parameter state.
class BrinefluxAudioProcessorEditor final : public juce::AudioProcessorEditor
{
public:
    explicit BrinefluxAudioProcessorEditor (BrinefluxAudioProcessor&);
    ~BrinefluxAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void configureSlider (juce::Slider& slider);

    BrinefluxAudioProcessor& processorRef;

    // Declared before every child so that it exists before them and outlives them.
    KorvatoneLookAndFeel editorLookAndFeel;

    juce::Label titleLabel;
    juce::Label vendorLabel;
    juce::Label meltLabel;
    juce::Label spaceLabel;
    juce::Label gritLabel;
    juce::Label driftLabel;

    juce::Slider meltSlider;
    juce::Slider spaceSlider;
    juce::Slider gritSlider;
    juce::Slider driftSlider;

    // Destroyed first, so each knob is detached from its parameter before the knob goes.
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> meltAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> spaceAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> gritAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> driftAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrinefluxAudioProcessorEditor)
};
