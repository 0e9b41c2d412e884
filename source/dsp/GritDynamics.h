#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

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

// Feed-forward compressor: 2:1 above -24 dBFS, at most 6 dB, scaled by the drive amount. Its
// envelope freezes while the drive amount is off.
class GritDynamics
{
public:
    void prepare (float fs) noexcept
    {
        levelAttackCoefficient = std::exp (-1.0f / (0.01f * fs));
        levelReleaseCoefficient = std::exp (-1.0f / (0.2f * fs));
        levelEnvelope[0] = 0.0f;
        levelEnvelope[1] = 0.0f;
    }

    float process (int ch, float t, float drive) noexcept { return t * gainFor (follow (ch, t, drive), drive); }

    // The two halves of process, for a caller that runs the envelopes over a stretch of samples
    // first and computes the gains, with their logarithms, in a pass of their own. follow
    // advances channel ch's envelope by the sample t (only while the drive is on) and returns it.
    float follow (int ch, float t, float drive) noexcept
    {
        if (!isOn (drive))
            return levelEnvelope[ch];

        const auto a = std::abs (t);
        const auto k = a > levelEnvelope[ch] ? levelAttackCoefficient : levelReleaseCoefficient;
        levelEnvelope[ch] = k * levelEnvelope[ch] + (1.0f - k) * a;
        return levelEnvelope[ch];
    }

    // The gain for an envelope value: 1 while the drive is off or where no reduction applies, and
    // t * 1 is t exactly.
    float gainFor (float e, float drive) noexcept
    {
        if (!isOn (drive))
            return 1.0f;

        // Clearly below -24 dBFS no reduction applies; clearly above -12 dBFS it is capped at
        // 6 dB. The margins are far wider than the logarithm's rounding, so both shortcuts give
        // exactly what the full computation would.
        if (e < 0.063f)
            return 1.0f;

        if (e >= 0.2515f)
        {
            if (!juce::exactlyEqual (drive, cappedDrive))
            {
                cappedDrive = drive;
                cappedGain = juce::Decibels::decibelsToGain (-6.0f * drive);
            }
            return cappedGain;
        }

        const auto over = juce::Decibels::gainToDecibels (e) + 24.0f;
        if (over <= 0.0f)
            return 1.0f;

        const auto reduction = juce::jmin (0.5f * over, 6.0f);
        return juce::Decibels::decibelsToGain (-reduction * drive);
    }

    float envelope (int ch) const noexcept { return levelEnvelope[ch]; }

private:
    static bool isOn (float drive) noexcept { return drive > 0.0001f; }

    float levelAttackCoefficient = 0.99f;
    float levelReleaseCoefficient = 0.9999f;
    float levelEnvelope[2]{0.0f, 0.0f};
    float cappedDrive = -1.0f;
    float cappedGain = 1.0f;
};

// Bit-depth and sample-hold crusher: quantises to 2^(16 - 10 C) steps across -1..1 and holds
// each value for int(23 C^1.5) further samples. A run that is under way when the crush amount
// switches off resumes where it stopped when it comes back.
class Crusher
{
public:
    void prepare() noexcept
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

    static float stepFor (float crush) noexcept { return 2.0f / std::exp2 (crush * (-10.0f) + 16.0f); }
    static int holdFor (float crush) noexcept { return (int) (std::pow (crush, 1.5f) * 23.0f); }

    int holdCounter (int ch) const noexcept { return crushHoldCounter[ch]; }

private:
    float crushHeldSample[2]{0.0f, 0.0f};
    int crushHoldCounter[2]{0, 0};
};
} // namespace brineflux
