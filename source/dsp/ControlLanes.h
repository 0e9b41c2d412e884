// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

#include "EngineBlock.h"
#include "../maths/Maths.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>

namespace brineflux
{
// The four controls as per-sample lanes: each knob's value (0..1) glides linearly over 50 ms to a
// new target, and Melt also gives the dry and wet levels of the output mix.
class ControlLanes
{
public:
    static constexpr double rampSeconds = 0.05;

    // The four targets, each a knob's percentage times 0.01.
    struct Targets
    {
        float space, grit, drift, melt;
    };

    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        for (auto* smoother : smoothers())
            smoother->reset (spec.sampleRate, rampSeconds);
    }

    // Every control jumps to the latest targets given, with no ramp.
    void reset() noexcept
    {
        spaceSmoother.setCurrentAndTargetValue (targets.space);
        gritSmoother.setCurrentAndTargetValue (targets.grit);
        driftSmoother.setCurrentAndTargetValue (targets.drift);
        meltSmoother.setCurrentAndTargetValue (targets.melt);
    }

    // Once per block, before process: a target that differs from the current one starts a new
    // ramp from wherever the control is; an unchanged one leaves a running ramp alone.
    void setTargets (Targets newTargets) noexcept
    {
        targets = newTargets;
        spaceSmoother.setTargetValue (targets.space);
        gritSmoother.setTargetValue (targets.grit);
        driftSmoother.setTargetValue (targets.drift);
        meltSmoother.setTargetValue (targets.melt);
    }

    // Writes all six lanes.
    void process (const EngineBlock& block) noexcept
    {
        const auto meltRamps = meltSmoother.isSmoothing();
        fillLane (spaceSmoother, block.lanes[space], block.numSamples);
        fillLane (gritSmoother, block.lanes[grit], block.numSamples);
        fillLane (driftSmoother, block.lanes[drift], block.numSamples);
        fillLane (meltSmoother, block.lanes[melt], block.numSamples);

        const auto* meltLane = block.lane (melt);
        auto* dry = block.lanes[dryMix];
        auto* wet = block.lanes[wetMix];
        if (!meltRamps)
        {
            // A resting Melt keeps its levels from block to block.
            if (!juce::exactlyEqual (meltLane[0], restingMelt))
            {
                restingMelt = meltLane[0];
                restingDryMix = dryMixForMelt (restingMelt);
                restingWetMix = wetMixForMelt (restingMelt);
            }
            juce::FloatVectorOperations::fill (dry, restingDryMix, block.numSamples);
            juce::FloatVectorOperations::fill (wet, restingWetMix, block.numSamples);
            return;
        }

        for (int i = 0; i < block.numSamples; ++i)
        {
            dry[i] = dryMixForMelt (meltLane[i]);
            wet[i] = wetMixForMelt (meltLane[i]);
        }
    }

    // Level of the dry path in the output mix for a Melt value m (0..1): 1 up to 0.6, then a half
    // cosine down to 0.7079 (-3 dB) at m = 1.
    static float dryMixForMelt (float m) noexcept
    {
        if (m <= 0.6f)
            return 1.0f;

        constexpr float span = 1.0f - 0.6f;
        const auto t = juce::jlimit (0.0f, 1.0f, (m - 0.6f) / span);
        return 1.0f + (-0.2921f) * (0.5f + (-0.5f) * maths::cos (t * juce::MathConstants<float>::pi));
    }

    // Level of the wet path in the output mix: a quarter sine that reaches 0.9724 at m = 1.
    static float wetMixForMelt (float m) noexcept { return maths::sin (m * 0.85f * juce::MathConstants<float>::halfPi); }

private:
    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    // A smoother at rest returns its target at every step, so a resting lane is one fill.
    static void fillLane (Smoother& smoother, float* values, int numSamples) noexcept
    {
        if (!smoother.isSmoothing())
            return juce::FloatVectorOperations::fill (values, smoother.getTargetValue(), numSamples);

        for (int i = 0; i < numSamples; ++i)
            values[i] = smoother.getNextValue();
    }

    std::array<Smoother*, 4> smoothers() noexcept { return {&spaceSmoother, &gritSmoother, &driftSmoother, &meltSmoother}; }

    Smoother spaceSmoother, gritSmoother, driftSmoother, meltSmoother;
    Targets targets{};
    float restingMelt = -1.0f, restingDryMix = 1.0f, restingWetMix = 0.0f;
};
} // namespace brineflux
