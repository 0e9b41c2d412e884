// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#include "DifferentialRun.h"
#include "FuzzChecks.h"

#include <gtest/gtest.h>

namespace params = brineflux::params;

// The properties the fuzz targets check, run on their seed corpus and on the inputs that fuzzing
// found to break them, so those stay fixed without a fuzzing build.
namespace
{
std::vector<juce::File> seedsIn (const char* folder)
{
    const auto files = juce::File (BRINEFLUX_FUZZ_CORPUS).getChildFile (folder).findChildFiles (juce::File::findFiles, false);
    std::vector<juce::File> seeds (files.begin(), files.end());
    std::sort (seeds.begin(), seeds.end());
    return seeds;
}

// A binary XML block around raw text bytes, as copyXmlToBinary lays it out.
juce::MemoryBlock blockAround (const char* text, std::size_t length)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) length);
    out.write (text, length);
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock stateWithValue (const char* id, const char* value)
{
    juce::XmlElement xml (params::stateType);
    auto* child = xml.createNewChildElement ("PARAM");
    child->setAttribute ("id", id);
    child->setAttribute ("value", value);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}
} // namespace

TEST (FuzzFindings, TheSeedCorpusKeepsEveryProperty)
{
    const auto states = seedsIn ("state");
    const auto texts = seedsIn ("text");
    ASSERT_GE (states.size(), 5u);
    ASSERT_GE (texts.size(), 5u);

    for (const auto& seed : states)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (seed.loadFileAsData (bytes));
        EXPECT_EQ (brineflux::fuzz::checkStateRestore (bytes.getData(), bytes.getSize()), "") << seed.getFileName();
    }

    BrinefluxAudioProcessor processor;
    for (const auto& seed : texts)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (seed.loadFileAsData (bytes));
        EXPECT_EQ (brineflux::fuzz::checkParameterText (processor, bytes.getData(), bytes.getSize()), "") << seed.getFileName();
    }
}

// Sessions of the differential fuzz target: the processor renders what the re-derivation does,
// and JUCE's reverb alone what the plain re-derivation of it does.
TEST (FuzzFindings, DifferentialSessionsMatchTheReference)
{
    const auto sessions = seedsIn ("differential");
    ASSERT_GE (sessions.size(), 4u);
    for (const auto& session : sessions)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (session.loadFileAsData (bytes));
        const auto* data = static_cast<const std::uint8_t*> (bytes.getData());
        EXPECT_EQ (brineflux::fuzz::checkAgainstReference (data, bytes.getSize()), "") << session.getFileName();
        EXPECT_EQ (brineflux::fuzz::checkReverbAgainstPlain (data, bytes.getSize()), "") << session.getFileName();
    }
}

TEST (FuzzFindings, TheChecksCatchWhatTheyAreFor)
{
    // A value outside the range or off the grid, as a broken restore would leave it.
    EXPECT_EQ (brineflux::fuzz::checkParameterValue ("SPACE", 33.3f), "");
    EXPECT_NE (brineflux::fuzz::checkParameterValue ("SPACE", 100.5f), "");
    EXPECT_NE (brineflux::fuzz::checkParameterValue ("SPACE", -0.1f), "");
    EXPECT_NE (brineflux::fuzz::checkParameterValue ("SPACE", 33.33f), "");
    EXPECT_NE (brineflux::fuzz::checkParameterValue ("SPACE", std::nanf ("")), "");

    EXPECT_TRUE (brineflux::fuzz::readsAsNan ("-NaN"));
    EXPECT_FALSE (brineflux::fuzz::readsAsNan ("na n"));

    // Which state texts the processor hands to JUCE's XML reader, and so which the check parses.
    const std::pair<const char*, bool> texts[] = {
        {"<PARAMS/>", true},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMS><PARAM id=\"SPACE\" value=\"1\"/></PARAMS>", true},
        {"<PARAMS/>\xc3\xa9", false},
        {"<PARAMS a=\"\xc3\xa9\xf0\x9f\x98\x80\"/>", true},
        {"<PARAMS a=\"\xc3\"/>", false},
        {"<P\xff"
         "ARAMS/>",
         false},
        {"<PARAMS><PARAM id=\"SPACE\"></PARAMS>", false},
        {"<PARAMS><!-- a comment --><![CDATA[text]]>&amp;&#65;</PARAMS>", true},
        {"<PARAMS><?pi?></PARAMS>", false},
        {"<!DOCTYPE PARAMS><PARAMS/>", false},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><PARAMS a=\"\xc3\xa9\"/>", true},
    };
    for (const auto& [text, safe] : texts)
    {
        const auto block = blockAround (text, std::strlen (text));
        EXPECT_EQ (brineflux::fuzz::isSafeStateBlock (block.getData(), block.getSize()), safe) << text;
    }
}

