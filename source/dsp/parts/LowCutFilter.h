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

    void reset() noexcept { s1[0] = s1[1] = s2[0] = s2[1] = 0.0f; }

    // n samples of every channel in place, the channels side by side: each channel's recursion is a long chain of dependent steps, and two
    // chains overlap.
    template <int NumChannels> void process (float* const* channels, int n) noexcept
    {
        Memory m[arraySize<NumChannels>];
        for (int ch = 0; ch < NumChannels; ++ch)
            m[ch] = memory (ch);
        for (int j = 0; j < n; ++j)
            for (int ch = 0; ch < NumChannels; ++ch)
                channels[ch][j] = step (m[ch], channels[ch][j]);
        for (int ch = 0; ch < NumChannels; ++ch)
            setMemory (ch, m[ch]);
    }

    // A channel's state, for loops that run the filter beside other work: taken out, stepped
    // sample by sample, and given back.
    struct Memory
    {
        float s1, s2;
    };

    Memory memory (int ch) const noexcept { return {s1[ch], s2[ch]}; }

    void setMemory (int ch, Memory m) noexcept
    {
        s1[ch] = m.s1;
        s2[ch] = m.s2;
    }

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
    float s1[2]{}, s2[2]{};
};
} // namespace brineflux
