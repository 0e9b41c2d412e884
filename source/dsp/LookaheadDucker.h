#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace brineflux
{
// Delays the input by a fixed ~3 ms lookahead (the dry signal of the engine, and the plug-in's
// latency) and turns the level of the undelayed input into a ducking gain for the wet path:
// 0.9 dB of reduction per dB above -32 dBFS, at most 28 dB, scaled by Melt.
class LookaheadDucker
{
public:
    // Sets the coefficients and the lookahead for the sample rate and clears the delay and the
    // envelope. Returns the lookahead in samples, which is also the latency to report.
    int prepare (const juce::dsp::ProcessSpec& spec)
    {
        const auto fs = (float) spec.sampleRate;
        duckAttackCoefficient = std::exp (-1.0f / (0.002f * fs));
        duckReleaseCoefficient = std::exp (-1.0f / (0.14f * fs));
        duckEnvelope = 0.0f;

        lookaheadSamples = (int) std::lround (0.003f * fs);
        lookaheadDelay.setMaximumDelayInSamples (juce::jmax (0, lookaheadSamples) + 1);
        lookaheadDelay.prepare (spec);
        lookaheadDelay.setDelay ((float) lookaheadSamples);
        lookaheadDelay.reset();
        return lookaheadSamples;
    }

    // One block: delays each channel's input into dry, and writes the ducking gain of every
    // sample, from the mean of the undelayed channels, into gain.
    //
    // This is where audio enters the engine. A NaN or infinite input sample (a broken plug-in
    // upstream can send them) would otherwise poison the echo memory, its feedback loop and the
    // reverb for good; it counts as silence instead, so the effect carries on by itself.
    void process (const float* const* input, float* const* dry, float* gain, const float* melt, int numChannels, int numSamples) noexcept
    {
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                dry[ch][i] = finiteOrSilence (input[ch][i]);

        // The detector hears the undelayed input...
        const auto channelCount = (float) numChannels;
        auto envelope = duckEnvelope;
        for (int i = 0; i < numSamples; ++i)
        {
            auto sum = 0.0f;
            for (int ch = 0; ch < numChannels; ++ch)
                sum = sum + dry[ch][i];

            const auto level = std::abs (sum / channelCount);
            const auto a = level > envelope ? duckAttackCoefficient : duckReleaseCoefficient;
            envelope = a * envelope + (1.0f - a) * level;
            gain[i] = envelope;
        }
        duckEnvelope = envelope;

        // The gains, with their logarithms, in a pass of their own: the envelope loop above then
        // carries no library calls.
        for (int i = 0; i < numSamples; ++i)
            gain[i] = gainFor (gain[i], melt[i]);

        // ...then the same samples go through the lookahead, in place.
        juce::dsp::AudioBlock<float> block (dry, (size_t) numChannels, (size_t) numSamples);
        lookaheadDelay.process (juce::dsp::ProcessContextReplacing<float> (block));
    }

    // While the plug-in is bypassed: the input goes through the lookahead alone, in place, so the
    // bypassed signal keeps the latency that the host compensates. The delay keeps holding the
    // latest input, so when the engine takes over again its dry path carries on from exactly
    // where the bypassed output stopped: no input is repeated or dropped at either switch. The
    // envelope stays as it is, like the rest of the engine. Non-finite samples count as silence
    // here too, or they would reach the echo memory once the engine runs again.
    void processBypassed (float* const* channels, int numChannels, int numSamples) noexcept
    {
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                channels[ch][i] = finiteOrSilence (channels[ch][i]);

        juce::dsp::AudioBlock<float> block (channels, (size_t) numChannels, (size_t) numSamples);
        lookaheadDelay.process (juce::dsp::ProcessContextReplacing<float> (block));
    }

    // The gain computer: envelope (linear amplitude) and Melt (0..1) to a linear gain.
    static float gainFor (float envelope, float melt) noexcept
    {
        if (!(melt > 0.0001f && envelope > 0.0f))
            return 1.0f;

        // Clearly below the -32 dBFS threshold (the margin is far wider than the logarithm's
        // rounding) there is nothing to reduce, and no logarithm to take.
        if (envelope < 0.0251f)
            return 1.0f;

        const auto over = juce::Decibels::gainToDecibels (envelope) + 32.0f;
        if (over <= 0.0f)
            return 1.0f;

        const auto reduction = juce::jmin (0.9f * over, 28.0f);
        return juce::Decibels::decibelsToGain (-reduction * melt);
    }

    static float finiteOrSilence (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

    float getEnvelope() const noexcept { return duckEnvelope; }

private:
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::None> lookaheadDelay{512};
    int lookaheadSamples = 0;
    float duckAttackCoefficient = 0.99f;
    float duckReleaseCoefficient = 0.9999f;
    float duckEnvelope = 0.0f;
};
} // namespace brineflux
