// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

#include "../../maths/Maths.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace brineflux
{
// Bit-depth and sample-hold crusher: quantises to 2^(16 - 10 C) steps across -1..1 and holds
// each value for int(23 C^1.5) further samples. A run that is under way when the crush amount
// switches off resumes where it stopped when it comes back. A part of the final chain.
class Crusher
{
public:
    void prepare (const juce::dsp::ProcessSpec&) noexcept { reset(); }

    void reset() noexcept
    {
        crushHeldSample[0] = crushHeldSample[1] = 0.0f;
        crushHoldCounter[0] = crushHoldCounter[1] = 0;
    }

    float process (int ch, float t, float crush) noexcept
    {
        if (crush <= 0.0001f)
            return t;

        if (crushHoldCounter[ch] > 0)
        {
            --crushHoldCounter[ch];
            return crushHeldSample[ch];
        }

        const auto& forCrush = settingsFor (crush);
        crushHeldSample[ch] = forCrush.step * std::round (t / forCrush.step);
        crushHoldCounter[ch] = forCrush.hold;
        return crushHeldSample[ch];
    }

    static float stepFor (float crush) noexcept { return 2.0f / maths::exp2 (crush * (-10.0f) + 16.0f); }
    static int holdFor (float crush) noexcept { return (int) (maths::powThreeHalves (crush) * 23.0f); }

    int holdCounter (int ch) const noexcept { return crushHoldCounter[ch]; }

private:
    // The step and the hold for the last crush amount asked for: the amount holds still most of
    // the time, and each new held value would otherwise take a power of two and a power of 3/2.
    struct Settings
    {
        float crush = -1.0f, step = 1.0f;
        int hold = 0;
    };

    const Settings& settingsFor (float crush) noexcept
    {
        if (!juce::exactlyEqual (crush, settings.crush))
            settings = {crush, stepFor (crush), holdFor (crush)};
        return settings;
    }

    Settings settings;
    float crushHeldSample[2]{0.0f, 0.0f};
    int crushHoldCounter[2]{0, 0};
};
} // namespace brineflux
