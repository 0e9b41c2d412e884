// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

#include <juce_core/juce_core.h>

#if JUCE_WINDOWS
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>
#endif

// The command line exactly as the user typed it. Linux hands a program its arguments as bytes, and
// file names in any script arrive as UTF-8: each argument is decoded as UTF-8 (JUCE's own
// ArgumentList (argc, argv) reads them as single-byte text, so "Café.wav" would become "CafÃ©.wav"
// and name no file), and kept whole, without the trimming and unquoting that ArgumentList does,
// so a name with a space at its end or a quote in it stays the name of the file.
//
// Windows hands a program its command line as UTF-16, and the argv of main is that line converted
// to the ANSI code page, where a name such as "日本.wav" has no spelling: there the arguments are
// read from the UTF-16 command line itself (CommandLineToArgvW splits it as main's argv is split).
namespace brineflux::commandline
{
inline juce::ArgumentList utf8Arguments (int argc, char* argv[])
{
#if JUCE_WINDOWS
    int count = 0;
    if (auto** wide = CommandLineToArgvW (GetCommandLineW(), &count))
    {
        juce::ArgumentList list{juce::String (wide[0]), juce::StringArray()};
        for (int i = 1; i < count; ++i)
            list.arguments.add ({juce::String (wide[i])});
        LocalFree (wide);
        return list;
    }
#endif
    juce::ArgumentList list (juce::String::fromUTF8 (argc > 0 ? argv[0] : ""), juce::StringArray());
    for (int i = 1; i < argc; ++i)
        list.arguments.add ({juce::String::fromUTF8 (argv[i])});
    return list;
}
} // namespace brineflux::commandline
