// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

#include "../EngineBlock.h"
#include "../../maths/MathsBlock.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace brineflux
{
// Three sine LFOs per echo channel that make the echo times wander: a slow sway of up to
// +-15 ms and two fast flutters below a millisecond. Channel 1 runs at other rates and starts
// at other phases than channel 0. A part of the echo line, which steps it once per sample.
class DriftLfos
{
public:
    static constexpr float twoPi = 6.2831855f;

    void prepare (const juce::dsp::ProcessSpec& spec) noexcept
    {
        phaseIncrementPerHz = twoPi / (float) spec.sampleRate;
        reset();
    }

    // Every LFO back to its start phase.
    void reset() noexcept
    {
        for (int lfo = 0; lfo < 3; ++lfo)
            for (int ch = 0; ch < 2; ++ch)
                lfoPhases[lfo][ch] = startPhases[lfo][ch];
    }

    // Advances the channel's three phases by one sample and returns the modulation in seconds
    // at full Drift (at most +-0.01607 s).
    float next (int ch) noexcept
    {
        for (int lfo = 0; lfo < 3; ++lfo)
            lfoPhases[lfo][ch] = wrap (lfoRates[lfo][ch] * phaseIncrementPerHz + lfoPhases[lfo][ch]);

        const auto s0 = maths::sin (lfoPhases[0][ch]);
        const auto s1 = maths::sin (lfoPhases[1][ch]);
        const auto s2 = maths::sin (lfoPhases[2][ch]);
        return (0.00075f * s1 + 0.015f * s0) + 0.00032f * s2;
    }

    // The modulation of the next n samples (n <= maxBlock) of channels 0 .. NumChannels - 1 into
    // out[ch], as n calls of next per channel would give it: the phases stepped one by one (all
    // the channels' LFOs side by side, as independent chains), then all their sines at once.
    // The echo line's chunk: an echo shorter than it (64 samples, 1.3 ms at 48 kHz; the shortest
    // the tempo sets, an eighth note at 300 BPM, is 100 ms) takes the slower sample-by-sample
    // path, and the sines of six LFOs over it are one run of 384 on the stack.
    static constexpr int maxBlock = 64;

    template <int NumChannels> void fill (float* const* out, int n) noexcept
    {
        constexpr int lfos = 3 * NumChannels;
        float phases[arraySize<lfos>], increments[arraySize<lfos>];
        for (int ch = 0; ch < NumChannels; ++ch)
            for (int lfo = 0; lfo < 3; ++lfo)
            {
                phases[3 * ch + lfo] = lfoPhases[lfo][ch];
                increments[3 * ch + lfo] = lfoRates[lfo][ch] * phaseIncrementPerHz;
            }

        // The phases of LFO k at n * k onwards, so that the sines are one run.
        float sines[arraySize<lfos * maxBlock>];
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < lfos; ++k)
            {
                phases[k] = wrap (increments[k] + phases[k]);
                sines[k * n + j] = phases[k];
            }
        maths::sinBlock (sines, sines, lfos * n);

        for (int ch = 0; ch < NumChannels; ++ch)
        {
            for (int lfo = 0; lfo < 3; ++lfo)
                lfoPhases[lfo][ch] = phases[3 * ch + lfo];

            const auto* s0 = sines + (3 * ch) * n;
            const auto* s1 = s0 + n;
            const auto* s2 = s1 + n;
            for (int j = 0; j < n; ++j)
                out[ch][j] = (0.00075f * s1[j] + 0.015f * s0[j]) + 0.00032f * s2[j];
        }
    }

    float phase (int lfo, int ch) const noexcept { return lfoPhases[lfo][ch]; }
    float incrementPerHz() const noexcept { return phaseIncrementPerHz; }

    // Rates in Hz, [lfo][channel]; never changed.
    const float lfoRates[3][2]{{0.19f, 0.23f}, {4.9f, 5.7f}, {7.3f, 8.1f}};

private:
    // fmod (x, 2pi) for a phase that has advanced by less than one turn: below 2 * 2pi the
    // remainder is exactly x - 2pi, so one subtraction gives fmod's result bit for bit.
    static float wrap (float x) noexcept
    {
        if (x < twoPi)
            return x;
        if (x < 2.0f * twoPi)
            return x - twoPi;
        return std::fmod (x, twoPi);
    }

    static constexpr float startPhases[3][2]{{0.0f, 0.11f}, {0.0f, 0.63f}, {0.0f, 1.42f}};

    float lfoPhases[3][2]{};
    float phaseIncrementPerHz = twoPi / 44100.0f;
};
} // namespace brineflux
