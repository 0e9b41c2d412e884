// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

#include "../EngineBlock.h"
#include "../../maths/Maths.h"

#include <juce_dsp/juce_dsp.h>

namespace brineflux
{
// The wet path's 150 Hz low cut: a topology-preserving-transform state-variable high-pass with
// JUCE's arithmetic (juce::dsp::StateVariableTPTFilter, resonance 1/sqrt 2), except that the
// coefficient's tangent comes from our correctly rounded maths instead of the C library, so it is
// the same on every machine. A part of the final chain.
class LowCutFilter
{
public:
    static constexpr float cutoffHz = 150.0f;

    void prepare (const juce::dsp::ProcessSpec& spec) noexcept
    {
        // As JUCE forms them: the tangent in double, each coefficient rounded to float.
        g = maths::tanOfSmall (juce::MathConstants<double>::pi * cutoffHz / spec.sampleRate);
        R2 = static_cast<float> (1.0 / resonance);
        h = static_cast<float> (1.0 / (1.0 + R2 * g + g * g));
        reset();
    }

    void reset() noexcept { state[0] = state[1] = {}; }

    // n samples of every channel in place, the channels side by side: each channel's recursion is a long chain of dependent steps, and two
    // chains overlap.
    template <int NumChannels> void process (float* const* channels, int n) noexcept
    {
        if constexpr (NumChannels == 2)
        {
            // Each channel's state in locals of its own: held in an array, the two states are
            // packed into one vector register, and every step then waits on the shuffles too.
            auto left = memory (0), right = memory (1);
            for (int j = 0; j < n; ++j)
            {
                channels[0][j] = step (left, channels[0][j]);
                channels[1][j] = step (right, channels[1][j]);
            }
            setMemory (0, left);
            setMemory (1, right);
        }
        else
        {
            auto m = memory (0);
            for (int j = 0; j < n; ++j)
                channels[0][j] = step (m, channels[0][j]);
            setMemory (0, m);
        }
    }

    // A channel's state, for loops that run the filter beside other work: taken out, stepped
    // sample by sample, and given back.
    struct Memory
    {
        float s1 = 0.0f, s2 = 0.0f;
    };

    Memory memory (int ch) const noexcept { return state[ch]; }

    void setMemory (int ch, Memory m) noexcept { state[ch] = m; }

    float step (Memory& m, float x) const noexcept
    {
        const auto yHP = h * (x - m.s1 * (g + R2) - m.s2);
        const auto yBP = yHP * g + m.s1;
        m.s1 = yHP * g + yBP;
        const auto yLP = yBP * g + m.s2;
        m.s2 = yBP * g + yLP;
        return yHP;
    }

    float coefficient() const noexcept { return g; }

private:
    // 1 / sqrt 2, formed in double as JUCE forms its default resonance, then rounded to float.
    static constexpr float resonance = static_cast<float> (1.0 / 1.4142135623730951);

    float g = 0.0f, h = 1.0f, R2 = 1.4142135f;
    Memory state[2];
};
} // namespace brineflux
