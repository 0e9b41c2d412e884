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

        const auto q = stepFor (crush);
        crushHeldSample[ch] = q * std::round (t / q);
        crushHoldCounter[ch] = holdFor (crush);
        return crushHeldSample[ch];
    }

    static float stepFor (float crush) noexcept { return 2.0f / maths::exp2 (crush * (-10.0f) + 16.0f); }
    static int holdFor (float crush) noexcept { return (int) (maths::powThreeHalves (crush) * 23.0f); }

    int holdCounter (int ch) const noexcept { return crushHoldCounter[ch]; }

private:
    float crushHeldSample[2]{0.0f, 0.0f};
    int crushHoldCounter[2]{0, 0};
};
} // namespace brineflux
