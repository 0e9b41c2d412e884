// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

#include <juce_core/juce_core.h>

// The command line exactly as the user typed it. Linux hands a program its arguments as bytes, and
// file names in any script arrive as UTF-8: each argument is decoded as UTF-8 (JUCE's own
// ArgumentList (argc, argv) reads them as single-byte text, so "Café.wav" would become "CafÃ©.wav"
// and name no file), and kept whole, without the trimming and unquoting that ArgumentList does,
// so a name with a space at its end or a quote in it stays the name of the file.
namespace brineflux::commandline
{
inline juce::ArgumentList utf8Arguments (int argc, char* argv[])
{
    juce::ArgumentList list (juce::String::fromUTF8 (argc > 0 ? argv[0] : ""), juce::StringArray());
    for (int i = 1; i < argc; ++i)
        list.arguments.add ({juce::String::fromUTF8 (argv[i])});
    return list;
}
} // namespace brineflux::commandline
