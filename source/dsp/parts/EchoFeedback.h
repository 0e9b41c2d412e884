// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

#include "../../maths/MathsBlock.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <cstddef>

namespace brineflux
{
// The echo repeats: each channel's echo, cross-fed with a little of the other, darkened by a
// 4500 Hz one-pole low-pass, soft-clipped with tanh and scaled by a Space-set amount, is added to
// the dry sample written back into the echo memory. A part of the echo line, which asks it for
// every value it writes.
class EchoFeedback
{
public:
    static constexpr float ownShare = 0.78f, otherShare = 0.22f;

    void prepare (const juce::dsp::ProcessSpec& spec) noexcept
    {
        // 28274.334 is 2 pi x 4500 rounded to single precision, the coefficient's own rounding.
        constexpr float twoPiTimesDampingHz = 28274.334f;
        echoDampingCoefficient = 1.0f - maths::exp (-twoPiTimesDampingHz / (float) spec.sampleRate);
        reset();
    }

    void reset() noexcept
    {
        echoDampingState[0] = 0.0f;
        echoDampingState[1] = 0.0f;
    }

    // Feedback amount for a Space value (0..1): 0.1 to 0.85.
    static float amountFor (float space) noexcept { return space * 0.75f + 0.1f; }

    // One step of a channel's damping low-pass from state, on the cross-mix of the channel's own
    // echo and the other channel's.
    static float damp (float state, float ownEcho, float otherEcho, float coefficient) noexcept
    {
        const auto in = ownShare * ownEcho + otherShare * otherEcho;
        return state + (in - state) * coefficient;
    }

    // Value to write into channel ch's memory: dry plus the damped, saturated cross-mix of the
    // channel's own echo and the other channel's.
    float writeValue (int ch, float ownEcho, float otherEcho, float dry, float feedback) noexcept
    {
        echoDampingState[ch] = damp (echoDampingState[ch], ownEcho, otherEcho, echoDampingCoefficient);
        return dry + maths::tanh (echoDampingState[ch]) * feedback;
    }

    // The values to write for runs of n damped values of channels 0 .. NumChannels - 1 (states
    // that damp gave, in a loop of the caller's that takes the state out and gives it back),
    // in place: dry plus their tanh times each sample's feedback amount, the tanh over the runs
    // at once. Runs of `stride` values lie one after another in damped, so that runs of that
    // length make one call.
    template <int NumChannels, std::size_t stride>
    static void saturate (float (*damped)[stride], const float* const* dry, const float* feedback, int n) noexcept
    {
        if (n == (int) stride)
            maths::tanhBlock (damped[0], damped[0], NumChannels * (int) stride);
        else
            for (int ch = 0; ch < NumChannels; ++ch)
                maths::tanhBlock (damped[ch], damped[ch], n);

        for (int ch = 0; ch < NumChannels; ++ch)
            for (int j = 0; j < n; ++j)
                damped[ch][j] = dry[ch][j] + damped[ch][j] * feedback[j];
    }

    void setState (int ch, float state) noexcept { echoDampingState[ch] = state; }

    float coefficient() const noexcept { return echoDampingCoefficient; }
    float state (int ch) const noexcept { return echoDampingState[ch]; }

private:
    float echoDampingCoefficient = 0.5f;
    float echoDampingState[2]{0.0f, 0.0f};
};
} // namespace brineflux
