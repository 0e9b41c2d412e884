// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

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

    float processSample (int ch, float x) noexcept
    {
        auto& ls1 = s1[ch];
        auto& ls2 = s2[ch];

        const auto yHP = h * (x - ls1 * (g + R2) - ls2);
        const auto yBP = yHP * g + ls1;
        ls1 = yHP * g + yBP;
        const auto yLP = yBP * g + ls2;
        ls2 = yBP * g + yLP;
        return yHP;
    }

    // n samples of every channel in place, as processSample gives them, the channels side by
    // side: each channel's recursion is a long chain of dependent steps, and two chains overlap.
    template <int NumChannels> void process (float* const* channels, int n) noexcept
    {
        float a[NumChannels], b[NumChannels];
        for (int ch = 0; ch < NumChannels; ++ch)
        {
            a[ch] = s1[ch];
            b[ch] = s2[ch];
        }
        const auto gPlusR2 = g + R2;
        for (int j = 0; j < n; ++j)
            for (int ch = 0; ch < NumChannels; ++ch)
            {
                const auto yHP = h * (channels[ch][j] - a[ch] * gPlusR2 - b[ch]);
                const auto yBP = yHP * g + a[ch];
                a[ch] = yHP * g + yBP;
                const auto yLP = yBP * g + b[ch];
                b[ch] = yBP * g + yLP;
                channels[ch][j] = yHP;
            }
        for (int ch = 0; ch < NumChannels; ++ch)
        {
            s1[ch] = a[ch];
            s2[ch] = b[ch];
        }
    }

    float coefficient() const noexcept { return g; }

private:
    // 1 / sqrt 2, formed in double as JUCE forms its default resonance, then rounded to float.
    static constexpr float resonance = static_cast<float> (1.0 / 1.4142135623730951);

    float g = 0.0f, h = 1.0f, R2 = 1.4142135f;
    float s1[2]{}, s2[2]{};
};
} // namespace brineflux
