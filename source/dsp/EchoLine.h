// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

#include "EngineBlock.h"
#include "parts/DriftLfos.h"
#include "parts/EchoFeedback.h"
#include "../maths/Maths.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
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
        const auto belowMax = delay < maxDelay ? delay : maxDelay;
        return delay < 4.0f ? 4.0f : belowMax;
    }

    template <int NumChannels> void processChannels (const EngineBlock& block) noexcept
    {
        const auto* spaceLane = block.lane (brineflux::space);
        const auto* driftLane = block.lane (brineflux::drift);
        float* memory[arraySize<NumChannels>];
        for (int ch = 0; ch < NumChannels; ++ch)
            memory[ch] = echoDelayBuffer.getWritePointer (ch);

        // A chunk at a time: first each sample's delay (the LFOs, the glide and the clamps, none
        // of which depend on the audio), then the reads, then what the feedback writes back.
        constexpr int chunk = DriftLfos::maxBlock;
        for (int start = 0; start < block.numSamples; start += chunk)
        {
            const auto length = juce::jmin (chunk, block.numSamples - start);
            float delay[arraySize<NumChannels>][chunk], feedbackAmount[chunk];
            float* modulation[arraySize<NumChannels>];
            for (int ch = 0; ch < NumChannels; ++ch)
                modulation[ch] = delay[ch];
            drift.fill<NumChannels> (modulation, length);

            auto tapsBehindChunk = true;
            for (int ch = 0; ch < NumChannels; ++ch)
                tapsBehindChunk = delaysFor (ch, driftLane + start, delay[ch], length) && tapsBehindChunk;
            for (int j = 0; j < length; ++j)
                feedbackAmount[j] = EchoFeedback::amountFor (spaceLane[start + j]);

            const float* dry[arraySize<NumChannels>];
            float* echo[arraySize<NumChannels>];
            for (int ch = 0; ch < NumChannels; ++ch)
            {
                dry[ch] = block.dry[ch] + start;
                echo[ch] = block.echo[ch] + start;
            }

            if (tapsBehindChunk)
                readThenWrite<NumChannels> (memory, delay, dry, feedbackAmount, echo, length);
            else
                sampleBySample<NumChannels> (memory, delay, dry, feedbackAmount, echo, length);
        }
    }

    // The channel's delays for the chunk's n samples, from its LFO modulation (seconds at full
    // Drift), which delay holds on entry, scaled by the drift lane, on top of the echo time
    // gliding towards its target.
    // Returns whether every delay is long enough that no tap reads a slot this chunk writes:
    // then the chunk can read everything before it writes anything.
    bool delaysFor (int ch, const float* driftLane, float* delay, int n) noexcept
    {
        const auto maxDelay = (float) (echoBufferLength - 4);
        const auto rate = (float) echoSampleRate;
        const auto target = clampDelay (echoTargets[ch], maxDelay);

        // The glide. Once a step leaves the echo time where it was, every later step does too
        // (the target holds for the block), so the rest of the chunk is that value.
        float glided[DriftLfos::maxBlock];
        auto smoothed = smoothedEchoSamples[ch];
        for (int j = 0; j < n; ++j)
        {
            const auto previous = smoothed;
            if (smoothed < 0.0f)
                smoothed = target;
            else
                smoothed += (target - smoothed) * echoTimeSmoothingCoefficient;
            glided[j] = smoothed;

            if (juce::exactlyEqual (smoothed, previous))
            {
                std::fill (glided + j + 1, glided + n, smoothed);
                break;
            }
        }

        for (int j = 0; j < n; ++j)
        {
            const auto depth = driftLane[j] * rate;
            delay[j] = clampDelay (delay[j] * depth + glided[j], maxDelay);
        }
        smoothedEchoSamples[ch] = smoothed;

        // Sample j's last tap is floor (w + j - delay) + 2, before the chunk's first slot w when
        // the delay exceeds j + 2. Counted over the whole chunk, without an early exit, so that
        // the loop runs in vector lanes.
        int tapsInChunk = 0;
        for (int j = 0; j < n; ++j)
            tapsInChunk += delay[j] > (float) (j + 2) ? 0 : 1;
        return tapsInChunk == 0;
    }

    // The whole chunk's reads, each channel's damping beside them, then the feedback's tanh over
    // the chunk, then its writes.
    template <int NumChannels>
    void readThenWrite (float* const* memory, const float (*delay)[DriftLfos::maxBlock], const float* const* dry,
                        const float* feedbackAmount, float* const* echo, int n) noexcept
    {
        const auto coefficient = feedback.coefficient();
        float state[arraySize<NumChannels>];
        for (int ch = 0; ch < NumChannels; ++ch)
            state[ch] = feedback.state (ch);

        // No read waits for another: each channel's whole chunk is read first.
        for (int ch = 0; ch < NumChannels; ++ch)
            readChunk (memory[ch], delay[ch], echo[ch], n);

        float written[arraySize<NumChannels>][DriftLfos::maxBlock];
        for (int j = 0; j < n; ++j)
        {
            // With one channel, the cross-feed takes the channel's own echo.
            for (int ch = 0; ch < NumChannels; ++ch)
                written[ch][j] = state[ch] =
                    EchoFeedback::damp (state[ch], echo[ch][j], echo[NumChannels == 2 ? 1 - ch : ch][j], coefficient);
        }

        for (int ch = 0; ch < NumChannels; ++ch)
            feedback.setState (ch, state[ch]);
        EchoFeedback::saturate<NumChannels> (written, dry, feedbackAmount, n);

        const auto first = juce::jmin (n, echoBufferLength - echoWritePosition);
        for (int ch = 0; ch < NumChannels; ++ch)
        {
            std::copy (written[ch], written[ch] + first, memory[ch] + echoWritePosition);
            std::copy (written[ch] + first, written[ch] + n, memory[ch]);
        }
        echoWritePosition = first < n ? n - first : echoWritePosition + n;
        if (echoWritePosition >= echoBufferLength)
            echoWritePosition -= echoBufferLength;
    }

    // Echo times short enough to read what this chunk writes: each sample reads every channel,
    // then writes every channel, then advances the write position.
    template <int NumChannels>
    void sampleBySample (float* const* memory, const float (*delay)[DriftLfos::maxBlock], const float* const* dry,
                         const float* feedbackAmount, float* const* echo, int n) noexcept
    {
        for (int j = 0; j < n; ++j)
        {
            const auto w = echoWritePosition;
            float wet[arraySize<NumChannels>];
            for (int ch = 0; ch < NumChannels; ++ch)
                wet[ch] = echo[ch][j] = readAt (memory[ch], (float) w - delay[ch][j]);

            // With one channel, the cross-feed takes the channel's own echo.
            for (int ch = 0; ch < NumChannels; ++ch)
                memory[ch][w] = feedback.writeValue (ch, wet[ch], wet[NumChannels == 2 ? 1 - ch : ch], dry[ch][j], feedbackAmount[j]);

            echoWritePosition = w + 1 >= echoBufferLength ? 0 : w + 1;
        }
    }

    // readAt for the n samples from the write position on, each at its own delay, into out: the
    // positions, the taps' indices and the interpolation each in a pass of its own, so that all
    // but the loads run in vector lanes, with readAt's float operations in readAt's order.
    void readChunk (const float* memory, const float* delay, float* out, int n) const noexcept
    {
        // In locals, not members: the int stores below could otherwise overwrite them, as far as
        // the compiler knows, and the loop would stay scalar.
        const auto length = echoBufferLength, writePosition = echoWritePosition;
        int first[DriftLfos::maxBlock];
        float t[DriftLfos::maxBlock];
        for (int j = 0; j < n; ++j)
        {
            const auto w = writePosition + j;
            const auto pos = (float) (w - (w >= length ? length : 0)) - delay[j];
            const auto k = (int) pos;
            const auto kFloor = k - ((float) k > pos ? 1 : 0);
            t[j] = pos - (float) kFloor;
            first[j] = kFloor - 1;
        }

        float ym1[DriftLfos::maxBlock], y0[DriftLfos::maxBlock], y1[DriftLfos::maxBlock], y2[DriftLfos::maxBlock];
        for (int j = 0; j < n; ++j)
        {
            const auto k = first[j];
            ym1[j] = memory[wrap (k)];
            y0[j] = memory[wrap (k + 1)];
            y1[j] = memory[wrap (k + 2)];
            y2[j] = memory[wrap (k + 3)];
        }

        for (int j = 0; j < n; ++j)
            out[j] = interpolate (ym1[j], y0[j], y1[j], y2[j], t[j]);
    }

    float readAt (const float* memory, float pos) const noexcept
    {
        // floor (pos) for |pos| < 2^31: truncation, one less for a negative non-integer.
        auto k = (int) pos;
        if ((float) k > pos)
            --k;
        const auto t = pos - (float) k;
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
