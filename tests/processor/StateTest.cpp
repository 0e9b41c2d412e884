// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace brineflux::test;

namespace
{
// The value each saved block starts with. writeInt writes it low byte first, so the first test
// finds the bytes 0x56, 0x43, 0x32, 0x21 in that order.
constexpr juce::uint32 binaryXmlMagic = 0x21324356;

// A fresh processor saves the default values, as the first test pins them: space 40, grit 25,
// drift 20, melt 35.
juce::MemoryBlock save (BrinefluxAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void restore (BrinefluxAudioProcessor& p, const juce::MemoryBlock& block)
{
    // The whole block is passed, with its size cast to int. Every case in IgnoresBlocksItCannotUse
    // relies on a rejected block leaving the values as they were.
    p.setStateInformation (block.getData(), (int) block.getSize());
}

juce::String xmlTextOf (const juce::MemoryBlock& block)
{
    // Takes the length from the little-endian field at byte 4 and reads that many UTF-8 bytes from
    // byte 8, so the terminating zero byte is left out. It is only applied to blocks that save
    // produced.
    const auto length = (size_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + 4);
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) length);
}

// A state block as the plug-in writes it, around any XML text.
juce::MemoryBlock blockFor (const juce::String& xmlText)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) binaryXmlMagic);
    // The length field is written as 0 here and patched at the end, once the block's size is
    // known.
    out.writeInt (0);
    out << xmlText;
    out.writeByte (0);
    juce::MemoryBlock block (out.getData(), out.getDataSize());
    // The length counts the text alone, without the 8 header bytes and the final zero byte: 50
    // bytes of XML give a 59-byte block with length 50. swapIfBigEndian keeps the field
    // little-endian on any host.
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) (block.getSize() - 9));
    std::memcpy (static_cast<char*> (block.getData()) + 4, &length, 4);
    return block;
}

// The default knobs, one of them set to percent.
Knobs defaultsWith (float Knobs::*knob, float percent)
{
    // Starts from Knobs' own defaults, so defaultsWith (&Knobs::grit, 80.0f) differs from them
    // only in grit.
    Knobs knobs;
    knobs.*knob = percent;
    return knobs;
}

void expectValues (BrinefluxAudioProcessor& p, Knobs expected, const char* why)
{
    // EXPECT_FLOAT_EQ allows a few units in the last place. why names the case in each failure
    // message, so one loop can check many cases.
    const auto v = knobsOf (p);
    EXPECT_FLOAT_EQ (v.space, expected.space) << why;
    EXPECT_FLOAT_EQ (v.grit, expected.grit) << why;
    EXPECT_FLOAT_EQ (v.drift, expected.drift) << why;
    EXPECT_FLOAT_EQ (v.melt, expected.melt) << why;
}
} // namespace

TEST (SavedState, IsABinaryXmlBlockWithTheFourValuesOnOneLine)
{
    BrinefluxAudioProcessor processor;
    const auto block = save (processor);

    // More than 9 bytes means at least one byte of text beyond the 8-byte header and the zero
    // terminator.
    ASSERT_GT (block.getSize(), 9u);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    // The length field must equal the block size minus 4 bytes of magic, 4 of length and 1
    // terminating zero.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) (block.getSize() - 9));
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    // Pins the exact text: declaration and root on one line, children ordered by id, and each
    // value with one decimal place.
    EXPECT_EQ (xmlTextOf (block), "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMS>"
                                  "<PARAM id=\"DRIFT\" value=\"20.0\"/><PARAM id=\"GRIT\" value=\"25.0\"/>"
                                  "<PARAM id=\"MELT\" value=\"35.0\"/><PARAM id=\"SPACE\" value=\"40.0\"/></PARAMS>");
}

TEST (SavedState, RoundTripBringsBackTheSavedValues)
{
    BrinefluxAudioProcessor processor;
    // Knob order is space, grit, drift, melt. The values include both ends of the range, 0 and
    // 100, and values with a decimal place.
    setKnobs (processor, {12.3f, 99.9f, 0.0f, 100.0f});
    const auto block = save (processor);

    // The values are moved away first, so a restore that did nothing would fail the check.
    setKnobs (processor, {70.0f, 1.0f, 55.5f, 5.0f});
    restore (processor, block);
    expectValues (processor, {12.3f, 99.9f, 0.0f, 100.0f}, "restored");

    BrinefluxAudioProcessor other;
    restore (other, block);
    expectValues (other, {12.3f, 99.9f, 0.0f, 100.0f}, "restored into a new instance");
}

