#pragma once

#include "DriftLfos.h"
#include "EchoFeedback.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace brineflux
{
// The tempo-synced stereo echo: each channel reads its own circular memory at a glided,
// Drift-modulated delay with four-point Catmull-Rom interpolation, then writes the dry sample
// plus the cross-fed, damped, saturated feedback back at the shared write position.
class EchoLine
{
public:
    void prepare (double sampleRate)
    {
        const auto fs = (float) sampleRate;
        echoSampleRate = sampleRate;
        echoBufferLength = (int) (3.0 * sampleRate) + 8;
        echoDelayBuffer.setSize (2, echoBufferLength);
        echoDelayBuffer.clear();
        feedback.prepare (fs);
        echoTimeSmoothingCoefficient = 1.0f - std::exp (-1.0f / (0.15f * fs));
        echoWritePosition = 0;
        drift.prepare();
        lfoIncrementPerHz = DriftLfos::incrementPerHz (sampleRate);
        smoothedEchoSamples[0] = -1.0f;
        smoothedEchoSamples[1] = -1.0f;
    }

    // A block: dry[ch][i] in, the echoes out to echo[ch][i]. targets are this block's echo times
    // in samples; space and driftLane are the control lanes.
    void process (const float* const* dry, float* const* echo, const float* targets, const float* space, const float* driftLane,
                  int numChannels, int numSamples) noexcept
    {
        if (numChannels == 2)
            processChannels<2> (dry, echo, targets, space, driftLane, numSamples);
        else if (numChannels == 1)
            processChannels<1> (dry, echo, targets, space, driftLane, numSamples);
    }

    // One sample of one or two echo channels: dry[ch] in, wet[ch] out.
    void processSample (const float* dry, const float* targets, float space, float driftAmount, float* wet, int numChannels) noexcept
    {
        const float m[2]{drift.next (0, lfoIncrementPerHz), numChannels == 2 ? drift.next (1, lfoIncrementPerHz) : 0.0f};
        if (numChannels == 2)
            step<2> (dry, targets, m, space, driftAmount, wet);
        else if (numChannels == 1)
            step<1> (dry, targets, m, space, driftAmount, wet);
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

    // Delays stay within [4, N - 4] samples, so no tap touches the slot being written.
    static float clampDelay (float delay, float maxDelay) noexcept
    {
        if (delay < 4.0f)
            return 4.0f;
        return delay < maxDelay ? delay : maxDelay;
    }

    int getBufferLength() const noexcept { return echoBufferLength; }
    int getWritePosition() const noexcept { return echoWritePosition; }
    float getSmoothedEchoSamples (int ch) const noexcept { return smoothedEchoSamples[ch]; }
    const juce::AudioBuffer<float>& getMemory() const noexcept { return echoDelayBuffer; }
    const DriftLfos& getDrift() const noexcept { return drift; }
    const EchoFeedback& getFeedback() const noexcept { return feedback; }

private:
    template <int NumChannels>
    void processChannels (const float* const* dry, float* const* echo, const float* targets, const float* space, const float* driftLane,
                          int numSamples) noexcept
    {
        // The LFOs do not depend on the audio, so each chunk's modulation is computed in a tight
        // loop of its own, ahead of the echo loop that uses it.
        constexpr int chunk = 64;
        float modulation[NumChannels][chunk];

        for (int start = 0; start < numSamples; start += chunk)
        {
            const auto length = juce::jmin (chunk, numSamples - start);
            for (int ch = 0; ch < NumChannels; ++ch)
                for (int j = 0; j < length; ++j)
                    modulation[ch][j] = drift.next (ch, lfoIncrementPerHz);

            for (int j = 0; j < length; ++j)
            {
                const auto i = start + j;
                float drySample[NumChannels], m[NumChannels], wet[NumChannels];
                for (int ch = 0; ch < NumChannels; ++ch)
                {
                    drySample[ch] = dry[ch][i];
                    m[ch] = modulation[ch][j];
                }
                step<NumChannels> (drySample, targets, m, space[i], driftLane[i], wet);
                for (int ch = 0; ch < NumChannels; ++ch)
                    echo[ch][i] = wet[ch];
            }
        }
    }

    // Reads every channel, then writes every channel, then advances the shared write position.
    // m holds each channel's LFO modulation for this sample, in seconds at full Drift.
    template <int NumChannels>
    void step (const float* dry, const float* targets, const float* m, float space, float driftAmount, float* wet) noexcept
    {
        const auto maxDelay = (float) (echoBufferLength - 4);
        const auto w = echoWritePosition;
        const auto wf = (float) w;
        const auto feedbackAmount = EchoFeedback::amountFor (space);
        const auto depth = driftAmount * (float) echoSampleRate;

        for (int ch = 0; ch < NumChannels; ++ch)
        {
            const auto target = clampDelay (targets[ch], maxDelay);
            if (smoothedEchoSamples[ch] < 0.0f)
                smoothedEchoSamples[ch] = target;
            else
                smoothedEchoSamples[ch] += (target - smoothedEchoSamples[ch]) * echoTimeSmoothingCoefficient;

            const auto delay = clampDelay (m[ch] * depth + smoothedEchoSamples[ch], maxDelay);
            wet[ch] = readAt (ch, wf - delay);
        }

        // With one channel, the cross-feed takes the channel's own echo.
        const auto other0 = NumChannels == 2 ? wet[NumChannels - 1] : wet[0];
        echoDelayBuffer.setSample (0, w, feedback.writeValue (0, wet[0], other0, dry[0], feedbackAmount));
        if constexpr (NumChannels == 2)
            echoDelayBuffer.setSample (1, w, feedback.writeValue (1, wet[1], wet[0], dry[1], feedbackAmount));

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
    float lfoIncrementPerHz = DriftLfos::incrementPerHz (44100.0);
};
} // namespace brineflux
