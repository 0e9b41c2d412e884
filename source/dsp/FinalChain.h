#pragma once

#include "GritDynamics.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace brineflux
{
// The wet path after the echo and the reverb: blend (Space), drive with a DC tracker and a
// Grit crossfade, tone low-pass, dynamics and crusher, trim, and a 150 Hz low cut.
class FinalChain
{
public:
    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        toneSampleRate = spec.sampleRate;
        const auto fs = (float) spec.sampleRate;
        toneCoefficient = toneCoefficientFor (0.0f, fs);
        dcBlockCoefficient = 1.0f - std::exp (-62.831856f / fs);
        toneState[0] = toneState[1] = 0.0f;
        dcBlockState[0] = dcBlockState[1] = 0.0f;
        dynamics.prepare (fs);
        crusher.prepare();

        lowCutFilter.prepare (spec);
        lowCutFilter.setType (juce::dsp::StateVariableTPTFilterType::highpass);
        lowCutFilter.setCutoffFrequency (150.0f);
        lowCutFilter.reset();
    }

    // Once per block, from the Grit value at the block's last sample.
    void setGrit (float grit) noexcept { toneCoefficient = toneCoefficientFor (grit, (float) toneSampleRate); }

    // Tone low-pass cutoff: closes from 20 kHz as drive rises, reopens as crushing rises, and
    // stays below 0.45 x the sample rate.
    static float toneCoefficientFor (float grit, float fs) noexcept
    {
        const auto amounts = GritAmounts::of (grit);
        const auto cutoff = 20000.0f * std::pow (0.16f, amounts.drive) * (1.0f + 1.4f * amounts.crush);
        const auto fc = juce::jmin (0.45f * fs, cutoff);
        return 1.0f - std::exp (fc * (-6.2831855f) / fs);
    }

    // Asymmetric tanh drive normalised by tanh of its gain (1 at D = 0, 9 at D = 1).
    static float drive (float x, float driveAmount) noexcept
    {
        const auto gain = 1.0f + 8.0f * driveAmount;
        return drive (x, driveAmount, gain, std::tanh (gain));
    }

    static float drive (float x, float driveAmount, float gain, float normaliser) noexcept
    {
        const auto y = gain * x;
        return std::tanh (y + 0.18f * driveAmount * y * y) / normaliser;
    }

    // What the chain reads for a block: per channel echo, reverb and dry; the control lanes; the
    // ducking gain shared by all channels.
    struct Inputs
    {
        const float* const* echo;
        const float* const* reverb;
        const float* const* dry;
        const float* space;
        const float* grit;
        const float* dryMix;
        const float* wetMix;
        const float* duckGain;
    };

    // A whole block: each channel's wet signal, ducked, mixed with its dry signal into out.
    // Channels share nothing but the controls, so both run side by side in one pass.
    void process (const Inputs& in, float* const* out, int numChannels, int numSamples) noexcept
    {
        if (numChannels == 2)
            processChannels<2> (in, out, numSamples);
        else if (numChannels == 1)
            processChannels<1> (in, out, numSamples);
    }

    // One sample of channel ch: echo and reverb in, the filtered wet signal out.
    float processSample (int ch, float echo, float reverb, float space, float grit) noexcept
    {
        const auto x = blend (echo, reverb, space);
        updateGrit (grit);
        const auto s = drive (x, amounts.drive, driveGain, driveNormaliser);
        return afterDrive (ch, x, s, amounts);
    }

    // Echo and reverb blended, Space weighting the reverb (0.35 to 0.8).
    static float blend (float echo, float reverb, float space) noexcept
    {
        const auto w = space * 0.45f + 0.35f;
        return (1.0f - w) * echo + w * reverb;
    }

    float getToneCoefficient() const noexcept { return toneCoefficient; }
    float getDcBlockCoefficient() const noexcept { return dcBlockCoefficient; }
    float getToneState (int ch) const noexcept { return toneState[ch]; }
    float getDcBlockState (int ch) const noexcept { return dcBlockState[ch]; }
    const GritDynamics& getDynamics() const noexcept { return dynamics; }
    const Crusher& getCrusher() const noexcept { return crusher; }

private:
    template <int NumChannels> void processChannels (const Inputs& in, float* const* out, int numSamples) noexcept
    {
        // Per chunk, the stateless part (blend and drive, with its tanh) runs first in a tight
        // loop, then the stateful part (DC tracker, tone, dynamics, crusher, low cut, mix).
        constexpr int chunk = 64;
        float blended[NumChannels][chunk], driven[NumChannels][chunk];
        GritAmounts amountsAt[chunk];

        for (int start = 0; start < numSamples; start += chunk)
        {
            const auto length = juce::jmin (chunk, numSamples - start);
            for (int j = 0; j < length; ++j)
            {
                const auto i = start + j;
                updateGrit (in.grit[i]);
                amountsAt[j] = amounts;
                for (int ch = 0; ch < NumChannels; ++ch)
                {
                    blended[ch][j] = blend (in.echo[ch][i], in.reverb[ch][i], in.space[i]);
                    driven[ch][j] = drive (blended[ch][j], amounts.drive, driveGain, driveNormaliser);
                }
            }

            // The stateful part in three passes: DC tracker, tone and the dynamics' envelopes; the
            // dynamics' gains, whose logarithms need no state; then crusher, trim, low cut and mix.
            float toned[NumChannels][chunk], envelope[NumChannels][chunk], gain[NumChannels][chunk];
            for (int j = 0; j < length; ++j)
                for (int ch = 0; ch < NumChannels; ++ch)
                {
                    toned[ch][j] = toneStep (ch, blended[ch][j], driven[ch][j], amountsAt[j].drive);
                    envelope[ch][j] = dynamics.follow (ch, toned[ch][j], amountsAt[j].drive);
                }

            for (int j = 0; j < length; ++j)
                for (int ch = 0; ch < NumChannels; ++ch)
                    gain[ch][j] = dynamics.gainFor (envelope[ch][j], amountsAt[j].drive);

            for (int j = 0; j < length; ++j)
            {
                const auto i = start + j;
                float result[NumChannels];
                for (int ch = 0; ch < NumChannels; ++ch)
                {
                    const auto wet = finish (ch, toned[ch][j] * gain[ch][j], amountsAt[j]);
                    result[ch] = in.dry[ch][i] * in.dryMix[i] + (wet * in.duckGain[i]) * in.wetMix[i];
                }
                for (int ch = 0; ch < NumChannels; ++ch)
                    out[ch][i] = result[ch];
            }
        }
    }

    // Grit holds still most of the time: its amounts and the drive's normaliser are recomputed
    // only when the lane moves.
    void updateGrit (float grit) noexcept
    {
        if (juce::exactlyEqual (grit, cachedGrit))
            return;

        cachedGrit = grit;
        amounts = GritAmounts::of (grit);
        driveGain = 1.0f + 8.0f * amounts.drive;
        driveNormaliser = std::tanh (driveGain);
    }

    // From the driven signal s of the blend x to the filtered wet signal of channel ch.
    float afterDrive (int ch, float x, float s, GritAmounts a) noexcept
    {
        return finish (ch, dynamics.process (ch, toneStep (ch, x, s, a.drive), a.drive), a);
    }

    // DC tracker, the Grit crossfade from the blend x to the driven signal s without its DC, and
    // the tone low-pass.
    float toneStep (int ch, float x, float s, float drive) noexcept
    {
        dcBlockState[ch] = dcBlockState[ch] + (s - dcBlockState[ch]) * dcBlockCoefficient;
        const auto m = x + drive * ((s - dcBlockState[ch]) - x);

        toneState[ch] = toneState[ch] + (m - toneState[ch]) * toneCoefficient;
        return toneState[ch];
    }

    // Crusher, trim and low cut of the dynamics' output t.
    float finish (int ch, float t, GritAmounts a) noexcept
    {
        t = crusher.process (ch, t, a.crush);
        const auto u = t * ((a.drive * (-0.16f) + 1.0f) + a.crush * (-0.1f));
        return lowCutFilter.processSample (ch, u);
    }

    double toneSampleRate = 44100.0;
    float toneCoefficient = 1.0f;
    float dcBlockCoefficient = 0.001f;
    float toneState[2]{0.0f, 0.0f};
    float dcBlockState[2]{0.0f, 0.0f};
    GritDynamics dynamics;
    Crusher crusher;
    juce::dsp::StateVariableTPTFilter<float> lowCutFilter;

    float cachedGrit = -1.0f;
    GritAmounts amounts{0.0f, 0.0f};
    float driveGain = 1.0f;
    float driveNormaliser = std::tanh (1.0f);
};
} // namespace brineflux
