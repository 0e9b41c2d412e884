// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

#include "EngineBlock.h"
#include "../maths/Maths.h"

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
    static constexpr float lookaheadSeconds = 0.003f;
    static constexpr float attackSeconds = 0.002f;
    static constexpr float releaseSeconds = 0.14f;
    static constexpr float thresholdDb = -32.0f;
    static constexpr float slope = 0.9f; // dB of reduction per dB above the threshold
    static constexpr float maxReductionDb = 28.0f;

    // Sets the coefficients and the lookahead for the sample rate, then resets.
    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        const auto fs = (float) spec.sampleRate;
        duckAttackCoefficient = maths::exp (-1.0f / (attackSeconds * fs));
        duckReleaseCoefficient = maths::exp (-1.0f / (releaseSeconds * fs));

        lookaheadSamples = (int) std::lround (lookaheadSeconds * fs);
        lookaheadDelay.setMaximumDelayInSamples (juce::jmax (0, lookaheadSamples) + 1);
        lookaheadDelay.prepare (spec);
        lookaheadDelay.setDelay ((float) lookaheadSamples);
        reset();
    }

    // Clears the lookahead's memory and the detector's envelope.
    void reset() noexcept
    {
        lookaheadDelay.reset();
        duckEnvelope = 0.0f;
    }

    // The lookahead in samples, which is also the latency the plug-in reports.
    int getLatencySamples() const noexcept { return lookaheadSamples; }

    // Reads the host's input and the melt lane; writes dry and duckGain.
    //
    // This is where audio enters the engine. A NaN or infinite input sample (a broken plug-in
    // upstream can send them) would otherwise poison the echo memory, its feedback loop and the
    // reverb for good; it counts as silence instead, so the effect carries on by itself.
    void process (const EngineBlock& block) noexcept
    {
        const auto numChannels = block.numChannels, numSamples = block.numSamples;
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                block.dry[ch][i] = finiteOrSilence (block.host[ch][i]);

        // The detector hears the mean of the undelayed channels...
        const auto channelCount = (float) numChannels;
        auto envelope = duckEnvelope;
        for (int i = 0; i < numSamples; ++i)
        {
            auto sum = 0.0f;
            for (int ch = 0; ch < numChannels; ++ch)
                sum = sum + block.dry[ch][i];

            const auto level = std::abs (sum / channelCount);
            const auto a = level > envelope ? duckAttackCoefficient : duckReleaseCoefficient;
            envelope = a * envelope + (1.0f - a) * level;
            block.duckGain[i] = envelope;
        }
        duckEnvelope = envelope;

        // The gains, with their logarithms, in a pass of their own: the envelope loop above then
        // carries no library calls.
        const auto* meltLane = block.lane (melt);
        for (int i = 0; i < numSamples; ++i)
            block.duckGain[i] = gainFor (block.duckGain[i], meltLane[i]);

        // ...then the same samples go through the lookahead, in place.
        delayInPlace (block.dry, numChannels, numSamples);
    }

    // While the plug-in is bypassed: the host's input goes through the lookahead alone, in place,
    // so the bypassed signal keeps the latency that the host compensates. The delay keeps holding
    // the latest input, so when the engine takes over again its dry path carries on from exactly
    // where the bypassed output stopped: no input is repeated or dropped at either switch. The
    // envelope stays as it is, like the rest of the engine. Non-finite samples count as silence
    // here too, or they would reach the echo memory once the engine runs again.
    void processBypassed (const EngineBlock& block) noexcept
    {
        for (int ch = 0; ch < block.numChannels; ++ch)
            for (int i = 0; i < block.numSamples; ++i)
                block.host[ch][i] = finiteOrSilence (block.host[ch][i]);

        delayInPlace (block.host, block.numChannels, block.numSamples);
    }

    // The gain computer: envelope (linear amplitude) and Melt (0..1) to a linear gain.
    static float gainFor (float envelope, float meltValue) noexcept
    {
        if (!(meltValue > 0.0001f && envelope > 0.0f))
            return 1.0f;

        // Clearly below the -32 dBFS threshold (the margin is far wider than the logarithm's
        // rounding) there is nothing to reduce, and no logarithm to take.
        if (envelope < 0.0251f)
            return 1.0f;

        const auto over = maths::gainToDecibels (envelope) - thresholdDb;
        if (over <= 0.0f)
            return 1.0f;

        const auto reduction = juce::jmin (slope * over, maxReductionDb);
        return maths::decibelsToGain (-reduction * meltValue);
    }

    float getEnvelope() const noexcept { return duckEnvelope; }

private:
    static float finiteOrSilence (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

    void delayInPlace (float* const* channels, int numChannels, int numSamples) noexcept
    {
        juce::dsp::AudioBlock<float> audio (channels, (size_t) numChannels, (size_t) numSamples);
        lookaheadDelay.process (juce::dsp::ProcessContextReplacing<float> (audio));
    }

    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::None> lookaheadDelay{512};
    int lookaheadSamples = 0;
    float duckAttackCoefficient = 0.99f;
    float duckReleaseCoefficient = 0.9999f;
    float duckEnvelope = 0.0f;
};
} // namespace brineflux
