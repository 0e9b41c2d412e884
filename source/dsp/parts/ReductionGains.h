// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

#include "../../maths/MathsBlock.h"

#include <juce_core/juce_core.h>

namespace brineflux
{
// The static curve of a downward compressor, for the gain computers' block paths: an envelope e
// over the threshold by `over` dB is reduced by min (slope x over, maxReductionDb) dB, scaled by an
// amount (0..1); at or below the threshold the gain is 1. Each step is rounded as the
// one-sample gain computers (gainFor) round it, with the logarithms and powers of ten a block at a
// time.
struct ReductionCurve
{
    float thresholdDb, slope, maxReductionDb;

    // values[k] holds a positive envelope on entry and its gain on return, for k < count; its
    // amount is amountLane[index[k]].
    void gainsInPlace (float* values, const int* index, const float* amountLane, int count) const noexcept
    {
        maths::log10Block (values, values, count);
        for (int k = 0; k < count; ++k)
        {
            const auto over = maths::decibelsFromLog10 (values[k]) - thresholdDb;
            const auto reduction = juce::jmin (slope * over, maxReductionDb);
            const auto decibels = -reduction * amountLane[index[k]];
            values[k] = over <= 0.0f ? 0.0f : maths::gainExponentOf (decibels); // 10^0 is 1
        }
        maths::exp10Block (values, values, count);
    }
};
} // namespace brineflux
