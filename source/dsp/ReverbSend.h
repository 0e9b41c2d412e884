// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

#include "EngineBlock.h"

#include <juce_dsp/juce_dsp.h>

namespace brineflux
{
// What the reverb hears: most of the echo and a little more of the dry signal.
class ReverbSend
{
public:
    static constexpr float echoGain = 0.75f;
    static constexpr float dryGain = 0.6f;

    void prepare (const juce::dsp::ProcessSpec&) noexcept {}
    void reset() noexcept {}

    // Reads echo and dry; writes reverb = 0.75 x echo + 0.6 x dry.
    void process (const EngineBlock& block) noexcept
    {
        for (int ch = 0; ch < block.numChannels; ++ch)
        {
            auto* send = block.reverb[ch];
            juce::FloatVectorOperations::clear (send, block.numSamples);
            juce::FloatVectorOperations::addWithMultiply (send, block.echo[ch], echoGain, block.numSamples);
            juce::FloatVectorOperations::addWithMultiply (send, block.dry[ch], dryGain, block.numSamples);
        }
    }
};
} // namespace brineflux
