// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

#include "EngineBlock.h"
#include "parts/DriftLfos.h"
#include "parts/EchoFeedback.h"
#include "../maths/Maths.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <optional>

namespace brineflux
{
// The tempo-synced stereo echo: each channel reads its own circular memory at a glided,
// Drift-modulated delay with four-point Catmull-Rom interpolation, then writes the dry sample
// plus the cross-fed, damped, saturated feedback back at the shared write position.
class EchoLine
{
public:
    static constexpr double memorySeconds = 3.0;
    static constexpr float glideSeconds = 0.15f;

    // The echo times as fractions of a beat: an eighth note on the left, a dotted eighth on the right.
    static constexpr float beatsPerEcho[2]{0.5f, 0.75f};

    // Without a host tempo, and the range a host tempo is held to.
    static constexpr double defaultBpm = 120.0, minimumBpm = 20.0, maximumBpm = 300.0;

    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        const auto fs = (float) spec.sampleRate;
        echoSampleRate = spec.sampleRate;
        echoBufferLength = (int) (memorySeconds * spec.sampleRate) + 8;
        echoDelayBuffer.setSize (2, echoBufferLength);
        echoTimeSmoothingCoefficient = 1.0f - maths::exp (-1.0f / (glideSeconds * fs));
        feedback.prepare (spec);
        drift.prepare (spec);
        reset();
    }

    // Silence in the memory, the write position at its start, the LFOs at their start phases, and
    // the echo times to jump to their first targets.
    void reset() noexcept
    {
        echoDelayBuffer.clear();
        echoWritePosition = 0;
        feedback.reset();
        drift.reset();
        smoothedEchoSamples[0] = -1.0f;
        smoothedEchoSamples[1] = -1.0f;
    }

    // Once per block: the echo times that the delays glide to, from the host's tempo (none: 120 BPM).
    void setTempo (std::optional<double> hostBpm) noexcept
    {
        const auto samplesPerBeat = samplesPerBeatAt (hostBpm, echoSampleRate);
        setEchoTimes (beatsPerEcho[0] * samplesPerBeat, beatsPerEcho[1] * samplesPerBeat);
    }

    // The echo times in samples, left and right. They are held to [4, N - 4] samples of the memory.
    void setEchoTimes (float left, float right) noexcept
    {
        echoTargets[0] = left;
        echoTargets[1] = right;
    }

    // Samples per beat at the host tempo: 120 BPM without one, clamped to 20..300 BPM before the
    // division. A tempo that is not a number counts as no tempo.
    static float samplesPerBeatAt (std::optional<double> hostBpm, double sampleRate) noexcept
    {
        auto bpm = defaultBpm;
        if (hostBpm.has_value() && !std::isnan (*hostBpm))
            bpm = juce::jlimit (minimumBpm, maximumBpm, *hostBpm);

        return (float) ((60.0 / bpm) * sampleRate);
    }

    // Reads dry and the space and drift lanes; writes echo.
    void process (const EngineBlock& block) noexcept
    {
        if (block.numChannels == 2)
            processChannels<2> (block);
        else if (block.numChannels == 1)
            processChannels<1> (block);
    }

    // Catmull-Rom through the four samples around a fractional position, which may be negative
    // or past the end: the taps wrap around the circular memory.
    static float interpolate (float ym1, float y0, float y1, float y2, float t) noexcept
    {
        const auto c0 = y0;
        const auto c1 = 0.5f * y1 - 0.5f * ym1;
        const auto c2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
        const auto c3 = -0.5f * ym1 + 1.5f * y0 - 1.5f * y1 + 0.5f * y2;
        return ((c3 * t + c2) * t + c1) * t + c0;
    }

    int getBufferLength() const noexcept { return echoBufferLength; }
    int getWritePosition() const noexcept { return echoWritePosition; }
    float getSmoothedEchoSamples (int ch) const noexcept { return smoothedEchoSamples[ch]; }
    float getTarget (int ch) const noexcept { return echoTargets[ch]; }
    const juce::AudioBuffer<float>& getMemory() const noexcept { return echoDelayBuffer; }
    const DriftLfos& getDrift() const noexcept { return drift; }
    const EchoFeedback& getFeedback() const noexcept { return feedback; }

private:
    // Delays stay within [4, N - 4] samples, so no tap touches the slot being written.
    static float clampDelay (float delay, float maxDelay) noexcept
    {
        if (delay < 4.0f)
            return 4.0f;
        return delay < maxDelay ? delay : maxDelay;
    }

