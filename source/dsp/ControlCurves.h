#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <optional>

namespace brineflux
{
// Level of the dry path in the output mix for a Melt value m (0..1): 1 up to 0.6, then a half
// cosine down to 0.7079 (-3 dB) at m = 1.
inline float dryMixForMelt (float m) noexcept
{
    if (m <= 0.6f)
        return 1.0f;

    constexpr float span = 1.0f - 0.6f;
    const auto t = juce::jlimit (0.0f, 1.0f, (m - 0.6f) / span);
    return 1.0f + (-0.2921f) * (0.5f + (-0.5f) * std::cos (t * juce::MathConstants<float>::pi));
}

// Level of the wet path in the output mix: a quarter sine that reaches 0.9724 at m = 1.
inline float wetMixForMelt (float m) noexcept { return std::sin (m * 0.85f * juce::MathConstants<float>::halfPi); }

// Samples per beat at the host tempo: 120 BPM without one, clamped to 20..300 BPM before the
// division. A tempo that is not a number counts as no tempo.
inline float samplesPerBeatAt (std::optional<double> hostBpm, double sampleRate) noexcept
{
    auto bpm = 120.0;
    if (hostBpm.has_value() && !std::isnan (*hostBpm))
        bpm = juce::jlimit (20.0, 300.0, *hostBpm);

    return (float) ((60.0 / bpm) * sampleRate);
}
} // namespace brineflux
