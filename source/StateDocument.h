// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

#include <cstddef>

namespace brineflux
{
// The deepest nesting of elements a saved state may have. The processor writes two levels (PARAMS
// around its PARAM children). JUCE's XML reader, XmlElement and ValueTree all recurse once per
// level, so a document some tens of thousands of levels deep overflows the stack of whichever
// thread restores it.
inline constexpr int maxStateNesting = 32;

// Whether JUCE's XML reader may be given this XML text of a saved state. It must be well-formed
// XML, read as UTF-8 whatever its declaration says (which makes malformed UTF-8, on which JUCE's
// reader can read past the end of the text, not well-formed), with
// - no document type declaration: JUCE expands the entities one declares without a limit on
//   recursion, and one that names itself overflows the stack;
// - no processing instruction after the XML declaration: JUCE's reader loops for ever on one
//   inside an element that is followed by text;
// - at most maxStateNesting levels of elements.
// Well-formedness also excludes an attribute given twice on one element, which JUCE's reader
// accepts and the restored parameters and the next save would then disagree about.
bool isSafeStateDocument (const char* text, std::size_t size);

// The same test for a binary state block as copyXmlToBinary writes it, applied to the text that
// JUCE's getXmlFromBinary would read: after the 8-byte header, at most the length the header
// gives, up to the first zero byte. A block that is not binary XML at all passes, since
// getXmlFromBinary refuses it without reading any text.
bool isSafeStateBlock (const void* data, std::size_t size);
} // namespace brineflux
