// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

#include "EngineBlock.h"

#include <juce_dsp/juce_dsp.h>

namespace brineflux
{
// The output: each channel's dry signal at the dry level, plus its wet signal, ducked, at the wet
// level (both levels from Melt).
class OutputMix
{
public:
    void prepare (const juce::dsp::ProcessSpec&) noexcept {}
    void reset() noexcept {}

    // Reads dry, reverb (the wet signal), duckGain and the dryMix and wetMix lanes; writes the
    // host's channels.
    void process (const EngineBlock& block) noexcept
    {
        const auto* dryLevel = block.lane (dryMix);
        const auto* wetLevel = block.lane (wetMix);
        for (int ch = 0; ch < block.numChannels; ++ch)
        {
            const auto* dry = block.dry[ch];
            const auto* wet = block.reverb[ch];
            auto* out = block.host[ch];
            for (int i = 0; i < block.numSamples; ++i)
                out[i] = dry[i] * dryLevel[i] + (wet[i] * block.duckGain[i]) * wetLevel[i];
        }
    }
};
} // namespace brineflux
