// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
// Writes the factory presets of source/Presets.h as files that hosts load, from the state the
// built plug-in itself saves: each preset's knobs are set on an instance of the built bundle,
// loaded through JUCE's hosting as a DAW loads it, one block is processed so that the values
// reach the processor, and the instance's own state is written.
//
//     brineflux-make-presets VST3_BUNDLE LV2_BUNDLE OUTPUT_FOLDER
//
//   OUTPUT_FOLDER/vst3/<name>.vstpreset           VST3 preset files (the component's and the
//                                                 controller's state, as the VST3 SDK lays them out)
//   OUTPUT_FOLDER/Brineflux-presets.lv2/          an LV2 bundle of presets for the plug-in's URI:
//       manifest.ttl, <symbol>.ttl                the plug-in's LV2 state in each
#include "PluginHost.h"
#include "Presets.h"

#include <iostream>

namespace
{
using brineflux::presets::Preset;

struct Failure
{
    juce::String message;
};

juce::AudioProcessorParameter& parameterNamed (juce::AudioProcessor& processor, const juce::String& name)
{
    for (auto* parameter : processor.getParameters())
        if (parameter->getName (256) == name)
            return *parameter;

    throw Failure{"the plug-in has no parameter " + name};
}

// Sets the preset's knobs as a host does, on a prepared instance, and processes a block of silence
// so that the values reach the processor behind the hosting layer (VST3 and LV2 hosts deliver
// parameter changes with the next block).
void apply (juce::AudioPluginInstance& instance, const Preset& preset)
{
    constexpr int blockSize = 512;
    instance.prepareToPlay (48000.0, blockSize);

    for (const auto& parameter : brineflux::params::all)
        parameterNamed (instance, parameter.name).setValueNotifyingHost (preset.valueOf (parameter) / 100.0f);

    juce::AudioBuffer<float> silence (juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()), blockSize);
    silence.clear();
    juce::MidiBuffer noMidi;
    instance.processBlock (silence, noMidi);
    instance.releaseResources();
}

std::unique_ptr<juce::AudioPluginInstance> load (const juce::File& bundle)
{
    juce::String error;
    auto instance = bundle.hasFileExtension ("lv2") ? brineflux::host::loadLv2 (bundle, 48000.0, 512, error)
                                                    : brineflux::host::loadVst3 (bundle, 48000.0, 512, error);
    if (instance == nullptr)
        throw Failure{"cannot load " + bundle.getFullPathName() + ": " + error};
    return instance;
}

void write (const juce::File& file, const void* data, size_t size)
{
    if (!file.getParentDirectory().createDirectory() || !file.replaceWithData (data, size))
        throw Failure{"cannot write " + file.getFullPathName()};
}

void write (const juce::File& file, const juce::String& text) { write (file, text.toRawUTF8(), text.getNumBytesAsUTF8()); }

// The .vstpreset of the instance's current state, as JUCE's VST3 hosting writes it with the SDK.
juce::MemoryBlock vst3PresetOf (juce::AudioPluginInstance& instance)
{
    struct Visitor final : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { preset = client.getPreset(); }
        juce::MemoryBlock preset;
    } visitor;

    instance.getExtensions (visitor);
    if (visitor.preset.isEmpty())
        throw Failure{"the VST3 instance wrote no preset"};
    return visitor.preset;
}

// The plug-in's own LV2 state property: the string that JUCE's LV2 client stores under
// <URI:StateString> (its state block, base64-encoded), read from the state that the hosted
// instance saves as Turtle.
juce::String lv2StateStringOf (juce::AudioPluginInstance& instance, const juce::String& key)
{
    juce::MemoryBlock saved;
    instance.getStateInformation (saved);
    const auto turtle = saved.toString();

    const auto keyStart = turtle.indexOf ("<" + key + ">");
    const auto open = keyStart < 0 ? -1 : turtle.indexOfChar (keyStart, '"');
    const auto close = open < 0 ? -1 : turtle.indexOfChar (open + 1, '"');
    if (close < 0)
        throw Failure{"the LV2 instance saved no <" + key + "> string:\n" + turtle};

    return turtle.substring (open + 1, close);
}

