// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

#include "OfflineHost.h"
#include "Parameters.h"
#include "PluginProcessor.h"

#include <memory>

namespace brineflux::test
{
namespace params = brineflux::params;

using offline::blockOf;
using offline::FixedTempoPlayHead;
using offline::forEachBlock;
using offline::processInBlocks;

// Sets a parameter, by ID, to a value in percent, as a host does through its normalised value.
inline void setPercent (BrinefluxAudioProcessor& p, const char* id, float percent)
{
    auto* parameter = p.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (percent));
}

// The four knobs in percent, at their defaults unless set.
struct Knobs
{
    float space = params::space.defaultValue, grit = params::grit.defaultValue, drift = params::drift.defaultValue,
          melt = params::melt.defaultValue;
};

inline void setKnobs (BrinefluxAudioProcessor& p, Knobs knobs)
{
    setPercent (p, params::spaceId, knobs.space);
    setPercent (p, params::gritId, knobs.grit);
    setPercent (p, params::driftId, knobs.drift);
    setPercent (p, params::meltId, knobs.melt);
}

// The knobs as the processor holds them.
inline Knobs knobsOf (BrinefluxAudioProcessor& p)
{
    const auto percent = [&p] (const char* id) { return p.parameters.getRawParameterValue (id)->load(); };
    return {percent (params::spaceId), percent (params::gritId), percent (params::driftId), percent (params::meltId)};
}

// A processor in the given layout (1 or 2 channels), prepared at rate and block size.
inline std::unique_ptr<BrinefluxAudioProcessor> makePrepared (int channels, double rate, int blockSize)
{
    auto p = std::make_unique<BrinefluxAudioProcessor>();
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    p->setBusesLayout (layout);
    p->setRateAndBufferSizeDetails (rate, blockSize);
    p->prepareToPlay (rate, blockSize);
    return p;
}
} // namespace brineflux::test