    template <int NumChannels> void processChannels (const EngineBlock& block) noexcept
    {
        const auto* space = block.lane (brineflux::space);
        const auto* driftLane = block.lane (brineflux::drift);

        // The LFOs do not depend on the audio, so each chunk's modulation is computed in a tight
        // loop of its own, ahead of the echo loop that uses it.
        constexpr int chunk = DriftLfos::maxBlock;
        float modulation[NumChannels][chunk];

        for (int start = 0; start < block.numSamples; start += chunk)
        {
            const auto length = juce::jmin (chunk, block.numSamples - start);
            for (int ch = 0; ch < NumChannels; ++ch)
                drift.fill (ch, modulation[ch], length);

            for (int j = 0; j < length; ++j)
            {
                const auto i = start + j;
                float drySample[NumChannels], m[NumChannels], wet[NumChannels];
                for (int ch = 0; ch < NumChannels; ++ch)
                {
                    drySample[ch] = block.dry[ch][i];
                    m[ch] = modulation[ch][j];
                }
                step<NumChannels> (drySample, m, space[i], driftLane[i], wet);
                for (int ch = 0; ch < NumChannels; ++ch)
                    block.echo[ch][i] = wet[ch];
            }
        }
    }

    // Reads every channel, then writes every channel, then advances the shared write position.
    // m holds each channel's LFO modulation for this sample, in seconds at full Drift.
    template <int NumChannels> void step (const float* dry, const float* m, float space, float driftAmount, float* wet) noexcept
    {
        const auto maxDelay = (float) (echoBufferLength - 4);
        const auto w = echoWritePosition;
        const auto wf = (float) w;
        const auto feedbackAmount = EchoFeedback::amountFor (space);
        const auto depth = driftAmount * (float) echoSampleRate;

        for (int ch = 0; ch < NumChannels; ++ch)
        {
            const auto target = clampDelay (echoTargets[ch], maxDelay);
            if (smoothedEchoSamples[ch] < 0.0f)
                smoothedEchoSamples[ch] = target;
            else
                smoothedEchoSamples[ch] += (target - smoothedEchoSamples[ch]) * echoTimeSmoothingCoefficient;

            const auto delay = clampDelay (m[ch] * depth + smoothedEchoSamples[ch], maxDelay);
            wet[ch] = readAt (ch, wf - delay);
        }

        // With one channel, the cross-feed takes the channel's own echo.
        if constexpr (NumChannels == 2)
        {
            float written[2];
            feedback.writeValues (wet, dry, feedbackAmount, written);
            echoDelayBuffer.setSample (0, w, written[0]);
            echoDelayBuffer.setSample (1, w, written[1]);
        }
        else
        {
            echoDelayBuffer.setSample (0, w, feedback.writeValue (0, wet[0], wet[0], dry[0], feedbackAmount));
        }

        echoWritePosition = w + 1 >= echoBufferLength ? 0 : w + 1;
    }

    float readAt (int ch, float pos) const noexcept
    {
        const auto k = (int) std::floor (pos);
        const auto t = pos - (float) k;
        const auto* memory = echoDelayBuffer.getReadPointer (ch);
        return interpolate (memory[wrap (k - 1)], memory[wrap (k)], memory[wrap (k + 1)], memory[wrap (k + 2)], t);
    }

    // Taps lie within one memory length either side of the write position (the delay is clamped
    // to [4, N - 4]), so adding N to a negative index is the whole of the wrap.
    int wrap (int index) const noexcept { return index < 0 ? index + echoBufferLength : index; }

    DriftLfos drift;
    EchoFeedback feedback;
    juce::AudioBuffer<float> echoDelayBuffer;
    double echoSampleRate = 44100.0;
    int echoBufferLength = 4;
    int echoWritePosition = 0;
    float echoTimeSmoothingCoefficient = 0.001f;
    float smoothedEchoSamples[2]{-1.0f, -1.0f};
    float echoTargets[2]{0.0f, 0.0f};
};
} // namespace brineflux
