// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

#include <cstddef>
#include <cstdint>

namespace brineflux::fuzz
{
// True for well-formed UTF-8: no stray continuation bytes, no truncated or overlong sequences, no
// surrogates, nothing above U+10FFFF. JUCE's own check (CharPointer_UTF8::isValidString) lets
// some malformed text through, so the text fuzzer decides with this which bytes a host could
// have handed over as UTF-8.
inline bool isWellFormedUtf8 (const unsigned char* bytes, std::size_t size)
{
    for (std::size_t i = 0; i < size;)
    {
        const auto lead = bytes[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        std::size_t extra = 0;
        std::uint32_t code = 0, smallest = 0;
        if (lead >= 0xc2 && lead <= 0xdf)
            extra = 1, code = lead & 0x1fu, smallest = 0x80;
        else if (lead >= 0xe0 && lead <= 0xef)
            extra = 2, code = lead & 0x0fu, smallest = 0x800;
        else if (lead >= 0xf0 && lead <= 0xf4)
            extra = 3, code = lead & 0x07u, smallest = 0x10000;
        else
            return false;

        if (i + extra >= size)
            return false;
        for (std::size_t k = 1; k <= extra; ++k)
        {
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (bytes[i + k] & 0x3fu);
        }
        if (code < smallest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        i += extra + 1;
    }
    return true;
}
} // namespace brineflux::fuzz
