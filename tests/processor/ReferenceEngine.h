// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

// A plain, independent re-derivation of the whole signal engine, written as directly as the
// design reads: every member a plain array or scalar, every formula inline and in the order it is
// written, no caching and no shortcuts. JUCE's own reverb is used as it is, since the engine
// uses it as it is, and so are the engine's maths functions, which are proven correctly rounded
// (tests/maths/MathsProofTest.cpp). The processor must match it bit for bit.

#include <juce_dsp/juce_dsp.h>
#include "maths/Maths.h"

#include <cmath>
#include <optional>
#include <vector>

namespace brineflux::test
{
// Holds every piece of engine state as plain members. prepare must run before process or
// processBypassed, because the delay memories are empty until then.
class ReferenceEngine
{
public:
    // raw holds four percent values in the same order as pendingRaw. The echo and lookahead
    // memories are always sized for two channels, whatever preparedChannels is; only the reverb is
    // prepared for preparedChannels.
    void prepare (double sampleRate, int maxBlock, int preparedChannels, const float raw[4])
    {
        const float fs = (float) sampleRate;
        rate = sampleRate;

        // Three seconds plus 8 samples, for example 132308 at 44.1 kHz. Every other delay limit
        // below is derived from this length.
        echoLength = (int) (3.0 * sampleRate) + 8;
        echoMemory.assign (2, std::vector<float> ((size_t) echoLength, 0.0f));
        // Both coefficients have the one-pole form 1 − exp(−k/fs). echoGlide has a 0.15 s time
        // constant, so the echo time eases toward a new tempo instead of jumping.
        dampingCoefficient = 1.0f - maths::exp (-28274.334f / fs);
        echoGlide = 1.0f - maths::exp (-1.0f / (0.15f * fs));
        writePosition = 0;
        // The left LFOs start at phase 0 and the right ones at a different offset per LFO, so the
        // two channels' modulation differs from the first sample.
        const float starts[3][2] = {{0.0f, 0.11f}, {0.0f, 0.63f}, {0.0f, 1.42f}};
        for (int l = 0; l < 3; ++l)
            for (int c = 0; c < 2; ++c)
                phases[l][c] = starts[l][c];
        damping[0] = damping[1] = 0.0f;
        // A value of −1 marks that no delay time is set yet. The first sample then takes its
        // target directly instead of gliding up from zero.
        glided[0] = glided[1] = -1.0f;

        {
            // Initial tone coefficient from a cutoff of min(0.45·fs, 20 kHz); at 44.1 kHz that is
            // 19845 Hz. process recomputes it from Grit on every block.
            const float fc = std::min (0.45f * fs, 20000.0f);
            tone = 1.0f - maths::exp (-6.2831855f * fc / fs);
        }
        dcCoefficient = 1.0f - maths::exp (-62.831856f / fs);
        // Both envelope followers use exp(−1/(T·fs)): 10 ms attack and 200 ms release here, and 2
        // ms attack and 140 ms release for the duck follower below.
        levelAttack = maths::exp (-1.0f / (0.01f * fs));
        levelRelease = maths::exp (-1.0f / (0.2f * fs));
        for (int c = 0; c < 2; ++c)
            toneZ[c] = dcZ[c] = levelZ[c] = held[c] = 0.0f, holdCount[c] = 0;

        duckAttack = maths::exp (-1.0f / (0.002f * fs));
        duckRelease = maths::exp (-1.0f / (0.14f * fs));
        duckZ = 0.0f;

        const juce::dsp::ProcessSpec spec{sampleRate, (juce::uint32) maxBlock, (juce::uint32) preparedChannels};
        reverb.prepare (spec);
        reverb.reset();
        // The 150 Hz state-variable high-pass, resonance 1/sqrt 2, coefficients as JUCE forms them.
        lowCutG = maths::tanOfSmall (3.141592653589793 * 150.0 / sampleRate);
        // R2 is the reciprocal of the resonance after rounding the resonance 1/√2 to float first,
        // which gives the same float value a float-typed resonance would.
        lowCutR2 = (float) (1.0 / (double) (float) (1.0 / 1.4142135623730951));
        // The normalising factor 1/(1 + R2·g + g²) of the state-variable filter, computed once per
        // preparation.
        lowCutH = (float) (1.0 / (1.0 + lowCutR2 * lowCutG + lowCutG * lowCutG));
        lowCutS1[0] = lowCutS1[1] = lowCutS2[0] = lowCutS2[1] = 0.0f;

        // 3 ms rounded to whole samples, the latency the processor reports. A buffer of lookahead
        // + 1 slots delays the dry signal by exactly that many samples; with a lookahead of 0 the
        // single slot gives no delay.
        lookahead = (int) std::lround (0.003f * fs);
        lookaheadMemory.assign (2, std::vector<float> ((size_t) lookahead + 1, 0.0f));
        lookaheadPosition = 0;

        // floor(0.05 s × rate) samples per parameter ramp, for example 2205 at 44.1 kHz. current
        // starts equal to target, so the first block does not ramp.
        const auto rampSteps = (int) std::floor (0.05 * sampleRate);
        for (int k = 0; k < 4; ++k)
        {
            current[k] = target[k] = raw[k] * 0.01f;
            stepsLeft[k] = 0;
            steps = rampSteps;
        }
    }

