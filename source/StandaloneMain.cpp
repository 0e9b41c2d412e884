// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
// The Standalone application's entry point. It answers --help and --version on the terminal and
// refuses any other argument, before JUCE starts: no window, no audio device, no settings file.
// Without arguments it starts JUCE's own Standalone application (StandaloneFilterApp, created by
// juce_CreateApplication in JUCE's Standalone wrapper), exactly as JUCE's main would.

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <iostream>
#include <string_view>

juce::JUCEApplicationBase* juce_CreateApplication();

namespace
{
constexpr const char* usageText = R"(Usage: brineflux [OPTION]

Runs the Brineflux effect in a window of its own, from an audio input to an audio output, without
a DAW. The window's Options button opens the audio and MIDI settings (device, channels, sample
rate, buffer size) and saves, loads or resets the effect's state as a file.

Options:
  -h, --help       show this text and exit
  --version        show the version and exit

Files:
  ~/.config/BRINEFLUX.settings keeps the audio settings and the knobs between runs.
)";

bool isOption (std::string_view argument) { return argument == "-h" || argument == "--help" || argument == "--version"; }
} // namespace

int main (int argc, char* argv[])
{
    if (argc == 2 && isOption (argv[1]))
    {
        if (std::string_view (argv[1]) == "--version")
            std::cout << "brineflux " JucePlugin_VersionString "\n";
        else
            std::cout << usageText;

        return 0;
    }

    if (argc > 1)
    {
        // The first argument that cannot be taken: an unknown one, or anything after a known option.
        const std::string_view argument (argv[isOption (argv[1]) ? 2 : 1]);
        const bool looksLikeOption = argument.size() > 1 && argument[0] == '-' && !isOption (argument);
        std::cerr << "brineflux: " << (looksLikeOption ? "unknown option " : "unexpected argument ") << argument << " (see --help)\n";
        return 2;
    }

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
#if JUCE_WINDOWS
    // JUCE reads the command line itself on Windows.
    return juce::JUCEApplicationBase::main();
#else
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
#endif
}
