// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

#include "../EngineBlock.h"
#include "../../maths/MathsBlock.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <cstdint>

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
    // the channels' LFOs side by side, in vector lanes), then all their sines at once.
    // The echo line's chunk: an echo shorter than it (64 samples, 1.3 ms at 48 kHz; the shortest
    // the tempo sets, an eighth note at 300 BPM, is 100 ms) takes the slower sample-by-sample
    // path, and the sines of six LFOs over it are one run of 384 on the stack.
    static constexpr int maxBlock = 64;

    template <int NumChannels> void fill (float* const* out, int n) noexcept
    {
        constexpr int lfos = 3 * NumChannels;
        // The LFOs side by side in groups of four vector lanes (the lanes past the last LFO idle).
        constexpr int groups = (lfos + 3) / 4;
        Phases phases[arraySize<groups>]{}, increments[arraySize<groups>]{};
        auto incrementsBelowATurn = true;
        for (int ch = 0; ch < NumChannels; ++ch)
            for (int lfo = 0; lfo < 3; ++lfo)
            {
                const auto k = 3 * ch + lfo;
                phases[k / 4][k % 4] = lfoPhases[lfo][ch];
                increments[k / 4][k % 4] = lfoRates[lfo][ch] * phaseIncrementPerHz;
                incrementsBelowATurn = incrementsBelowATurn && increments[k / 4][k % 4] < twoPi;
            }

        // Each LFO's phases, then sines, in a row of n of its own (LFO k's from sines + k * n):
        // the phases of one LFO a few samples apart mostly lie in one quarter turn, where the sine
        // block works out one polynomial for all of a vector's lanes instead of two.
        float sines[arraySize<lfos * maxBlock>];
        for (int j = 0; j < n; ++j)
            for (int g = 0; g < groups; ++g)
            {
                // wrap() in every lane: a phase (below a turn) plus an increment below a turn is
                // below two turns, so it is the sum itself below one turn, less a turn above.
                const Phases stepped = increments[g] + phases[g];
                const Mask underATurn = stepped < twoPi;
                const Phases lessATurn = stepped - twoPi;
                phases[g] = (Phases) (((Mask) stepped & underATurn) | ((Mask) lessATurn & ~underATurn));
                if (!incrementsBelowATurn)
                    for (int lane = 0; lane < 4; ++lane)
                        phases[g][lane] = wrap (stepped[lane]);
                for (int lane = 0; lane < 4 && 4 * g + lane < lfos; ++lane)
                    sines[(4 * g + lane) * n + j] = phases[g][lane];
            }
        maths::sinBlock (sines, sines, lfos * n);

        for (int ch = 0; ch < NumChannels; ++ch)
        {
            for (int lfo = 0; lfo < 3; ++lfo)
            {
                const auto k = 3 * ch + lfo;
                lfoPhases[lfo][ch] = phases[k / 4][k % 4];
            }

            const auto* s0 = sines + 3 * ch * n;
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
    // Four LFOs' phases and the comparison masks of fill (GCC/Clang vector types).
    typedef float Phases __attribute__ ((vector_size (16)));
    typedef std::int32_t Mask __attribute__ ((vector_size (16)));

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
