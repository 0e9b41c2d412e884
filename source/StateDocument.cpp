// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#include "StateDocument.h"

#include <juce_core/juce_core.h>

#include <expat.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace brineflux
{
namespace
{
struct Reading
{
    XML_Parser parser;
    int depth = 0;
    bool refused = false;

    void refuse()
    {
        refused = true;
        XML_StopParser (parser, XML_FALSE);
    }
};

void XMLCALL startElement (void* userData, const XML_Char*, const XML_Char**)
{
    auto& reading = *static_cast<Reading*> (userData);
    if (++reading.depth > maxStateNesting)
        reading.refuse();
}

void XMLCALL endElement (void* userData, const XML_Char*) { --static_cast<Reading*> (userData)->depth; }

void XMLCALL processingInstruction (void* userData, const XML_Char*, const XML_Char*) { static_cast<Reading*> (userData)->refuse(); }

void XMLCALL documentType (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    static_cast<Reading*> (userData)->refuse();
}
} // namespace

bool isSafeStateDocument (const char* text, std::size_t size)
{
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return false;

    // UTF-8 is what JUCE reads, so the document's own encoding declaration is overridden; expat
    // then refuses any byte sequence that is not well-formed UTF-8 (stray, truncated or overlong
    // sequences, surrogates), on which JUCE's reader can step past the end of the text.
    const auto parser = XML_ParserCreate ("UTF-8");
    if (parser == nullptr)
        return false;

    Reading reading{parser};
    XML_SetUserData (parser, &reading);
    XML_SetElementHandler (parser, startElement, endElement);
    XML_SetProcessingInstructionHandler (parser, processingInstruction);
    XML_SetStartDoctypeDeclHandler (parser, documentType);

    const auto parsed = XML_Parse (parser, text, (int) size, XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree (parser);
    return parsed && !reading.refused;
}

bool isSafeStateBlock (const void* data, std::size_t size)
{
    constexpr std::uint32_t binaryXmlMagic = 0x21324356;
    const auto* bytes = static_cast<const unsigned char*> (data);
    if (bytes == nullptr || size <= 8 || juce::ByteOrder::littleEndianInt (bytes) != binaryXmlMagic)
        return true;

    const auto length = (std::int32_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length <= 0)
        return true;

    const auto* text = reinterpret_cast<const char*> (bytes + 8);
    const auto available = std::min (size - 8, (std::size_t) length);
    const auto* end = std::find (text, text + available, '\0');
    return isSafeStateDocument (text, (std::size_t) (end - text));
}
} // namespace brineflux
