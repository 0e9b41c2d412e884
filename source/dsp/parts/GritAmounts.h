// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

#include "../../maths/Maths.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace brineflux
{
// Drive and crush amounts of a Grit value: the drive rises over 0..0.55, the crush over 0.45..1.
struct GritAmounts
{
    float drive;
    float crush;

    static GritAmounts of (float grit) noexcept
    {
        const auto g = juce::jlimit (0.0f, 1.0f, grit);
        return {juce::jlimit (0.0f, 1.0f, g / 0.55f), juce::jlimit (0.0f, 1.0f, (g - 0.45f) / 0.55f)};
    }
};

// The drive's asymmetric tanh curve for a drive amount D: gain 1 + 8 D, normalised by tanh of the
// gain, so that full scale stays near full scale. The gain and normaliser are worked out once per
// amount, since the amount holds still most of the time.
struct DriveCurve
{
    float amount = 0.0f;
    float gain = 1.0f;
    float normaliser = maths::tanh (1.0f);

    static DriveCurve of (float driveAmount) noexcept
    {
        const auto gain = 1.0f + 8.0f * driveAmount;
        return {driveAmount, gain, maths::tanh (gain)};
    }

    float operator() (float x) const noexcept { return maths::tanh (argument (x)) / normaliser; }

    // What the curve takes the tanh of, for block processing: the curve is tanh of it / normaliser.
    float argument (float x) const noexcept
    {
        const auto y = gain * x;
        return y + 0.18f * amount * y * y;
    }
};
} // namespace brineflux
