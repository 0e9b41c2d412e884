// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

#include "PluginProcessor.h"

namespace brineflux::test
{
// The tests' view into a processor's engine after its latest block: the work buffers, the control
// lanes and the stages' states. A friend of the processor, so that none of this is in its API.
struct ProcessorProbe
{
    static const juce::AudioBuffer<float>& controlLanes (const BrinefluxAudioProcessor& p) { return p.controlBuffer; }
    static const juce::AudioBuffer<float>& dryBuffer (const BrinefluxAudioProcessor& p) { return p.dryBuffer; }
    static const juce::AudioBuffer<float>& echoBuffer (const BrinefluxAudioProcessor& p) { return p.echoBuffer; }
    static const EchoLine& echoLine (const BrinefluxAudioProcessor& p) { return p.echoLine; }
    static const FinalChain& finalChain (const BrinefluxAudioProcessor& p) { return p.finalChain; }
    static const LookaheadDucker& ducker (const BrinefluxAudioProcessor& p) { return p.ducker; }
};
} // namespace brineflux::test
