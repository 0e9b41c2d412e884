// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

#include "Parameters.h"
#include "PluginProcessor.h"
#include "StateDocument.h"
#include "WellFormedUtf8.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>

// What must hold for any bytes a host hands the processor as a saved state, and for any text it
// types into a parameter. The fuzz targets run these checks on every input they try, and the test
// suite on the seed corpus and on the inputs that fuzzing once found to fail.
//
// Each check returns an empty string when everything holds, or a description of the first
// violation.
namespace brineflux::fuzz
{
inline bool readsAsNan (const juce::String& text) { return std::isnan (text.getFloatValue()); }

// The processor's own test of a state text (source/StateDocument.h).
using brineflux::isSafeStateBlock;

// A parameter value as the processor holds it: 0 to 100 on the 0.1 grid.
inline std::string checkParameterValue (const char* id, float value)
{
    if (!(value >= 0.0f && value <= 100.0f))
        return std::string (id) + " is " + std::to_string (value) + ", outside 0..100";
    if (std::abs (value * 10.0f - std::round (value * 10.0f)) > 1.0e-3f)
        return std::string (id) + " is " + std::to_string (value) + ", off the 0.1 grid";
    return {};
}

inline std::string checkParameters (BrinefluxAudioProcessor& p)
{
    for (auto* id : params::ids)
    {
        const auto value = p.parameters.getRawParameterValue (id)->load();
        if (auto problem = checkParameterValue (id, value); !problem.empty())
            return problem;

        const auto normalised = p.parameters.getParameter (id)->getValue();
        if (!(std::abs (normalised * 100.0f - value) <= 1.0e-3f))
            return std::string (id) + " reports " + std::to_string (normalised) + " to the host for " + std::to_string (value);
    }
    return {};
}

inline bool sameValue (float a, float b) { return a == b || (std::isnan (a) && std::isnan (b)); }

struct KnobValues
{
    float values[std::size (params::ids)];
};

inline KnobValues knobsOf (BrinefluxAudioProcessor& p)
{
    KnobValues knobs{};
    for (std::size_t i = 0; i < std::size (params::ids); ++i)
        knobs.values[i] = p.parameters.getRawParameterValue (params::ids[i])->load();
    return knobs;
}

// Restores the bytes into `restored`, a processor that is already running (a host restoring a
// preset or a session into an open instance does exactly this), then checks the parameters, that
// a block the processor cannot use (not JUCE's binary XML, a text it refuses to parse, another
// root tag) left every knob where it was, that the engine still processes a block, and that the
// state the processor saves next is one it accepts: restored into `reloaded`, whose knobs are first
// moved elsewhere, it brings back exactly the same values. Both processors carry on to the next
// input as they are.
inline std::string checkStateRestore (BrinefluxAudioProcessor& restored, BrinefluxAudioProcessor& reloaded, const void* data,
                                      std::size_t size)
{
    const auto sizeInBytes = (int) juce::jmin (size, (std::size_t) std::numeric_limits<int>::max());

    // JUCE's own XML reader must not see a text the processor refuses to give it (it can read
    // past, loop on or recurse without end through such texts), so the check parses only what
    // the processor would; for the rest it expects the knobs to stay.
    const auto xml =
        isSafeStateBlock (data, (std::size_t) sizeInBytes) ? juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes) : nullptr;

    const auto before = knobsOf (restored);
    restored.setStateInformation (data, sizeInBytes);
    if (auto problem = checkParameters (restored); !problem.empty())
        return "after restoring the input: " + problem;

    if (xml == nullptr || !xml->hasTagName (params::stateType))
    {
        const auto after = knobsOf (restored);
        for (std::size_t i = 0; i < std::size (params::ids); ++i)
            if (!sameValue (after.values[i], before.values[i]))
                return std::string ("an unusable block moved ") + params::ids[i] + " from " + std::to_string (before.values[i]) + " to " +
                       std::to_string (after.values[i]);
    }