// The state fuzzer restores input after input into one running instance, as a host restores
// presets into an open plug-in: a block it cannot use must leave the knobs where the last good
// block put them, not at their defaults.
TEST (FuzzFindings, ADamagedStateLeavesARunningInstanceWhereTheLastGoodOnePutIt)
{
    BrinefluxAudioProcessor restored, reloaded;
    restored.prepareToPlay (48000.0, 512);

    const auto good = stateWithValue (params::gritId, "80.0");
    ASSERT_EQ (brineflux::fuzz::checkStateRestore (restored, reloaded, good.getData(), good.getSize()), "");
    ASSERT_EQ (restored.parameters.getRawParameterValue (params::gritId)->load(), 80.0f);

    const char* cutShort = "<PARAMS><PARAM id=\"GRIT\"";
    const auto damaged = blockAround (cutShort, std::strlen (cutShort));
    const juce::MemoryBlock notXml ("\x56\x43\x32\x21\x05\x00\x00\x00hello", 13);
    for (const auto* block : {&damaged, &notXml})
    {
        EXPECT_EQ (brineflux::fuzz::checkStateRestore (restored, reloaded, block->getData(), block->getSize()), "");
        EXPECT_EQ (restored.parameters.getRawParameterValue (params::gritId)->load(), 80.0f);
    }

    // And a good one after them takes effect as usual.
    const auto another = stateWithValue (params::gritId, "10.0");
    EXPECT_EQ (brineflux::fuzz::checkStateRestore (restored, reloaded, another.getData(), another.getSize()), "");
    EXPECT_EQ (restored.parameters.getRawParameterValue (params::gritId)->load(), 10.0f);
}

TEST (FuzzFindings, FuzzedTextReachesTheParametersWellFormed)
{
    // Hosts hand text over as Unicode, so the text fuzzer turns malformed UTF-8 into Latin-1
    // rather than into a JUCE string holding malformed bytes. JUCE's own check passes some of
    // those, such as the first case, which fuzzing found: JUCE then reads it as "nAn".
    const std::pair<const char*, bool> cases[] = {
        {"\315#nA\361\256/\361n", false}, {"40.0", true},      {"caf\xc3\xa9", true},       {"\xf0\x9f\x98\x80", true}, {"\xc0\x80", false},
        {"\xed\xa0\x80", false},          {"\xe2\x82", false}, {"\xf4\x90\x80\x80", false},
    };
    for (const auto& [bytes, wellFormed] : cases)
    {
        const auto* data = reinterpret_cast<const unsigned char*> (bytes);
        EXPECT_EQ (brineflux::fuzz::isWellFormedUtf8 (data, std::strlen (bytes)), wellFormed) << bytes;
        const auto text = brineflux::fuzz::textFrom (bytes, std::strlen (bytes));
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), (int) text.getNumBytesAsUTF8())) << bytes;
        EXPECT_FALSE (brineflux::fuzz::readsAsNan (text)) << bytes;
    }
}

TEST (FuzzFindings, HugeExponentsReadAsSomeValueInRange)
{
    // Found by the parameter text fuzzer: JUCE's number parsing overflows an int on exponents this
    // long (UBSan: signed integer overflow, suppressed as harmless in tests/support/ubsan.supp).
    // Whatever number comes out, the parameters must still land in 0..100 on the grid, through
    // text and through a saved state alike.
    const char* texts[] = {"1e99999999993\b Y", "1e4294967297", "5e4294967297", "1e2147483648", "-1e4294967297", "1e-99999999999"};
    BrinefluxAudioProcessor processor;
    for (const auto* text : texts)
    {
        EXPECT_EQ (brineflux::fuzz::checkParameterText (processor, text, std::strlen (text)), "") << text;
        const auto state = stateWithValue (params::meltId, text);
        EXPECT_EQ (brineflux::fuzz::checkStateRestore (state.getData(), state.getSize()), "") << text;
    }
}

// Fuzzing found that the text "nan" (any case, with a sign or leading spaces, and anything after
// it) reads as a NaN parameter value, where text that is not a number must read as 0: through
// getValueForText every parameter returns NaN, and a saved value "nan" leaves the parameter NaN,
// which the engine then ramps to. Such text reads as 0.
TEST (FuzzFindings, TextThatSpellsNanReadsAsZero)
{
    BrinefluxAudioProcessor processor;
    for (const auto* text : {"nan", "NaN", "-nan", "  nan %", "nan(0x1)"})
    {
        SCOPED_TRACE (text);
        for (auto* id : params::ids)
            EXPECT_EQ (processor.parameters.getParameter (id)->getValueForText (text), 0.0f) << id;
        EXPECT_EQ (brineflux::fuzz::checkParameterText (processor, text, std::strlen (text)), "");

        const auto state = stateWithValue (params::spaceId, text);
        processor.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (processor.parameters.getRawParameterValue (params::spaceId)->load(), 0.0f);
        EXPECT_EQ (brineflux::fuzz::checkStateRestore (state.getData(), state.getSize()), "");
    }
}

