// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
// The factory presets as the build writes them (.vstpreset files), loaded into the built module
// the way a VST3 host loads a preset file: the file's class ID names the component, its "Comp"
// chunk goes to the component's setState and the controller's setComponentState, its "Cont" chunk
// (if not empty) to the controller's setState. Each must set exactly its four values, and nothing else.

#include "Presets.h"
#include "Vst3TestHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace Steinberg;
using brineflux::test::MemoryStream;

namespace
{
// The preset file format of the VST3 SDK: "VST3", a version, the component's class ID as 32
// characters of hexadecimal, the offset of the chunk list; at that offset "List", the number of
// entries, and for each a four-character ID, an offset and a size (integers little-endian).
struct PresetFile
{
    std::string classId;
    std::map<std::string, std::vector<std::uint8_t>> chunks;
};

template <typename Integer> Integer readInteger (const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    Integer value{};
    std::memcpy (&value, bytes.data() + at, sizeof (Integer));
    return value;
}

bool parse (const std::vector<std::uint8_t>& bytes, PresetFile& preset, std::string& error)
{
    const auto fail = [&error] (const char* why)
    {
        error = why;
        return false;
    };

    constexpr std::size_t headerSize = 4 + 4 + 32 + 8;
    if (bytes.size() < headerSize || std::memcmp (bytes.data(), "VST3", 4) != 0)
        return fail ("no VST3 preset header");

    preset.classId.assign (bytes.begin() + 8, bytes.begin() + 40);
    const auto listOffset = (std::size_t) readInteger<std::int64_t> (bytes, 40);
    if (listOffset + 8 > bytes.size() || std::memcmp (bytes.data() + listOffset, "List", 4) != 0)
        return fail ("no chunk list where the header says");

    const auto count = (std::size_t) readInteger<std::int32_t> (bytes, listOffset + 4);
    for (std::size_t i = 0; i < count; ++i)
    {
        const auto entry = listOffset + 8 + i * 20;
        if (entry + 20 > bytes.size())
            return fail ("the chunk list runs past the end");

        const auto offset = (std::size_t) readInteger<std::int64_t> (bytes, entry + 4);
        const auto size = (std::size_t) readInteger<std::int64_t> (bytes, entry + 12);
        if (offset + size > bytes.size())
            return fail ("a chunk runs past the end");

        preset.chunks[std::string (bytes.begin() + (long) entry, bytes.begin() + (long) entry + 4)] =
            std::vector<std::uint8_t> (bytes.begin() + (long) offset, bytes.begin() + (long) (offset + size));
    }
    return true;
}

std::string hexOf (const TUID id)
{
    std::string text;
    for (int i = 0; i < 16; ++i)
        text += juce::String::toHexString ((int) (std::uint8_t) id[i]).paddedLeft ('0', 2).toUpperCase().toStdString();
    return text;
}

// The values in the processor's part of a component state, by parameter ID, as written ("55.0").
std::map<std::string, std::string> valuesIn (const std::vector<std::uint8_t>& componentState)
{
    std::map<std::string, std::string> values;
    const auto xml = juce::AudioProcessor::getXmlFromBinary (componentState.data(), (int) componentState.size());
    if (xml != nullptr)
        for (const auto* child : xml->getChildIterator())
            values[child->getStringAttribute ("id").toStdString()] = child->getStringAttribute ("value").toStdString();
    return values;
}

constexpr Vst::ParamID bypassId = 0x62797073;

// The VST3 IDs of the four parameters, in the order of params::all.
constexpr Vst::ParamID parameterIds[] = {79100134, 2196310, 65314697, 2362656};
} // namespace

using Vst3Preset = brineflux::test::LoadedBundle;

TEST_F (Vst3Preset, EveryPresetFileSetsExactlyItsValues)
{
    TUID componentClass;
    ASSERT_TRUE (module->findClass (kVstAudioEffectClass, componentClass));

    for (const auto& preset : brineflux::presets::all)
    {
        SCOPED_TRACE (preset.name);

        const auto file = juce::File (BRINEFLUX_VST3_PRESETS_DIR).getChildFile (juce::String (preset.name) + ".vstpreset");
        juce::MemoryBlock contents;
        ASSERT_TRUE (file.loadFileAsData (contents)) << file.getFullPathName();
        const std::vector<std::uint8_t> bytes (contents.begin(), contents.end());

        PresetFile presetFile;
        std::string error;
        ASSERT_TRUE (parse (bytes, presetFile, error)) << error;
        EXPECT_EQ (presetFile.classId, hexOf (componentClass)) << "the file names another class than the component";
        ASSERT_EQ (presetFile.chunks.count ("Comp"), 1u);

        // Loaded into an instance whose knobs and bypass are elsewhere.
        const auto plugin = instantiate();
        ASSERT_NE (plugin, nullptr);
        ASSERT_EQ (
            plugin->sendParameterChanges (
                {{parameterIds[0], 0.01}, {parameterIds[1], 0.02}, {parameterIds[2], 0.03}, {parameterIds[3], 0.04}, {bypassId, 0.0}}),
            kResultOk);

        MemoryStream componentChunk (presetFile.chunks["Comp"]);
        EXPECT_EQ (plugin->restoreComponentState (componentChunk), kResultOk);
        // The controller keeps no state of its own (its chunk is empty), which hosts pass on only
        // when there is something to pass.
        if (presetFile.chunks.count ("Cont") == 1 && !presetFile.chunks["Cont"].empty())
        {
            MemoryStream controllerChunk (presetFile.chunks["Cont"]);
            plugin->controller().setState (&controllerChunk);
        }

        // The controller shows the values, and the processor holds them: its state saved again
        // carries each knob at exactly the preset's value.
        for (std::size_t i = 0; i < brineflux::params::all.size(); ++i)
            EXPECT_NEAR (plugin->controller().getParamNormalized (parameterIds[i]), preset.values[i] / 100.0, 1e-6)
                << brineflux::params::all[i].name;
        EXPECT_EQ (plugin->controller().getParamNormalized (bypassId), 0.0);

        MemoryStream saved;
        ASSERT_TRUE (plugin->saveComponentState (saved));
        const auto values = valuesIn (saved.bytes());
        for (const auto& parameter : brineflux::params::all)
        {
            const auto found = values.find (parameter.id);
            ASSERT_NE (found, values.end()) << parameter.id;
            EXPECT_EQ (found->second, juce::String (preset.valueOf (parameter), 1).toStdString()) << parameter.id;
        }
    }
}

// Every file in the folder is one of the presets, so nothing stale is installed.
TEST_F (Vst3Preset, TheFolderHoldsOneFilePerPreset)
{
    const auto files = juce::File (BRINEFLUX_VST3_PRESETS_DIR).findChildFiles (juce::File::findFiles, false);
    EXPECT_EQ (files.size(), (int) brineflux::presets::all.size());
    for (const auto& file : files)
        EXPECT_NE (brineflux::presets::find (file.getFileNameWithoutExtension().toStdString()), nullptr) << file.getFileName();
}