    int latency() const { return lookahead; }

    // The order of work is: retarget the parameter ramps; build per-sample lanes; set tone and
    // reverb from the block's last sample; run the lookahead, ducking and echoes per sample; put
    // the send through the reverb; then mix, shape, filter and write the output in place.
    void process (float* const* audio, int numChannels, int n, std::optional<double> bpm)
    {
        // An empty block or zero channels returns before any state changes.
        if (n <= 0 || numChannels <= 0)
            return;

        // Lanes 0–3 hold the four smoothed parameters as 0–1 fractions, in pendingRaw order. Lane
        // 4 holds the dry gain and lane 5 the wet gain.
        std::vector<std::vector<float>> lane (6, std::vector<float> ((size_t) n));
        // A changed target starts a linear ramp from wherever current stands. An unchanged target
        // leaves a running ramp alone, and steps ≤ 0 jumps straight to the new value.
        for (int k = 0; k < 4; ++k)
        {
            const float newTarget = pendingRaw[k] * 0.01f;
            if (newTarget != target[k])
            {
                target[k] = newTarget;
                if (steps <= 0)
                    current[k] = newTarget, stepsLeft[k] = 0;
                else
                    stepsLeft[k] = steps, step[k] = (target[k] - current[k]) / (float) stepsLeft[k];
            }
        }
        for (int i = 0; i < n; ++i)
        {
            for (int k = 0; k < 4; ++k)
            {
                if (stepsLeft[k] > 0)
                {
                    --stepsLeft[k];
                    // The final step lands exactly on target instead of on the accumulated sum, so
                    // float rounding cannot leave the value slightly off.
                    current[k] = stepsLeft[k] > 0 ? current[k] + step[k] : target[k];
                }
                lane[(size_t) k][(size_t) i] = current[k];
            }
            const float m = lane[3][(size_t) i];
            float dryMix = 1.0f;
            // Dry gain stays at 1 up to Melt 0.6, then falls along a raised cosine to 0.7079 at
            // Melt 1. For example, m = 0.8 gives t = 0.5, a cosine term of 0.5 and a dry gain of
            // 0.85395.
            if (m > 0.6f)
            {
                float t = (m - 0.6f) / (1.0f - 0.6f);
                t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
                dryMix = 1.0f + (-0.2921f) * (0.5f + (-0.5f) * maths::cos (t * 3.14159265358979f));
            }
            lane[4][(size_t) i] = dryMix;
            // Wet gain is sin(m·0.85·π/2): 0 at Melt 0, rising to about 0.972 at Melt 1.
            lane[5][(size_t) i] = maths::sin (m * 0.85f * (3.14159265358979f / 2.0f));
        }

        {
            // Grit drives two overlapping ranges: d rises from 0 to 1 over Grit 0–0.55, and c over
            // 0.45–1. The cutoff is taken from the block's last sample and is never higher than
            // 0.45·fs.
            const float g = clamp01 (lane[1][(size_t) n - 1]);
            const float d = clamp01 (g / 0.55f), c = clamp01 ((g - 0.45f) / 0.55f);
            const float cutoff = 20000.0f * maths::pow016 (d) * (1.0f + 1.4f * c);
            const float fs = (float) rate;
            const float fc = std::min (0.45f * fs, cutoff);
            tone = 1.0f - maths::exp (fc * (-6.2831855f) / fs);
        }
        {
            juce::Reverb::Parameters p;
            // Room size runs from 0.3 to 0.98 with Space. The reverb is set fully wet with no dry
            // signal, since the mixing happens later.
            p.roomSize = lane[0][(size_t) n - 1] * 0.68f + 0.3f;
            p.damping = 0.4f;
            p.wetLevel = 1.0f;
            p.dryLevel = 0.0f;
            p.width = 1.0f;
            p.freezeMode = 0.0f;
            reverb.setParameters (p);
        }

        // With no host tempo the engine assumes 120 BPM, and any tempo is clamped to 20–300. The
        // left echo targets half a beat and the right three quarters; at 120 BPM and 44.1 kHz that
        // is 11025 and 16537.5 samples.
        double beats = bpm.has_value() ? *bpm : 120.0;
        beats = beats < 20.0 ? 20.0 : (beats > 300.0 ? 300.0 : beats);
        const float samplesPerBeat = (float) ((60.0 / beats) * rate);
        const float targets[2] = {0.5f * samplesPerBeat, 0.75f * samplesPerBeat};

        std::vector<std::vector<float>> dry (2, std::vector<float> ((size_t) n)), echo = dry, rev = dry;
        std::vector<float> duck ((size_t) n);

        for (int i = 0; i < n; ++i)
        {
            float sum = 0.0f;
            for (int c = 0; c < numChannels; ++c)
            {
                const float x = audio[c][i];
                lookaheadMemory[(size_t) c][(size_t) lookaheadPosition] = x;
                // After slot p is written, slot (p + 1) mod (lookahead + 1) is the oldest one,
                // written exactly lookahead samples ago.
                const int readAt = (lookaheadPosition + 1) % (lookahead + 1);
                dry[(size_t) c][(size_t) i] = lookaheadMemory[(size_t) c][(size_t) readAt];
                sum = sum + x;
            }
            lookaheadPosition = (lookaheadPosition + 1) % (lookahead + 1);

            // The ducking follower tracks the mean of the undelayed channels, so it reacts to a
            // transient before the delayed dry copy of it is output.
            const float level = std::abs (sum / (float) numChannels);
            const float a = level > duckZ ? duckAttack : duckRelease;
            duckZ = a * duckZ + (1.0f - a) * level;
            float gain = 1.0f;
            const float meltNow = lane[3][(size_t) i];
            if (meltNow > 0.0001f && duckZ > 0.0f)
            {
                // The level in dB is floored at −100. Above −32 dB the wet gain drops 0.9 dB per
                // dB over, capped at 28 dB and scaled by Melt. For example, duckZ = 0.1 is −20 dB,
                // 12 dB over, giving a 10.8 dB cut at Melt 1 (gain ≈ 0.288).
                const float over = std::max (-100.0f, maths::log10 (duckZ) * 20.0f) + 32.0f;
                if (over > 0.0f)
                    gain = maths::exp10 (-std::min (0.9f * over, 28.0f) * meltNow * 0.05f);
            }
            duck[(size_t) i] = gain;

            // Keeping delays within [4, echoLength − 4] keeps all four interpolation taps behind
            // the write position. They never reach the slot being written or slots that are not
            // yet overwritten.
            const float maxDelay = (float) (echoLength - 4);
            const float wf = (float) writePosition;
            // Feedback runs from 0.1 to 0.85 with Space. The modulation depth is Drift times the
            // sample rate, in samples.
            const float feedback = lane[0][(size_t) i] * 0.75f + 0.1f;
            const float depth = lane[2][(size_t) i] * (float) rate;
            const float inc = 6.2831855f / (float) rate;
            const float rates[3][2] = {{0.19f, 0.23f}, {4.9f, 5.7f}, {7.3f, 8.1f}};
            float wet[2] = {0.0f, 0.0f};
            for (int c = 0; c < numChannels; ++c)
            {
                float t = targets[c] < 4.0f ? 4.0f : std::min (maxDelay, targets[c]);
                // The first sample takes its target directly; after that the delay time glides
                // toward the target one echoGlide step per sample.
                if (glided[c] < 0.0f)
                    glided[c] = t;
                else
                    glided[c] += (t - glided[c]) * echoGlide;
                for (int l = 0; l < 3; ++l)
                    phases[l][c] = std::fmod (rates[l][c] * inc + phases[l][c], 6.2831855f);
                const float mod =
                    (0.00075f * maths::sin (phases[1][c]) + 0.015f * maths::sin (phases[0][c])) + 0.00032f * maths::sin (phases[2][c]);
                float delay = mod * depth + glided[c];
                delay = delay < 4.0f ? 4.0f : std::min (maxDelay, delay);
                const float pos = wf - delay;
                const int k = (int) std::floor (pos);
                const float fr = pos - (float) k;
                float y[4];
                for (int tap = 0; tap < 4; ++tap)
                {
                    int index = (k - 1 + tap) % echoLength;
                    if (index < 0)
                        index += echoLength;
                    y[tap] = echoMemory[(size_t) c][(size_t) index];
                }
                // Catmull-Rom cubic through the four taps, interpolating between y[1] and y[2] at
                // fraction fr.
                const float c0 = y[1];
                const float c1 = 0.5f * y[2] - 0.5f * y[0];
                const float c2 = y[0] - 2.5f * y[1] + 2.0f * y[2] - 0.5f * y[3];
                const float c3 = -0.5f * y[0] + 1.5f * y[1] - 1.5f * y[2] + 0.5f * y[3];
                wet[c] = ((c3 * fr + c2) * fr + c1) * fr + c0;
            }
            for (int c = 0; c < numChannels; ++c)
            {
                // Both channels are read before either is written, so each channel reads only past
                // samples. Every written sample mixes 22% of the other channel's echo (a mono
                // channel uses its own), one-pole damps it, softens it with tanh, scales it by
                // feedback, and adds the delayed dry input.
                const float other = numChannels == 2 ? wet[1 - c] : wet[c];
                const float in = 0.78f * wet[c] + 0.22f * other;
                damping[c] = damping[c] + (in - damping[c]) * dampingCoefficient;
                echoMemory[(size_t) c][(size_t) writePosition] = dry[(size_t) c][(size_t) i] + maths::tanh (damping[c]) * feedback;
            }
            // The write position advances once per sample, after every channel has been written.
            writePosition = writePosition + 1 >= echoLength ? 0 : writePosition + 1;
            for (int c = 0; c < numChannels; ++c)
                echo[(size_t) c][(size_t) i] = wet[c];
        }

        juce::AudioBuffer<float> send (numChannels, n);
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < n; ++i)
                send.setSample (c, i, 0.75f * echo[(size_t) c][(size_t) i] + 0.6f * dry[(size_t) c][(size_t) i]);
        juce::dsp::AudioBlock<float> block (send);
        reverb.process (juce::dsp::ProcessContextReplacing<float> (block));

