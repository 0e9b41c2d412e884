// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

#include "../../maths/MathsBlock.h"

#include <juce_core/juce_core.h>

#include <limits>

namespace brineflux
{
// The static curve of a downward compressor, shared by both gain computers: a level (an envelope,
// linear) over the threshold by `over` dB is reduced by min (slope x over, maxReductionDb) dB,
// scaled by an amount (0..1); at or below the threshold, or with the amount off, the gain is 1.
//
// gainFor is the definition, one sample at a time; gainsFor gives its bits a block at a time, with
// the logarithms and powers of ten of the samples that need them worked out together. Both take
// the same shortcuts, which skip the logarithm where its result is known: below
// `noReductionBelow` (clearly under the threshold) the gain is 1, and from `fullReductionFrom`
// (clearly over the point where the reduction reaches its cap) it is the cap's. Each shortcut
// lies a margin far wider than the logarithm's rounding from the point it stands for, so it gives
// exactly what the full computation would.
struct ReductionCurve
{
    float thresholdDb, slope, maxReductionDb;
    float noReductionBelow;
    float fullReductionFrom = std::numeric_limits<float>::infinity(); // infinity: no such shortcut

    // At or below this amount, nothing is reduced.
    static constexpr float amountOff = 0.0001f;

    static bool isOn (float amount) noexcept { return amount > amountOff; }

    // Whether a level needs the logarithm (a NaN level does not: it is silence to the curve).
    bool takesLogarithm (float level) const noexcept { return level >= noReductionBelow && level < fullReductionFrom; }

    float cappedGain (float amount) const noexcept { return maths::decibelsToGain (-maxReductionDb * amount); }

    // The power of ten of the gain for a level of levelDb decibels (one that is not under
    // noReductionBelow): 0, a gain of 1 exactly, at or below the threshold.
    float gainExponentFor (float levelDb, float amount) const noexcept
    {
        const auto over = levelDb - thresholdDb;
        const auto reduction = juce::jmin (slope * over, maxReductionDb);
        return over <= 0.0f ? 0.0f : maths::gainExponentOf (-reduction * amount);
    }

    float gainFor (float level, float amount) const noexcept
    {
        if (!isOn (amount) || !(level >= noReductionBelow))
            return 1.0f;
        if (level >= fullReductionFrom)
            return cappedGain (amount);
        return maths::exp10 (gainExponentFor (maths::gainToDecibels (level), amount));
    }

    // The cap's gain for the last amount asked for: the amount holds still most of the time.
    struct CappedGainCache
    {
        float amount = -1.0f, gain = 1.0f;
    };

    // gainFor of level[i] and amount[i] into gains[i], for i < n, bit for bit. gains may be level.
    void gainsFor (const float* level, const float* amount, float* gains, int n, CappedGainCache& capped) const noexcept
    {
        // The samples that take the logarithm are gathered a stretch at a time, into arrays on the
        // stack: 64 keeps them small while the block functions' calls are spread over many values.
        constexpr int stretch = 64;
        int index[stretch];
        float value[stretch];
        for (int start = 0; start < n; start += stretch)
        {
            const auto length = juce::jmin (stretch, n - start);
            int count = 0;
            for (int i = start; i < start + length; ++i)
            {
                const auto on = isOn (amount[i]);
                index[count] = i;
                value[count] = level[i];
                count += on && takesLogarithm (level[i]) ? 1 : 0;
                gains[i] = on && level[i] >= fullReductionFrom ? cappedGainFor (amount[i], capped) : 1.0f;
            }

            maths::log10Block (value, value, count);
            for (int k = 0; k < count; ++k)
                value[k] = gainExponentFor (maths::decibelsFromLog10 (value[k]), amount[index[k]]);
            maths::exp10Block (value, value, count);

            for (int k = 0; k < count; ++k)
                gains[index[k]] = value[k];
        }
    }

private:
    float cappedGainFor (float amount, CappedGainCache& capped) const noexcept
    {
        if (!juce::exactlyEqual (amount, capped.amount))
        {
            capped.amount = amount;
            capped.gain = cappedGain (amount);
        }
        return capped.gain;
    }
};
} // namespace brineflux
