#pragma once

#include <cmath>

namespace brineflux
{
// Three sine LFOs per echo channel that make the echo times wander: a slow sway of up to
// +-15 ms and two fast flutters below a millisecond. Channel 1 runs at other rates and starts
// at other phases than channel 0.
class DriftLfos
{
public:
    static constexpr float twoPi = 6.2831855f;

    void prepare() noexcept
    {
        for (int lfo = 0; lfo < 3; ++lfo)
            for (int ch = 0; ch < 2; ++ch)
                lfoPhases[lfo][ch] = startPhases[lfo][ch];
    }

    // Phase increment per Hz at the given rate; the same for every sample of a block.
    static float incrementPerHz (double sampleRate) noexcept { return twoPi / (float) sampleRate; }

    // Advances the channel's three phases by one sample and returns the modulation in seconds
    // at full Drift (at most +-0.01607 s).
    float next (int ch, float incPerHz) noexcept
    {
        for (int lfo = 0; lfo < 3; ++lfo)
            lfoPhases[lfo][ch] = wrap (lfoRates[lfo][ch] * incPerHz + lfoPhases[lfo][ch]);

        const auto s0 = std::sin (lfoPhases[0][ch]);
        const auto s1 = std::sin (lfoPhases[1][ch]);
        const auto s2 = std::sin (lfoPhases[2][ch]);
        return (0.00075f * s1 + 0.015f * s0) + 0.00032f * s2;
    }

    float phase (int lfo, int ch) const noexcept { return lfoPhases[lfo][ch]; }

    // Rates in Hz, [lfo][channel]; never changed.
    const float lfoRates[3][2]{{0.19f, 0.23f}, {4.9f, 5.7f}, {7.3f, 8.1f}};

private:
    // fmod (x, 2pi) for a phase that has advanced by less than one turn: below 2 * 2pi the
    // remainder is exactly x - 2pi, so one subtraction gives fmod's result bit for bit.
    static float wrap (float x) noexcept
    {
        if (x < twoPi)
            return x;
        if (x < 2.0f * twoPi)
            return x - twoPi;
        return std::fmod (x, twoPi);
    }

    static constexpr float startPhases[3][2]{{0.0f, 0.11f}, {0.0f, 0.63f}, {0.0f, 1.42f}};

    float lfoPhases[3][2]{};
};
} // namespace brineflux