        for (int c = 0; c < numChannels; ++c)
        {
            for (int i = 0; i < n; ++i)
            {
                const float space = lane[0][(size_t) i];
                // The reverb's share of the wet blend runs from 0.35 to 0.8 with Space.
                const float w = space * 0.45f + 0.35f;
                const float x = (1.0f - w) * echo[(size_t) c][(size_t) i] + w * send.getSample (c, i);
                const float g = clamp01 (lane[1][(size_t) i]);
                const float d = clamp01 (g / 0.55f), cr = clamp01 ((g - 0.45f) / 0.55f);
                // Drive is 1 + 8d. The squared term makes the tanh curve asymmetric, and dividing
                // by tanh(big) normalises the result. With d = 0, m equals x, so the saturation
                // drops out entirely.
                const float big = 1.0f + 8.0f * d;
                const float y = big * x;
                const float s = maths::tanh (y + ((0.18f * d) * y) * y) / maths::tanh (big);
                // A slow one-pole estimate of s's average, subtracted from it to remove the offset
                // the squared term adds.
                dcZ[c] = dcZ[c] + (s - dcZ[c]) * dcCoefficient;
                const float m = x + d * ((s - dcZ[c]) - x);
                toneZ[c] = toneZ[c] + (m - toneZ[c]) * tone;
                float t = toneZ[c];
                // Level control runs only while d > 0.0001, so the follower's state freezes when
                // Grit is off. Above −24 dB the signal is cut 0.5 dB per dB over, at most 6 dB,
                // scaled by d.
                if (d > 0.0001f)
                {
                    const float level = std::abs (t);
                    const float kk = level > levelZ[c] ? levelAttack : levelRelease;
                    levelZ[c] = kk * levelZ[c] + (1.0f - kk) * level;
                    const float e = levelZ[c];
                    const float over = (e > 0.0f ? std::max (-100.0f, maths::log10 (e) * 20.0f) : -100.0f) + 24.0f;
                    if (over > 0.0f)
                        t = t * maths::exp10 (-std::min (0.5f * over, 6.0f) * d * 0.05f);
                }
                if (cr > 0.0001f)
                {
                    if (holdCount[c] > 0)
                    {
                        --holdCount[c];
                        t = held[c];
                    }
                    else
                    {
                        // The quantising step is 2/2^(16 − 10·cr): 2/65536 at cr = 0 and 1/32 at
                        // cr = 1. Each quantised value is then repeated for holdCount further
                        // samples.
                        const float q = 2.0f / maths::exp2 (cr * (-10.0f) + 16.0f);
                        held[c] = q * std::round (t / q);
                        holdCount[c] = (int) (maths::powThreeHalves (cr) * 23.0f);
                        t = held[c];
                    }
                }
                // An output trim of 1 − 0.16·d − 0.1·cr offsets the level gained from saturation.
                const float u = t * ((d * (-0.16f) + 1.0f) + cr * (-0.1f));
                // The high-pass output of the state-variable filter. Both integrator states are
                // updated from it in the same sample.
                const float out = lowCutH * (u - lowCutS1[c] * (lowCutG + lowCutR2) - lowCutS2[c]);
                const float band = out * lowCutG + lowCutS1[c];
                lowCutS1[c] = out * lowCutG + band;
                const float low = band * lowCutG + lowCutS2[c];
                lowCutS2[c] = band * lowCutG + low;
                // The delayed dry signal times its gain, plus the ducked, high-passed wet signal
                // times its gain, written back over the input.
                audio[c][i] = dry[(size_t) c][(size_t) i] * lane[4][(size_t) i] + (out * duck[(size_t) i]) * lane[5][(size_t) i];
            }
        }
    }