    // A few samples through the engine at the restored settings: nothing in the state may upset it.
    // (Few, so that the fuzzer spends its time on states rather than on audio.)
    juce::AudioBuffer<float> audio (2, 4);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        audio.setSample (0, i, (float) (i % 7) * 0.1f), audio.setSample (1, i, -0.3f);
    juce::MidiBuffer midi;
    restored.processBlock (audio, midi);
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (!std::isfinite (audio.getSample (ch, i)))
                return "the engine's output is not finite after the restore";

    juce::MemoryBlock saved;
    restored.getStateInformation (saved);
    const auto savedXml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    if (savedXml == nullptr || !savedXml->hasTagName (params::stateType))
        return std::string ("the saved state is not a binary XML block with a ") + params::stateType + " root";

    const auto expected = knobsOf (restored);
    for (std::size_t i = 0; i < std::size (params::ids); ++i)
    {
        const auto value = expected.values[i];
        auto* parameter = reloaded.parameters.getParameter (params::ids[i]);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value < 50.0f ? value + 50.0f : value - 50.0f));
    }

    reloaded.setStateInformation (saved.getData(), (int) saved.getSize());
    const auto actual = knobsOf (reloaded);
    for (std::size_t i = 0; i < std::size (params::ids); ++i)
        if (!sameValue (actual.values[i], expected.values[i]))
            return std::string ("the saved state does not restore ") + params::ids[i] + ": " + std::to_string (actual.values[i]) +
                   " instead of " + std::to_string (expected.values[i]);
    return {};
}

// The same check on two fresh processors, prepared as a host prepares them.
inline std::string checkStateRestore (const void* data, std::size_t size)
{
    BrinefluxAudioProcessor restored, reloaded;
    restored.prepareToPlay (48000.0, 512);
    return checkStateRestore (restored, reloaded, data, size);
}

// Host text as JUCE hands it over, always well-formed: valid UTF-8 as such, anything else taken
// byte by byte as Latin-1.
inline juce::String textFrom (const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*> (data);
    const auto length = juce::jmin (size, (std::size_t) 1 << 20);
    if (isWellFormedUtf8 (bytes, length))
        return juce::String::fromUTF8 (static_cast<const char*> (data), (int) length);

    juce::String text;
    for (std::size_t i = 0; i < length; ++i)
        text += (juce::juce_wchar) bytes[i];
    return text;
}

// Every parameter turns any text into a normalised value in 0..1 on its 0.001 grid, the text read
// as a number, clamped and snapped; and the text it shows for that value reads back as the value.
inline std::string checkParameterText (BrinefluxAudioProcessor& p, const void* data, std::size_t size)
{
    const auto text = textFrom (data, size);

    for (auto* id : params::ids)
    {
        auto* parameter = p.parameters.getParameter (id);
        const auto normalised = parameter->getValueForText (text);
        if (!(normalised >= 0.0f && normalised <= 1.0f))
            return std::string (id) + " reads the text as " + std::to_string (normalised) + ", outside 0..1";
        if (std::abs (normalised * 1000.0f - std::round (normalised * 1000.0f)) > 1.0e-2f)
            return std::string (id) + " reads the text as " + std::to_string (normalised) + ", off the 0.1 grid";

        // The number in the text, clamped, decides the value to within one grid step.
        const auto number = juce::jlimit (0.0, 100.0, (double) text.getFloatValue());
        if (!std::isnan (number) && std::abs (normalised * 100.0 - number) > 0.05 + 1.0e-4)
            return std::string (id) + " reads " + std::to_string (number) + " as " + std::to_string (normalised * 100.0f);

        const auto shown = parameter->getText (normalised, 0);
        if (parameter->getValueForText (shown) != normalised)
            return std::string (id) + " shows " + shown.toStdString() + " for " + std::to_string (normalised) + " but reads it back as " +
                   std::to_string (parameter->getValueForText (shown));
    }
    return {};
}
} // namespace brineflux::fuzz
