// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#include "ProcessorHarness.h"

#include <juce_events/juce_events.h>

#include <cstdio>

// Writes the seed corpus of the state fuzzer: real saved states of the processor, and variations
// of them that hosts and older sessions produce. Usage: brineflux_seed_corpus <folder>
namespace
{
juce::MemoryBlock saveOf (BrinefluxAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

juce::MemoryBlock blockOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();
    auto write = [&folder] (const char* name, const juce::MemoryBlock& block)
    { folder.getChildFile (name).replaceWithData (block.getData(), block.getSize()); };

    BrinefluxAudioProcessor processor;
    const auto defaults = saveOf (processor);
    write ("default.bin", defaults);

    brineflux::test::setKnobs (processor, {12.3f, 99.9f, 0.0f, 100.0f});
    const auto moved = saveOf (processor);
    write ("moved-knobs.bin", moved);

    auto lowerCase = xmlOf (moved);
    lowerCase->setTagName ("params");
    write ("lower-case-root.bin", blockOf (*lowerCase));

    auto extraAttribute = xmlOf (defaults);
    extraAttribute->setAttribute ("session", "kept");
    extraAttribute->getChildElement (0)->setAttribute ("automated", 1);
    write ("extra-attribute.bin", blockOf (*extraAttribute));

    auto unknownChild = xmlOf (moved);
    unknownChild->createNewChildElement ("PARAM")->setAttribute ("id", "BYPASS");
    write ("unknown-child.bin", blockOf (*unknownChild));

    // A document that names Grit only (the others return to their defaults), and one whose values
    // are out of range and off the grid.
    juce::XmlElement partial (brineflux::params::stateType);
    auto* grit = partial.createNewChildElement ("PARAM");
    grit->setAttribute ("id", brineflux::params::gritId);
    grit->setAttribute ("value", "80.0");
    write ("partial-document.bin", blockOf (partial));

    auto outOfRange = xmlOf (defaults);
    outOfRange->getChildElement (0)->setAttribute ("value", "250");
    outOfRange->getChildElement (1)->setAttribute ("value", "-3.14159");
    outOfRange->getChildElement (2)->setAttribute ("value", "abc");
    write ("out-of-range.bin", blockOf (*outOfRange));

    // A block cut short in the middle of its text, its length field still the full one.
    juce::MemoryBlock truncated (moved.getData(), moved.getSize() / 2);
    write ("truncated.bin", truncated);
    return 0;
}
