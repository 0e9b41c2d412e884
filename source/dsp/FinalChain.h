// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

#include "EngineBlock.h"
#include "parts/Crusher.h"
#include "parts/GritAmounts.h"
#include "parts/GritDynamics.h"
#include "parts/LowCutFilter.h"
#include "../maths/MathsBlock.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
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
        toneGrit = -1.0f;
        const auto fs = (float) spec.sampleRate;
        // 62.831856 is 2 pi x 10 Hz, the DC tracker's corner, rounded to single precision.
        dcBlockCoefficient = 1.0f - maths::exp (-62.831856f / fs);
        dynamics.prepare (spec);
        crusher.prepare (spec);

        lowCutFilter.prepare (spec);
        reset();
    }

    // The tone low-pass open as at Grit 0, and every filter and envelope at rest.
    void reset() noexcept
    {
        setGrit (0.0f);
        toneState[0] = toneState[1] = 0.0f;
        dcBlockState[0] = dcBlockState[1] = 0.0f;
        dynamics.reset();
        crusher.reset();
        lowCutFilter.reset();
    }

    // Once per block, from the Grit value at the block's last sample: the tone low-pass's cutoff.
    // Drive, dynamics and crusher follow the grit lane sample by sample.
    // Worked out again only when the value moves: Grit holds still most of the time.
    void setGrit (float grit) noexcept
    {
        if (juce::exactlyEqual (grit, toneGrit))
            return;
        toneGrit = grit;
        toneCoefficient = toneCoefficientFor (grit, (float) toneSampleRate);
    }

    // Tone low-pass cutoff: closes from 20 kHz as drive rises, reopens as crushing rises, and
    // stays below 0.45 x the sample rate.
    static float toneCoefficientFor (float grit, float fs) noexcept
    {
        const auto amounts = GritAmounts::of (grit);
        const auto cutoff = 20000.0f * maths::pow016 (amounts.drive) * (1.0f + 1.4f * amounts.crush);
        const auto fc = juce::jmin (0.45f * fs, cutoff);
        return 1.0f - maths::exp (fc * (-6.2831855f) / fs);
    }

    // Echo and reverb blended, Space weighting the reverb (0.35 to 0.8).
    static float blend (float echo, float reverb, float space) noexcept
    {
        const auto w = space * 0.45f + 0.35f;
        return (1.0f - w) * echo + w * reverb;
    }

    // Reads echo, reverb (the reverb's output) and the space and grit lanes; writes the wet
    // signal over reverb. Channels share nothing but the controls, so both run side by side.
    void process (const EngineBlock& block) noexcept
    {
        if (block.numChannels == 2)
            processChannels<2> (block);
        else if (block.numChannels == 1)
            processChannels<1> (block);
    }

    float getToneCoefficient() const noexcept { return toneCoefficient; }
    float getDcBlockCoefficient() const noexcept { return dcBlockCoefficient; }
    float getToneState (int ch) const noexcept { return toneState[ch]; }
    float getDcBlockState (int ch) const noexcept { return dcBlockState[ch]; }
    const GritDynamics& getDynamics() const noexcept { return dynamics; }
    const Crusher& getCrusher() const noexcept { return crusher; }

