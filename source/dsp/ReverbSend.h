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
        // One pass: a cleared send plus the echo's share, plus the dry signal's, added in that
        // order (0 + x makes a negative zero positive, as adding to the cleared send did).
        for (int ch = 0; ch < block.numChannels; ++ch)
        {
            auto* send = block.reverb[ch];
            const auto* echo = block.echo[ch];
            const auto* dry = block.dry[ch];
            for (int i = 0; i < block.numSamples; ++i)
                send[i] = (0.0f + echo[i] * echoGain) + dry[i] * dryGain;
        }
    }
};
} // namespace brineflux
