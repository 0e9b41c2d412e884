// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

#include "EngineBlock.h"
#include "parts/Choose.h"
#include "parts/ReductionCurve.h"
#include "../maths/Maths.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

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

    // 0.0251 lies clearly below the threshold's 0.025119 (10^(-32/20)); the cap's 28 dB is
    // reached at 0.9027 and has no shortcut.
    static constexpr ReductionCurve curve{thresholdDb, slope, maxReductionDb, 0.0251f};

    // Sets the coefficients and the lookahead for the sample rate, then resets.
    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        const auto fs = (float) spec.sampleRate;
        duckAttackCoefficient = maths::exp (-1.0f / (attackSeconds * fs));
        duckReleaseCoefficient = maths::exp (-1.0f / (releaseSeconds * fs));

        lookaheadSamples = juce::jmax (0, (int) std::lround (lookaheadSeconds * fs));
        for (auto& line : lookaheadLine)
            line.assign ((size_t) lookaheadSamples, 0.0f);
        reset();
    }

    // Clears the lookahead's memory and the detector's envelope.
    void reset() noexcept
    {
        for (int ch = 0; ch < maxChannels; ++ch)
        {
            std::fill (lookaheadLine[ch].begin(), lookaheadLine[ch].end(), 0.0f);
            linePosition[ch] = 0;
        }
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

        // The detector hears the mean of the undelayed channels, added up from 0 channel by
        // channel in duckGain (which then holds the levels, the envelope and at last the gains)...
        auto* level = block.duckGain;
        if (numChannels == 2)
            levelsOf<2> (block, level);
        else if (numChannels == 1)
            levelsOf<1> (block, level);
        else
        {
            std::fill (level, level + numSamples, 0.0f);
            for (int ch = 0; ch < numChannels; ++ch)
                for (int i = 0; i < numSamples; ++i)
                    level[i] = level[i] + block.dry[ch][i];

            const auto channelCount = (float) numChannels;
            for (int i = 0; i < numSamples; ++i)
                level[i] = std::abs (level[i] / channelCount);
        }

        // Both steps, then the one that applies: the choice waits for no multiplication.
        auto envelope = duckEnvelope;
        for (int i = 0; i < numSamples; ++i)
        {
            const auto attack = duckAttackCoefficient * envelope + (1.0f - duckAttackCoefficient) * level[i];
            const auto release = duckReleaseCoefficient * envelope + (1.0f - duckReleaseCoefficient) * level[i];
            envelope = chooseIfGreater (level[i], envelope, attack, release);
            block.duckGain[i] = envelope;
        }
        duckEnvelope = envelope;

        // The gains, with their logarithms, in a pass of their own: the envelope loop above then
        // carries no library calls.
        gainsFor (block.duckGain, block.lane (melt), block.duckGain, numSamples);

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
    static float gainFor (float envelope, float meltValue) noexcept { return curve.gainFor (envelope, meltValue); }

    // gainFor of envelope[i] and meltLane[i] into gains[i], for i < n, bit for bit, with the
    // logarithms and powers of ten worked out a block at a time. gains may be envelope.
    static void gainsFor (const float* envelope, const float* meltLane, float* gains, int n) noexcept
    {
        ReductionCurve::CappedGainCache noCap;
        curve.gainsFor (envelope, meltLane, gains, n, noCap);
    }

    float getEnvelope() const noexcept { return duckEnvelope; }

private:
    static constexpr int maxChannels = 2;

    // As a comparison, so that the loops that use it vectorise: NaN fails it too.
    static float finiteOrSilence (float x) noexcept { return std::abs (x) <= std::numeric_limits<float>::max() ? x : 0.0f; }

    // The level of the channels' mean, from dry: the sum from 0, channel by channel, in one pass.
    template <int NumChannels> static void levelsOf (const EngineBlock& block, float* level) noexcept
    {
        const float* dry[arraySize<NumChannels>];
        for (int ch = 0; ch < NumChannels; ++ch)
            dry[ch] = block.dry[ch];

        constexpr auto channelCount = (float) NumChannels;
        for (int i = 0; i < block.numSamples; ++i)
        {
            auto sum = 0.0f;
            for (int ch = 0; ch < NumChannels; ++ch)
                sum = sum + dry[ch][i];
            level[i] = std::abs (sum / channelCount);
        }
    }

    // Each channel's samples leave lookaheadSamples later: the line holds the latest ones, oldest
    // at the channel's position, and each sample swaps places with the one it replaces. Every
    // channel keeps its own position, so a block with fewer channels leaves the others' as they are.
    void delayInPlace (float* const* channels, int numChannels, int numSamples) noexcept
    {
        if (lookaheadSamples == 0)
            return;

        for (int ch = 0; ch < juce::jmin (numChannels, maxChannels); ++ch)
        {
            auto* line = lookaheadLine[ch].data();
            auto position = linePosition[ch];
            for (int i = 0; i < numSamples;)
            {
                const auto length = juce::jmin (numSamples - i, lookaheadSamples - position);
                std::swap_ranges (channels[ch] + i, channels[ch] + i + length, line + position);
                i += length;
                position += length;
                if (position == lookaheadSamples)
                    position = 0;
            }
            linePosition[ch] = position;
        }
    }

    std::vector<float> lookaheadLine[maxChannels];
    int linePosition[maxChannels]{0, 0};
    int lookaheadSamples = 0;
    float duckAttackCoefficient = 0.99f;
    float duckReleaseCoefficient = 0.9999f;
    float duckEnvelope = 0.0f;
};
} // namespace brineflux