    // While the host bypasses the plug-in: the input through the lookahead delay alone, in place;
    // nothing else moves.
    void processBypassed (float* const* audio, int numChannels, int n)
    {
        // Shares the lookahead buffer and position with process, so switching into or out of
        // bypass keeps the dry delay continuous.
        for (int i = 0; i < n; ++i)
        {
            for (int c = 0; c < numChannels; ++c)
            {
                lookaheadMemory[(size_t) c][(size_t) lookaheadPosition] = audio[c][i];
                audio[c][i] = lookaheadMemory[(size_t) c][(size_t) ((lookaheadPosition + 1) % (lookahead + 1))];
            }
            lookaheadPosition = (lookaheadPosition + 1) % (lookahead + 1);
        }
    }

    // The raw parameter values (percent) that the next block reads.
    float pendingRaw[4]{40.0f, 25.0f, 20.0f, 35.0f};

private:
    // Limits a value to the range 0–1.
    static float clamp01 (float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

    double rate = 44100.0;
    int echoLength = 4, writePosition = 0;
    std::vector<std::vector<float>> echoMemory;
    float dampingCoefficient = 0.5f, echoGlide = 0.001f;
    float phases[3][2]{}, damping[2]{}, glided[2]{-1.0f, -1.0f};
    float tone = 1.0f, dcCoefficient = 0.001f, levelAttack = 0.99f, levelRelease = 0.9999f;
    float toneZ[2]{}, dcZ[2]{}, levelZ[2]{}, held[2]{};
    int holdCount[2]{};
    float duckAttack = 0.99f, duckRelease = 0.9999f, duckZ = 0.0f;
    int lookahead = 0, lookaheadPosition = 0;
    std::vector<std::vector<float>> lookaheadMemory;
    // Per-parameter ramp state: step is the per-sample increment and stepsLeft the samples
    // remaining; steps is the ramp length that prepare sets.
    float current[4]{}, target[4]{}, step[4]{};
    int stepsLeft[4]{}, steps = 0;
    juce::dsp::Reverb reverb;
    // The high-pass coefficients and the two per-channel integrator states, which prepare clears.
    float lowCutG = 0.0f, lowCutR2 = 1.0f, lowCutH = 1.0f, lowCutS1[2]{}, lowCutS2[2]{};
};
} // namespace brineflux::test
