// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#include "DifferentialRun.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

// Arbitrary bytes as a session: sample rate, layout, block sizes, knob moves, tempo, bypass and
// restored states (fuzz/DifferentialRun.h). The processor must render what the plain
// re-derivation of the engine renders, sample for sample; and the same bytes, read as a session of
// JUCE's reverb alone, must give what the plain re-derivation of that reverb gives.

// JUCE stays initialised until the process ends: shutting it down from a static destructor would
// race JUCE's own statics at exit.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    juce::initialiseJuce_GUI();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (const auto problem = brineflux::fuzz::checkAgainstReference (data, size); !problem.empty())
    {
        std::fprintf (stderr, "processor and reference differ %s\n", problem.c_str());
        std::abort();
    }
    if (const auto problem = brineflux::fuzz::checkReverbAgainstPlain (data, size); !problem.empty())
    {
        std::fprintf (stderr, "reverb and plain reverb differ: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
