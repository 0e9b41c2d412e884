// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#include "dsp/parts/DriftLfos.h"
#include "dsp/parts/EchoFeedback.h"

#include <gtest/gtest.h>

#include <cmath>

using brineflux::DriftLfos;
using brineflux::EchoFeedback;

TEST (DriftLfos, StartFromTheirOffsetsAndAdvanceBeforeUse)
{
    DriftLfos lfos;
    lfos.prepare ({44100.0, 512, 2});
    const auto inc = lfos.incrementPerHz();
    // The increment per hertz is 2π over the sample rate, so an LFO at r Hz moves r × 2π / 44100
    // radians each sample.
    EXPECT_EQ (inc, DriftLfos::twoPi / 44100.0f);
    lfos.next (0);
    lfos.next (1);

    const float offsets[3][2]{{0.0f, 0.11f}, {0.0f, 0.63f}, {0.0f, 1.42f}};
    // Channel 0 of every LFO starts at phase zero and channel 1 at 0.11, 0.63 and 1.42; after one
    // advance each phase is its offset plus one increment.
    for (int lfo = 0; lfo < 3; ++lfo)
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (lfos.phase (lfo, ch), lfos.lfoRates[lfo][ch] * inc + offsets[lfo][ch]) << lfo << "/" << ch;
}

TEST (DriftLfos, PhasesWrapExactlyLikeFmod)
{
    // Run long enough for every LFO to wrap many times, and compare with a plain fmod reading.
    DriftLfos lfos;
    lfos.prepare ({8000.0, 512, 2});
    float reference[3]{0.11f, 0.63f, 1.42f};
    const auto inc = lfos.incrementPerHz();
    for (int i = 0; i < 200000; ++i)
    {
        lfos.next (1);
        for (int lfo = 0; lfo < 3; ++lfo)
        {
            // The comparison is exact, so the LFOs' wrap into [0, 2π) must round exactly as fmod
            // does.
            reference[lfo] = std::fmod (lfos.lfoRates[lfo][1] * inc + reference[lfo], DriftLfos::twoPi);
            ASSERT_EQ (lfos.phase (lfo, 1), reference[lfo]) << "lfo " << lfo << " sample " << i;
            ASSERT_GE (lfos.phase (lfo, 1), 0.0f);
            ASSERT_LT (lfos.phase (lfo, 1), DriftLfos::twoPi);
        }
    }
}

TEST (DriftLfos, SwingTheDelayBySixteenMillisecondsAtMost)
{
    DriftLfos lfos;
    lfos.prepare ({44100.0, 512, 2});
    float lowest = 1.0f, highest = -1.0f;
    for (int i = 0; i < 44100 * 6; ++i)
    {
        const auto m = lfos.next (0);
        lowest = std::min (lowest, m);
        highest = std::max (highest, m);
    }
    EXPECT_LE (highest, 0.01607f);
    EXPECT_GE (lowest, -0.01607f);
    // next returns the swing in seconds: 661.5 samples at 44.1 kHz is 0.015 s.
    EXPECT_GT (highest * 44100.0f, 661.5f) << "the slow LFO alone reaches 661.5 samples";
}

TEST (EchoFeedback, DampsAtFortyFiveHundredHertzAndScalesWithSpace)
{
    EchoFeedback feedback;
    feedback.prepare ({44100.0, 512, 2});
    // These values match 1 − exp(−2π × 4500 / rate): 0.6411 at 44.1 kHz gives 0.473309, and 0.5890
    // at 48 kHz gives 0.445145.
    EXPECT_NEAR (feedback.coefficient(), 0.473309f, 1.0e-6f);
    feedback.prepare ({48000.0, 512, 2});
    EXPECT_NEAR (feedback.coefficient(), 0.445145f, 1.0e-6f);

    EXPECT_EQ (EchoFeedback::amountFor (0.0f), 0.1f);
    EXPECT_EQ (EchoFeedback::amountFor (1.0f), 0.85f);

    // Right after preparation the first write is tanh (in x coefficient) x feedback, added to dry.
    const auto written = feedback.writeValue (0, 0.5f, 0.5f, 0.25f, 0.85f);
    // The state starts at zero, so the low-pass output is just its 0.78/0.22 mix of the two inputs
    // times the coefficient.
    EXPECT_EQ (written, 0.25f + brineflux::maths::tanh ((0.78f * 0.5f + 0.22f * 0.5f) * feedback.coefficient()) * 0.85f);
}