TEST (SavedState, IgnoresBlocksItCannotUse)
{
    const auto validXml = juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMS><PARAM id=\"SPACE\" value=\"90.0\"/></PARAMS>");
    auto badMagic = blockFor (validXml);
    static_cast<char*> (badMagic.getData())[0] = 0x57;
    auto zeroLength = blockFor (validXml);
    std::memset (static_cast<char*> (zeroLength.getData()) + 4, 0, 4);
    auto negativeLength = blockFor (validXml);
    // All 0xff bytes read as -1 as a signed int, or 4294967295 unsigned; either reading must be
    // refused.
    std::memset (static_cast<char*> (negativeLength.getData()) + 4, 0xff, 4);

    // Eight blocks, none of which may change the values: too short for a header, a header with no
    // magic, one magic byte changed, length 0, a length of all ones, an unclosed PARAM tag, a root
    // other than PARAMS, and a length field running past the 40 bytes kept.
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        {"empty block", juce::MemoryBlock()},
        {"eight bytes", juce::MemoryBlock (8, true)},
        {"wrong magic", badMagic},
        {"zero length", zeroLength},
        {"negative length", negativeLength},
        {"malformed XML", blockFor ("<PARAMS><PARAM id=\"SPACE\" value=\"90.0\"></PARAMS>")},
        {"another plug-in's state", blockFor ("<OTHERSTATE><PARAM id=\"SPACE\" value=\"90.0\"/></OTHERSTATE>")},
        {"length beyond the end, text cut short", juce::MemoryBlock (blockFor (validXml).getData(), 40)},
    };

    BrinefluxAudioProcessor processor;
    // The one processor is reused for every case. Each case must leave exactly these non-default
    // values, so neither taking the block's values nor falling back to defaults goes unnoticed.
    setKnobs (processor, {61.0f, 62.0f, 63.0f, 64.0f});

    for (const auto& [name, block] : cases)
    {
        restore (processor, block);
        expectValues (processor, {61.0f, 62.0f, 63.0f, 64.0f}, name);
    }
}

TEST (SavedState, RestoresPartialAndOutOfRangeDocuments)
{
    struct Case
    {
        const char* name;
        const char* xml;
        Knobs expected;
    };
    // In the second case 250 clamps to 100, -3 to 0, 33.333 snaps to 33.3, and a value that is no
    // number becomes 0.
    const Case cases[] = {
        {"only Grit: the others return to their defaults", "<PARAMS><PARAM id=\"GRIT\" value=\"80.0\"/></PARAMS>",
         defaultsWith (&Knobs::grit, 80.0f)},
        {"clamped and snapped",
         "<PARAMS><PARAM id=\"SPACE\" value=\"250\"/><PARAM id=\"GRIT\" value=\"-3\"/>"
         "<PARAM id=\"DRIFT\" value=\"33.333\"/><PARAM id=\"MELT\" value=\"banana\"/></PARAMS>",
         {100.0f, 0.0f, 33.3f, 0.0f}},
        {"children in any order",
         "<PARAMS><PARAM id=\"MELT\" value=\"1.0\"/><PARAM id=\"SPACE\" value=\"2.0\"/>"
         "<PARAM id=\"DRIFT\" value=\"3.0\"/><PARAM id=\"GRIT\" value=\"4.0\"/></PARAMS>",
         {2.0f, 4.0f, 3.0f, 1.0f}},
        {"lower-case root tag", "<params><PARAM id=\"SPACE\" value=\"10.0\"/></params>", defaultsWith (&Knobs::space, 10.0f)},
    };

    for (const auto& c : cases)
    {
        BrinefluxAudioProcessor processor;
        // Each case gets a fresh processor set away from the defaults, so parameters missing from
        // the document visibly return to their defaults instead of keeping earlier values.
        setKnobs (processor, {1.0f, 2.0f, 3.0f, 4.0f});
        restore (processor, blockFor (c.xml));
        expectValues (processor, c.expected, c.name);
    }
}

TEST (SavedState, KeepsWhatItDoesNotUseThroughTheNextSave)
{
    BrinefluxAudioProcessor processor;
    // The lower-case root, its note attribute and the unknown OLD parameter must all survive the
    // next save, alongside the SPACE value that was used.
    restore (processor, blockFor ("<params note=\"kept\"><PARAM id=\"SPACE\" value=\"10.0\"/>"
                                  "<PARAM id=\"OLD\" value=\"5.0\"/></params>"));
    const auto text = xmlTextOf (save (processor));
    EXPECT_TRUE (text.contains ("<params note=\"kept\">")) << text;
    EXPECT_TRUE (text.contains ("<PARAM id=\"OLD\" value=\"5.0\"/>")) << text;
    EXPECT_TRUE (text.contains ("<PARAM id=\"SPACE\" value=\"10.0\"/>")) << text;
}
