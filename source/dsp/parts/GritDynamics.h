// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

#include "Choose.h"
#include "ReductionCurve.h"
#include "../../maths/Maths.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace brineflux
{
// Feed-forward compressor: 2:1 above -24 dBFS, at most 6 dB, scaled by the drive amount. Its
// envelope freezes while the drive amount is off. A part of the final chain, which runs the
// envelopes over a stretch of samples first (follow) and then works out their gains, with their
// logarithms, in a pass of their own (gainsFor, a block at a time, as gainFor gives each).
class GritDynamics
{
public:
    static constexpr float attackSeconds = 0.01f;
    static constexpr float releaseSeconds = 0.2f;

    void prepare (const juce::dsp::ProcessSpec& spec) noexcept
    {
        const auto fs = (float) spec.sampleRate;
        levelAttackCoefficient = maths::exp (-1.0f / (attackSeconds * fs));
        levelReleaseCoefficient = maths::exp (-1.0f / (releaseSeconds * fs));
        reset();
    }

    void reset() noexcept
    {
        levelEnvelope[0] = 0.0f;
        levelEnvelope[1] = 0.0f;
    }

    // Advances channel ch's envelope by the sample t (only while the drive is on) and returns it.
    float follow (int ch, float t, float drive) noexcept
    {
        if (!isOn (drive))
            return levelEnvelope[ch];

        // Both steps, then the one that applies: the choice waits for no multiplication.
        const auto a = std::abs (t);
        const auto e = levelEnvelope[ch];
        const auto attack = levelAttackCoefficient * e + (1.0f - levelAttackCoefficient) * a;
        const auto release = levelReleaseCoefficient * e + (1.0f - levelReleaseCoefficient) * a;
        levelEnvelope[ch] = chooseIfGreater (a, e, attack, release);
        return levelEnvelope[ch];
    }

    // The gain for an envelope value: 1 while the drive is off or where no reduction applies, and
    // t * 1 is t exactly.
    float gainFor (float e, float drive) const noexcept { return curve.gainFor (e, drive); }

    // gainFor of e[i] and drive[i] into gains[i], for i < n, bit for bit, with the logarithms and
    // powers of ten worked out a block at a time. gains may be e.
    void gainsFor (const float* e, const float* drive, float* gains, int n) noexcept { curve.gainsFor (e, drive, gains, n, capped); }

    float envelope (int ch) const noexcept { return levelEnvelope[ch]; }

private:
    static bool isOn (float drive) noexcept { return ReductionCurve::isOn (drive); }

    // 2:1 above -24 dBFS (half a dB of reduction per dB over), at most 6 dB. 0.063 lies clearly
    // below the threshold's 0.0631 (10^(-24/20)), 0.2515 clearly above 0.2512 (10^(-12/20)), where
    // the reduction reaches its 6 dB.
    static constexpr ReductionCurve curve{-24.0f, 0.5f, 6.0f, 0.063f, 0.2515f};

    float levelAttackCoefficient = 0.99f;
    float levelReleaseCoefficient = 0.9999f;
    float levelEnvelope[2]{0.0f, 0.0f};
    ReductionCurve::CappedGainCache capped;
};
} // namespace brineflux
