// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

#include "EngineBlock.h"

#include <juce_dsp/juce_dsp.h>

namespace brineflux
{
// JUCE's reverb over the send, returning the reverberated signal only; one channel runs the
// reverb's mono mode, two its stereo mode. Space sets the room size once per block.
class ReverbStage
{
public:
    static constexpr float damping = 0.4f;

    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        reverb.prepare (spec);
        roomSpace = -1.0f;
        reset();
    }

    void reset() noexcept { reverb.reset(); }

    static float roomSizeFor (float space) noexcept { return space * 0.68f + 0.3f; }

    // Once per block, from the Space value at the block's last sample; the reverb hears of it
    // only when it moves.
    void setSpace (float space) noexcept
    {
        if (juce::exactlyEqual (space, roomSpace))
            return;
        roomSpace = space;

        juce::Reverb::Parameters parameters;
        parameters.roomSize = roomSizeFor (space);
        parameters.damping = damping;
        parameters.wetLevel = 1.0f;
        parameters.dryLevel = 0.0f;
        parameters.width = 1.0f;
        parameters.freezeMode = 0.0f;
        reverb.setParameters (parameters);
    }

    // Reverberates reverb (the send) in place.
    void process (const EngineBlock& block) noexcept
    {
        juce::dsp::AudioBlock<float> audio (block.reverb, (size_t) block.numChannels, (size_t) block.numSamples);
        reverb.process (juce::dsp::ProcessContextReplacing<float> (audio));
    }

private:
    juce::dsp::Reverb reverb;
    float roomSpace = -1.0f; // the Space value the reverb was last given
};
} // namespace brineflux
