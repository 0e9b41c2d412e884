#pragma once

#include "Parameters.h"
#include "PluginProcessor.h"
#include "StateDocument.h"
#include "WellFormedUtf8.h"

#include <cmath>
#include <cstdint>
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

// Restores the bytes into a fresh processor, then checks the parameters, and that the state the
// processor saves next is one it accepts: restored into another instance whose knobs sit
// elsewhere, it brings back exactly the same values. A block the processor cannot use (not JUCE's
// binary XML, a text it refuses to parse, another root tag) must leave the defaults alone.
inline std::string checkStateRestore (const void* data, std::size_t size)
{
    const auto sizeInBytes = (int) juce::jmin (size, (std::size_t) std::numeric_limits<int>::max());

    // JUCE's own XML reader must not see a text the processor refuses to give it (it can read
    // past, loop on or recurse without end through such texts), so the check parses only what
    // the processor would; for the rest it expects the defaults to stay.
    const auto xml =
        isSafeStateBlock (data, (std::size_t) sizeInBytes) ? juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes) : nullptr;

    BrinefluxAudioProcessor restored;
    juce::MemoryBlock defaultState;
    restored.getStateInformation (defaultState);

    restored.setStateInformation (data, sizeInBytes);
    if (auto problem = checkParameters (restored); !problem.empty())
        return "after restoring the input: " + problem;

    juce::MemoryBlock saved;
    restored.getStateInformation (saved);

    if (xml == nullptr || !xml->hasTagName (params::stateType))
        if (saved != defaultState)
            return "an unusable block changed the state";

    const auto savedXml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    if (savedXml == nullptr || !savedXml->hasTagName (params::stateType))
        return std::string ("the saved state is not a binary XML block with a ") + params::stateType + " root";

    BrinefluxAudioProcessor reloaded;
    for (auto* id : params::ids)
    {
        const auto value = restored.parameters.getRawParameterValue (id)->load();
        auto* parameter = reloaded.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value < 50.0f ? value + 50.0f : value - 50.0f));
    }

    reloaded.setStateInformation (saved.getData(), (int) saved.getSize());
    for (auto* id : params::ids)
    {
        const auto expected = restored.parameters.getRawParameterValue (id)->load();
        const auto actual = reloaded.parameters.getRawParameterValue (id)->load();
        if (!sameValue (actual, expected))
            return std::string ("the saved state does not restore ") + id + ": " + std::to_string (actual) + " instead of " +
                   std::to_string (expected);
    }
    return {};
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
