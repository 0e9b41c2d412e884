#include "FuzzChecks.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

// Arbitrary bytes as a saved state: setStateInformation must cope, and the state saved after it
// must be one the processor accepts.

// JUCE stays initialised until the process ends: shutting it down from a static destructor would
// race JUCE's own statics at exit.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    juce::initialiseJuce_GUI();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (const auto problem = brineflux::fuzz::checkStateRestore (data, size); !problem.empty())
    {
        std::fprintf (stderr, "state check failed: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