// Fuzzing found that a saved state whose XML text is not well-formed UTF-8 can make JUCE's XML
// reader step past the end of the text (AddressSanitizer: heap-buffer-overflow, in
// XmlDocument::readQuotedString for a text cut inside a multi-byte character, and through
// XmlDocument::skipNextWhiteSpace for stray 0xff bytes in the declaration). Hosts hand such blocks
// over from damaged projects; the restore checks the text first and ignores such blocks. Only
// a sanitizer build shows the over-read itself.
TEST (FuzzFindings, AStateWithMalformedUtf8IsIgnoredSafely)
{
    const char* texts[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMS><PARAM id=\"SPACE\" value=\"12.3\xff",
        "<PARAMS><PARAM id=\"GRIT\" value=\"1\"/><PARAM id=\"SPACE\" value=\"\xe2\x82",
        "<PARAMS x=\"\xc3",
        // Lead bytes followed by bytes that are not continuation bytes, which JUCE's own UTF-8
        // check accepts.
        "<?xml ver\xf2\xf2\xf2\xf2\xf2\xf2\xf2\xf2si\xecon=\"1.0\" encoding=\"UTF-8\"?> <PARAMS><PARAM iARAMS>",
        "<?xml version=\"1.0\" encoding=\"\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff"
        "UTF-8\"?> <PARAMS><PARAM id=\"\xc4RIFRI value=\"000\"/><PARAM id=\"GRIT\" value",
    };
    for (const auto* text : texts)
    {
        const auto block = blockAround (text, std::strlen (text));
        BrinefluxAudioProcessor processor;
        processor.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (processor.parameters.getRawParameterValue (params::spaceId)->load(), params::space.defaultValue) << text;
        EXPECT_EQ (brineflux::fuzz::checkStateRestore (block.getData(), block.getSize()), "") << text;
    }
}

// Fuzzing found that a document in which an element carries the same attribute twice, which JUCE's
// XML reader accepts, restores the first "value" of a parameter but saves the last one: here the
// processor ran with Space at 12.3 and saved Space as 0.0. Such a document is not well-formed XML,
// so the restore ignores it, and the values in use are what the next save writes.
TEST (FuzzFindings, ARestoredDocumentWithARepeatedAttributeSavesTheValuesInUse)
{
    const char* documents[] = {
        "<PARAMS><PARAM id=\"SPACE\" value=\"12.3\" value=\"0.0\"/></PARAMS>",
        "<PARAMS><PRAM id=\"SPACE\" value=\"12.30000RIFT\" value=\"0.0\"/><PARAM id=\"GRIT\" value=\"99.9\"/></PARAMS>",
    };
    for (const auto* document : documents)
    {
        const auto block = blockAround (document, std::strlen (document));
        EXPECT_EQ (brineflux::fuzz::checkStateRestore (block.getData(), block.getSize()), "") << document;
    }
}

namespace
{
// An XML text nested `depth` elements deep, PARAMS outermost.
std::string nested (int depth)
{
    std::string text = "<PARAMS>";
    for (int i = 1; i < depth; ++i)
        text += "<a>";
    for (int i = 1; i < depth; ++i)
        text += "</a>";
    return text + "</PARAMS>";
}
} // namespace

// Three texts on which JUCE's XML reader never returns or brings the host down; a damaged or
// crafted project can hand any of them to the plug-in. The first, which fuzzing found, has a
// processing instruction inside an element followed by text: the reader steps back to the
// instruction and over it again for ever. The second declares an entity that names itself (the
// reader expands it without end, until the stack overflows), the third nests elements deeper than
// the stack of the restoring thread can follow. Such blocks are ignored; documents up to 32
// levels deep still restore.
TEST (FuzzFindings, AStateJuceCannotReadSafelyIsIgnored)
{
    const std::string refused[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMS><PARA=\"DRIFT\" vva valu<?xml version=\"1.0\"?>AM id=\"SPACE\" "
        "value=\"21.0\"/></PARAMS>",
        "<PARAMS><PARAM id=\"SPACE\" value=\"90.0\"/><?x?>text</PARAMS>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <!DOCTYPE PARAMS [<!ENTITY a \"&xa;\">]><PARAMS><PARAM id=\"SPACE\" "
        "value=\"&a;\"/></PARAMS>",
        nested (brineflux::maxStateNesting + 1),
        nested (100000),
    };
    for (const auto& text : refused)
    {
        const auto block = blockAround (text.c_str(), text.size());
        BrinefluxAudioProcessor processor;
        processor.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (processor.parameters.getRawParameterValue (params::spaceId)->load(), params::space.defaultValue) << text.substr (0, 100);
        EXPECT_EQ (brineflux::fuzz::checkStateRestore (block.getData(), block.getSize()), "") << text.substr (0, 100);
    }

    auto deepest = nested (brineflux::maxStateNesting);
    deepest.insert (8, "<PARAM id=\"SPACE\" value=\"90.0\"/>");
    const auto block = blockAround (deepest.c_str(), deepest.size());
    BrinefluxAudioProcessor processor;
    processor.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (processor.parameters.getRawParameterValue (params::spaceId)->load(), 90.0f);
}
