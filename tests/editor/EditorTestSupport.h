// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

#include "PluginEditor.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <stdexcept>

namespace brineflux::test
{
// The four knobs in the order in which the editor creates them.
struct KnobParameter
{
    const char* parameterId;
    const char* caption;
    float defaultValue;
    const char* defaultText;
};

inline constexpr std::array<KnobParameter, 4> editorKnobs{{
    {params::meltId, "MELT", params::melt.defaultValue, "35.0 %"},
    {params::spaceId, "SPACE", params::space.defaultValue, "40.0 %"},
    {params::gritId, "GRIT", params::grit.defaultValue, "25.0 %"},
    {params::driftId, "DRIFT", params::drift.defaultValue, "20.0 %"},
}};

// The editor's children, found by the order in which the editor adds them: the title, the maker's
// name, the four captions, then the four knobs. Throws if the window is not built that way.
struct EditorParts
{
    juce::Label* title = nullptr;
    juce::Label* vendor = nullptr;
    std::array<juce::Label*, 4> captions{};
    std::array<juce::Slider*, 4> knobs{};

    static EditorParts of (juce::Component& editor)
    {
        if (editor.getNumChildComponents() != 10)
            throw std::runtime_error ("the editor should have exactly ten children");

        auto label = [&editor] (int index)
        {
            auto* l = dynamic_cast<juce::Label*> (editor.getChildComponent (index));
            if (l == nullptr)
                throw std::runtime_error ("child " + std::to_string (index) + " should be a label");
            return l;
        };

        EditorParts parts;
        parts.title = label (0);
        parts.vendor = label (1);
        for (int i = 0; i < 4; ++i)
        {
            parts.captions[(size_t) i] = label (2 + i);
            parts.knobs[(size_t) i] = dynamic_cast<juce::Slider*> (editor.getChildComponent (6 + i));
            if (parts.knobs[(size_t) i] == nullptr)
                throw std::runtime_error ("child " + std::to_string (6 + i) + " should be a slider");
        }
        return parts;
    }
};

// The label that a slider's look-and-feel made for its value box.
inline juce::Label& valueBoxOf (juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return *label;
    throw std::runtime_error ("the slider has no value box");
}

// Runs the message queue until `done` holds or the time runs out; says whether it holds.
inline bool pumpMessagesUntil (const std::function<bool()>& done, int timeoutMs = 2000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (!done())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    return true;
}

inline float parameterValue (BrinefluxAudioProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

// A processor with an open editor, as a host holds them while the window is showing.
class EditorFixture : public ::testing::Test
{
protected:
    BrinefluxAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor{processor.createEditor()};
    EditorParts parts = EditorParts::of (*editor);

    juce::Slider& knob (size_t index) { return *parts.knobs[index]; }
};

//==============================================================================
// Pixels.

inline juce::String describe (juce::Colour c) { return "0x" + c.toDisplayString (true).toLowerCase(); }

// True when every channel, alpha included, is within `tolerance` of the expected colour.
inline ::testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance)
{
    const auto near = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= tolerance; };
    if (near (actual.getAlpha(), expected.getAlpha()) && near (actual.getRed(), expected.getRed()) &&
        near (actual.getGreen(), expected.getGreen()) && near (actual.getBlue(), expected.getBlue()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "found " << describe (actual) << ", expected " << describe (expected) << " within "
                                         << tolerance;
}

inline ::testing::AssertionResult pixelNear (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance = 2)
{
    return colourNear (image.getPixelAt (x, y), expected, tolerance) << " at (" << x << ", " << y << ")";
}

// The pixel that contains the point `distance` away from `centre` in the direction `angle` (radians,
// clockwise from straight up).
inline juce::Point<int> pixelAt (juce::Point<float> centre, float distance, float angle)
{
    return {(int) std::floor (centre.x + distance * std::sin (angle)), (int) std::floor (centre.y - distance * std::cos (angle))};
}

inline juce::Image blankImage (int width, int height, juce::Colour backdrop)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics (image).fillAll (backdrop);
    return image;
}
} // namespace brineflux::test
