// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#include "FuzzChecks.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

// Arbitrary text typed into each parameter: getValueForText must give a value in 0..1 on the
// grid, and the text shown for that value must read back as it.

// JUCE stays initialised until the process ends: shutting it down from a static destructor would
// race JUCE's own statics at exit.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    juce::initialiseJuce_GUI();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static auto* const processor = new BrinefluxAudioProcessor(); // lives as long as JUCE, see above
    if (const auto problem = brineflux::fuzz::checkParameterText (*processor, data, size); !problem.empty())
    {
        std::fprintf (stderr, "parameter text check failed: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