// The knob values in a state block that the LV2 state string encodes, as text ("55.0").
juce::StringPairArray valuesInStateString (const juce::String& stateString)
{
    juce::MemoryBlock block;
    if (!block.fromBase64Encoding (stateString))
        throw Failure{"the LV2 state string is not JUCE's base64"};

    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    if (xml == nullptr)
        throw Failure{"the LV2 state string holds no saved state"};

    juce::StringPairArray values;
    for (const auto* child : xml->getChildIterator())
        values.set (child->getStringAttribute ("id"), juce::String (child->getDoubleAttribute ("value"), 1));
    return values;
}

const char* const turtlePrefixes = "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                                   "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                                   "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                   "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n";

juce::String lv2PresetUri (const Preset& preset) { return juce::String (BRINEFLUX_LV2_URI) + ":preset:" + preset.symbol; }

void makePresets (const juce::File& vst3Bundle, const juce::File& lv2Bundle, const juce::File& output)
{
    const auto vst3Folder = output.getChildFile ("vst3");
    const auto lv2Folder = output.getChildFile ("Brineflux-presets.lv2");
    vst3Folder.deleteRecursively();
    lv2Folder.deleteRecursively();

    const juce::String stateKey = juce::String (BRINEFLUX_LV2_URI) + ":StateString";
    juce::String manifest = turtlePrefixes;

    for (const auto& preset : brineflux::presets::all)
    {
        // A fresh instance for each preset, as a user starts from a new one.
        const auto vst3 = load (vst3Bundle);
        apply (*vst3, preset);
        const auto vstPreset = vst3PresetOf (*vst3);
        write (vst3Folder.getChildFile (juce::String (preset.name) + ".vstpreset"), vstPreset.getData(), vstPreset.getSize());

        const auto lv2 = load (lv2Bundle);
        apply (*lv2, preset);
        const auto stateString = lv2StateStringOf (*lv2, stateKey);

        const auto values = valuesInStateString (stateString);
        for (const auto& parameter : brineflux::params::all)
            if (values[parameter.id] != juce::String (preset.valueOf (parameter), 1))
                throw Failure{juce::String (preset.name) + ": the LV2 state holds " + parameter.id + " " + values[parameter.id]};

        const auto uri = lv2PresetUri (preset);
        write (lv2Folder.getChildFile (juce::String (preset.symbol) + ".ttl"),
               turtlePrefixes + juce::String ("<") + uri + ">\n" + "\ta pset:Preset ;\n" + "\tlv2:appliesTo <" BRINEFLUX_LV2_URI "> ;\n" +
                   "\trdfs:label \"" + preset.name + "\" ;\n" + "\trdfs:comment \"" + preset.description + "\" ;\n" +
                   "\tstate:state [\n" + "\t\t<" + stateKey + "> \"" + stateString + "\"\n" + "\t] .\n");

        manifest << "<" << uri << ">\n"
                 << "\ta pset:Preset ;\n"
                 << "\tlv2:appliesTo <" BRINEFLUX_LV2_URI "> ;\n"
                 << "\trdfs:seeAlso <" << preset.symbol << ".ttl> .\n\n";
    }

    write (lv2Folder.getChildFile ("manifest.ttl"), manifest);
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 4)
    {
        std::cerr << "usage: brineflux-make-presets VST3_BUNDLE LV2_BUNDLE OUTPUT_FOLDER\n";
        return 2;
    }

    // Plug-in hosting needs JUCE's message manager on this thread.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    try
    {
        makePresets (cwd.getChildFile (juce::String::fromUTF8 (argv[1])), cwd.getChildFile (juce::String::fromUTF8 (argv[2])),
                     cwd.getChildFile (juce::String::fromUTF8 (argv[3])));
    }
    catch (const Failure& failure)
    {
        std::cerr << "brineflux-make-presets: " << failure.message << "\n";
        return 1;
    }

    return 0;
}
