// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#include "FuzzChecks.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

// Arbitrary bytes as a saved state, restored one after another into the same running processor,
// as a host restores presets and sessions into an open instance: setStateInformation must cope,
// a block it cannot use must leave the knobs where they were, and the state saved after it must be
// one the processor accepts.

// JUCE stays initialised until the process ends: shutting it down from a static destructor would
// race JUCE's own statics at exit.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    juce::initialiseJuce_GUI();
    return 0;
}

namespace
{
// Prepared once and kept, like the host's instance; they live as long as JUCE, see above.
struct RunningInstance
{
    BrinefluxAudioProcessor restored, reloaded;
    RunningInstance() { restored.prepareToPlay (48000.0, 512); }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static auto* const instance = new RunningInstance();
    if (const auto problem = brineflux::fuzz::checkStateRestore (instance->restored, instance->reloaded, data, size); !problem.empty())
    {
        std::fprintf (stderr, "state check failed: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
