// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace brineflux::test
{
// JUCE's reverb (juce::Reverb) as Debian's JUCE 8.0.6 writes it, one sample and one filter at a
// time, with the undenormalising step that our JUCE does on every processor: the plain
// arithmetic that the vectorised reverb of our JUCE patch (scripts/juce-patches/
// vectorised-reverb.patch) must match bit for bit. The tests hold juce::Reverb to it and the
// benchmarks time it as the floor.
class PlainReverb
{
public:
    // Calls setParameters before setSampleRate, so the sample-rate step's reset of each smoother
    // snaps it straight to its first target and the first block starts without a ramp.
    PlainReverb()
    {
        setParameters ({});
        setSampleRate (44100.0);
    }

    void setParameters (const juce::Reverb::Parameters& p)
    {
        // Wet is scaled by 3 and dry by 2, and width splits the wet level between the straight and
        // crossed paths: wetLevel 0.33 and width 1 give wet1 0.99 and wet2 0; width 0 gives 0.495
        // to each.
        const float wet = p.wetLevel * 3.0f;
        dryGain.setTargetValue (p.dryLevel * 2.0f);
        wetGain1.setTargetValue (0.5f * wet * (1.0f + p.width));
        wetGain2.setTargetValue (0.5f * wet * (1.0f - p.width));

        // Freeze stops new input and makes the combs recirculate undamped at feedback 1. Input
        // gain switches at once, while damping and feedback still ramp.
        const bool frozen = p.freezeMode >= 0.5f;
        gain = frozen ? 0.0f : 0.015f;
        damping.setTargetValue (frozen ? 0.0f : p.damping * 0.4f);
        // roomSize 0.5 gives feedback 0.5 * 0.28 + 0.7 = 0.84.
        feedback.setTargetValue (frozen ? 1.0f : p.roomSize * 0.28f + 0.7f);
    }

    void setSampleRate (double sampleRate)
    {
        static constexpr int combTunings[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
        static constexpr int allPassTunings[] = {556, 441, 341, 225};
        // Line lengths scale by rate / 44100 with integer truncation: at 48000 Hz the first comb
        // gets 48000 * 1116 / 44100 = 1214 samples. The right channel's lines are 23 samples
        // longer at 44.1 kHz. Below 196 Hz the shortest all-pass gets size 0, which process then
        // takes a modulo by.
        const int rate = (int) sampleRate;

        for (int i = 0; i < 8; ++i)
        {
            comb[0][(size_t) i].setSize (rate * combTunings[i] / 44100);
            comb[1][(size_t) i].setSize (rate * (combTunings[i] + 23) / 44100);
        }
        for (int i = 0; i < 4; ++i)
        {
            allPass[0][(size_t) i].setSize (rate * allPassTunings[i] / 44100);
            allPass[1][(size_t) i].setSize (rate * (allPassTunings[i] + 23) / 44100);
        }
        // Every smoother ramps linearly over 10 ms.
        for (auto* s : {&damping, &feedback, &dryGain, &wetGain1, &wetGain2})
            s->reset (sampleRate, 0.01);
    }

    // Zeroes the delay lines and the comb filters' memories. Indices and smoothers keep their
    // state.
    void reset()
    {
        for (auto& channel : comb)
            for (auto& c : channel)
                c.clear();
        for (auto& channel : allPass)
            for (auto& a : channel)
                a.clear();
    }

    void processStereo (float* left, float* right, int numSamples)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            // Both channels feed one shared mono input into the two banks.
            const float input = (left[i] + right[i]) * gain;
            float outL = 0, outR = 0;
            const float damp = damping.getNextValue();
            const float fb = feedback.getNextValue();

            // The comb sums are added in order j = 0 to 7. Float addition is not associative, so
            // this order is part of the result the vectorised reverb must match.
            for (size_t j = 0; j < 8; ++j)
            {
                outL += comb[0][j].process (input, damp, fb);
                outR += comb[1][j].process (input, damp, fb);
            }
            for (size_t j = 0; j < 4; ++j)
            {
                outL = allPass[0][j].process (outL);
                outR = allPass[1][j].process (outR);
            }

            // Every smoother advances exactly once per sample, so each value lines up with the
            // same sample index as in the reference.
            const float dry = dryGain.getNextValue();
            const float wet1 = wetGain1.getNextValue();
            const float wet2 = wetGain2.getNextValue();
            // wet2 crosses each channel's reverb into the other.
            left[i] = outL * wet1 + outR * wet2 + left[i] * dry;
            right[i] = outR * wet1 + outL * wet2 + right[i] * dry;
        }
    }

    // Mono runs only channel 0's filters and never advances wetGain2, which stays wherever its
    // ramp was.
    void processMono (float* samples, int numSamples)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float input = samples[i] * gain;
            float out = 0;
            const float damp = damping.getNextValue();
            const float fb = feedback.getNextValue();

            for (auto& c : comb[0])
                out += c.process (input, damp, fb);
            for (auto& a : allPass[0])
                out = a.process (out);

            const float dry = dryGain.getNextValue();
            const float wet1 = wetGain1.getNextValue();
            samples[i] = out * wet1 + samples[i] * dry;
        }
    }

private:
    // Rounds x to the precision of numbers near 0.1, as JUCE_UNDENORMALISE does.
    static float undenormalise (float x)
    {
        // An input of 1e-10 rounds into 0.1f on the addition and comes back as exactly 0, so
        // decaying tails end at zero instead of lingering as denormals.
        x += 0.1f;
        x -= 0.1f;
        return x;
    }

    struct Comb
    {
        std::vector<float> buffer;
        int size = 0, index = 0;
        float last = 0;

        void setSize (int newSize)
        {
            if (newSize != size)
            {
                // Only a new size reallocates and restarts the index. With the same size, clear
                // still zeroes the buffer in place.
                buffer.assign ((size_t) newSize, 0.0f);
                size = newSize;
                index = 0;
            }
            clear();
        }
        void clear()
        {
            std::fill (buffer.begin(), buffer.end(), 0.0f);
            last = 0;
        }
        float process (float input, float damp, float fb)
        {
            float* const data = buffer.data();
            const float output = data[index];
            // A one-pole lowpass over the delayed output. damp 0 passes output unchanged; damp 0.2
            // keeps a fifth of the previous value.
            last = undenormalise (output * (1.0f - damp) + last * damp);
            data[index] = undenormalise (input + last * fb);
            // size must be at least 1 for this modulo.
            index = (index + 1) % size;
            return output;
        }
    };

    struct AllPass
    {
        std::vector<float> buffer;
        int size = 0, index = 0;

        void setSize (int newSize)
        {
            if (newSize != size)
            {
                buffer.assign ((size_t) newSize, 0.0f);
                size = newSize;
                index = 0;
            }
            clear();
        }
        void clear() { std::fill (buffer.begin(), buffer.end(), 0.0f); }
        float process (float input)
        {
            float* const data = buffer.data();
            const float buffered = data[index];
            data[index] = undenormalise (input + buffered * 0.5f);
            index = (index + 1) % size;
            // Feeds the input back at 0.5 and returns the delayed sample minus the input.
            return buffered - input;
        }
    };

    // Input gain is not smoothed. setParameters writes it directly.
    float gain = 0.015f;
    std::array<std::array<Comb, 8>, 2> comb;
    std::array<std::array<AllPass, 4>, 2> allPass;
    juce::LinearSmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;
};
} // namespace brineflux::test
