#pragma once

#include <cmath>

namespace brineflux
{
// The echo repeats: each channel's echo, cross-fed with a little of the other, darkened by a
// 4500 Hz one-pole low-pass, soft-clipped with tanh and scaled by a Space-set amount, is added to
// the dry sample written back into the echo memory.
class EchoFeedback
{
public:
    void prepare (float fs) noexcept
    {
        echoDampingCoefficient = 1.0f - std::exp (-28274.334f / fs);
        echoDampingState[0] = 0.0f;
        echoDampingState[1] = 0.0f;
    }

    // Feedback amount for a Space value (0..1): 0.1 to 0.85.
    static float amountFor (float space) noexcept { return space * 0.75f + 0.1f; }

    // Value to write into channel ch's memory: dry plus the damped, saturated cross-mix of the
    // channel's own echo and the other channel's.
    float writeValue (int ch, float ownEcho, float otherEcho, float dry, float feedback) noexcept
    {
        const auto in = 0.78f * ownEcho + 0.22f * otherEcho;
        echoDampingState[ch] = echoDampingState[ch] + (in - echoDampingState[ch]) * echoDampingCoefficient;
        return dry + std::tanh (echoDampingState[ch]) * feedback;
    }

    float coefficient() const noexcept { return echoDampingCoefficient; }
    float state (int ch) const noexcept { return echoDampingState[ch]; }

private:
    float echoDampingCoefficient = 0.5f;
    float echoDampingState[2]{0.0f, 0.0f};
};
} // namespace brineflux