private:
    // Samples per chunk. A chunk's low cut runs beside the next chunk's recursions, which only
    // overlap when the block holds two chunks: 16 keeps that true for short host blocks too, and
    // the chunk's arrays small.
    static constexpr int chunk = 16;

    // One chunk's worth of the wet path between the passes over it, per channel.
    template <int NumChannels> struct Chunk
    {
        int start = 0, length = 0;
        float blended[arraySize<NumChannels>][chunk], driven[arraySize<NumChannels>][chunk], toned[arraySize<NumChannels>][chunk],
            envelope[arraySize<NumChannels>][chunk], gain[arraySize<NumChannels>][chunk];
        float normaliserAt[chunk], trimAt[chunk];
        float driveAt[arraySize<NumChannels>][chunk]; // the drive amount, once for each channel's envelope
        GritAmounts amountsAt[chunk];
    };

    // Chunk by chunk: the stateless part (blend and drive, the drive's tanh over the chunk at
    // once), then the stateful part (DC tracker, tone, dynamics, crusher and trim), with each
    // chunk's low cut one chunk behind.
    template <int NumChannels> void processChannels (const EngineBlock& block) noexcept
    {
        Chunk<NumChannels> c;
        int pendingStart = 0, pendingLength = 0; // the chunk whose low cut is still to run
        for (int start = 0; start < block.numSamples; start += chunk)
        {
            c.start = start;
            c.length = juce::jmin (chunk, block.numSamples - start);
            blendAndDrive (block, c);
            toneEnvelopesAndPendingLowCut (block, c, pendingStart, pendingLength);

            // The dynamics' gains, whose logarithms need no state, then crusher and trim, whose
            // output waits in the wet signal for its low cut.
            // A whole chunk's channels lie one after another: one call for all of them.
            if (c.length == chunk)
                dynamics.gainsFor (c.envelope[0], c.driveAt[0], c.gain[0], NumChannels * chunk);
            else
                for (int ch = 0; ch < NumChannels; ++ch)
                    dynamics.gainsFor (c.envelope[ch], c.driveAt[0], c.gain[ch], c.length);
            for (int ch = 0; ch < NumChannels; ++ch)
                for (int j = 0; j < c.length; ++j)
                    block.reverb[ch][start + j] = crushAndTrim (ch, c.toned[ch][j] * c.gain[ch][j], c.amountsAt[j].crush, c.trimAt[j]);
            pendingStart = start;
            pendingLength = c.length;
        }

        // The last chunk's low cut.
        float* wet[arraySize<NumChannels>];
        for (int ch = 0; ch < NumChannels; ++ch)
            wet[ch] = block.reverb[ch] + pendingStart;
        lowCutFilter.process<NumChannels> (wet, pendingLength);
    }

    // The blend of echo and reverb, and the drive curve over it.
    template <int NumChannels> void blendAndDrive (const EngineBlock& block, Chunk<NumChannels>& c) noexcept
    {
        const auto* spaceLane = block.lane (space);
        const auto* gritLane = block.lane (grit);
        for (int j = 0; j < c.length; ++j)
        {
            const auto i = c.start + j;
            updateGrit (gritLane[i]);
            c.amountsAt[j] = amounts;
            for (int ch = 0; ch < NumChannels; ++ch)
                c.driveAt[ch][j] = amounts.drive;
            c.normaliserAt[j] = drive.normaliser;
            c.trimAt[j] = trim;
            for (int ch = 0; ch < NumChannels; ++ch)
            {
                c.blended[ch][j] = blend (block.echo[ch][i], block.reverb[ch][i], spaceLane[i]);
                c.driven[ch][j] = drive.argument (c.blended[ch][j]);
            }
        }
        // A whole chunk's channels lie one after another: one call for all of them.
        if (c.length == chunk)
            maths::tanhBlock (c.driven[0], c.driven[0], NumChannels * chunk);
        else
            for (int ch = 0; ch < NumChannels; ++ch)
                maths::tanhBlock (c.driven[ch], c.driven[ch], c.length);
        for (int ch = 0; ch < NumChannels; ++ch)
            for (int j = 0; j < c.length; ++j)
                c.driven[ch][j] = c.driven[ch][j] / c.normaliserAt[j];
    }

    // DC tracker, tone and the dynamics' envelopes of this chunk, and also the low cut of the
    // previous chunk (its input waiting in the wet signal) beside them: recursions that do not
    // wait for each other overlap.
    template <int NumChannels>
    void toneEnvelopesAndPendingLowCut (const EngineBlock& block, Chunk<NumChannels>& c, int pendingStart, int pendingLength) noexcept
    {
        float cut[arraySize<NumChannels>][chunk];
        LowCutFilter::Memory cutMemory[arraySize<NumChannels>];
        for (int ch = 0; ch < NumChannels; ++ch)
            cutMemory[ch] = lowCutFilter.memory (ch);

        for (int j = 0; j < c.length; ++j)
        {
            for (int ch = 0; ch < NumChannels; ++ch)
            {
                c.toned[ch][j] = toneStep (ch, c.blended[ch][j], c.driven[ch][j], c.amountsAt[j].drive);
                c.envelope[ch][j] = dynamics.follow (ch, c.toned[ch][j], c.amountsAt[j].drive);
            }
            if (j < pendingLength)
                for (int ch = 0; ch < NumChannels; ++ch)
                    cut[ch][j] = lowCutFilter.step (cutMemory[ch], block.reverb[ch][pendingStart + j]);
        }
        for (int j = c.length; j < pendingLength; ++j)
            for (int ch = 0; ch < NumChannels; ++ch)
                cut[ch][j] = lowCutFilter.step (cutMemory[ch], block.reverb[ch][pendingStart + j]);

        for (int ch = 0; ch < NumChannels; ++ch)
        {
            lowCutFilter.setMemory (ch, cutMemory[ch]);
            std::copy (cut[ch], cut[ch] + pendingLength, block.reverb[ch] + pendingStart);
        }
    }

    // Grit holds still most of the time: its amounts, the drive curve and the trim are worked
    // out again only when the lane moves.
    void updateGrit (float gritValue) noexcept
    {
        if (juce::exactlyEqual (gritValue, cachedGrit))
            return;

        cachedGrit = gritValue;
        amounts = GritAmounts::of (gritValue);
        drive = DriveCurve::of (amounts.drive);
        trim = trimFor (amounts);
    }

    // DC tracker, the Grit crossfade from the blend x to the driven signal s without its DC, and
    // the tone low-pass.
    float toneStep (int ch, float x, float s, float driveAmount) noexcept
    {
        dcBlockState[ch] = dcBlockState[ch] + (s - dcBlockState[ch]) * dcBlockCoefficient;
        const auto m = x + driveAmount * ((s - dcBlockState[ch]) - x);

        toneState[ch] = toneState[ch] + (m - toneState[ch]) * toneCoefficient;
        return toneState[ch];
    }

    // The trim after the crusher, for the Grit amounts.
    static float trimFor (GritAmounts a) noexcept { return (a.drive * (-0.16f) + 1.0f) + a.crush * (-0.1f); }

    // Crusher and trim of the dynamics' output t; the low cut follows.
    float crushAndTrim (int ch, float t, float crush, float trimGain) noexcept { return crusher.process (ch, t, crush) * trimGain; }

    double toneSampleRate = 44100.0;
    float toneCoefficient = 1.0f;
    float toneGrit = -1.0f; // the Grit value toneCoefficient is for
    float dcBlockCoefficient = 0.001f;
    float toneState[2]{0.0f, 0.0f};
    float dcBlockState[2]{0.0f, 0.0f};
    GritDynamics dynamics;
    Crusher crusher;
    LowCutFilter lowCutFilter;

    float cachedGrit = -1.0f;
    GritAmounts amounts{0.0f, 0.0f};
    DriveCurve drive;
    float trim = trimFor (amounts);
};
} // namespace brineflux
