// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

#include "dsp/EngineBlock.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace brineflux::test
{
// Buffers for driving a stage on its own through the same process() the plug-in calls: the host's
// channels, the work buffers and the control lanes for numChannels x numSamples, all silent and
// zero to begin with.
struct StageBlock
{
    StageBlock (int numChannels, int numSamples) :
        host (numChannels, numSamples), dry (numChannels, numSamples), echo (numChannels, numSamples), reverb (numChannels, numSamples),
        duckGain (1, numSamples), lanes (numLanes, numSamples)
    {
        for (auto* buffer : {&host, &dry, &echo, &reverb, &duckGain, &lanes})
            buffer->clear();
    }

    EngineBlock block()
    {
        return {host.getArrayOfWritePointers(), dry.getArrayOfWritePointers(),
                echo.getArrayOfWritePointers(), reverb.getArrayOfWritePointers(),
                duckGain.getWritePointer (0),   lanes.getArrayOfWritePointers(),
                host.getNumChannels(),          host.getNumSamples()};
    }

    void setLane (Lane lane, float value)
    {
        juce::FloatVectorOperations::fill (lanes.getWritePointer (lane), value, lanes.getNumSamples());
    }

    // Writes left into channel 0 of one of the buffers and, with two channels, right into channel
    // 1 (silence where right is empty).
    static void fill (juce::AudioBuffer<float>& buffer, const std::vector<float>& left, const std::vector<float>& right = {})
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            buffer.setSample (0, i, left[(size_t) i]);
            if (buffer.getNumChannels() == 2)
                buffer.setSample (1, i, right.empty() ? 0.0f : right[(size_t) i]);
        }
    }

    // One channel of a buffer as a vector, for comparisons; silence for a channel it does not have.
    static std::vector<float> channelOrSilence (const juce::AudioBuffer<float>& buffer, int channel)
    {
        return channel < buffer.getNumChannels() ? samplesOf (buffer, channel) : std::vector<float> ((size_t) buffer.getNumSamples(), 0.0f);
    }

    // One channel of a buffer as a vector, for comparisons.
    static std::vector<float> samplesOf (const juce::AudioBuffer<float>& buffer, int channel)
    {
        const auto* data = buffer.getReadPointer (channel);
        return {data, data + buffer.getNumSamples()};
    }

    juce::AudioBuffer<float> host, dry, echo, reverb, duckGain, lanes;
};
} // namespace brineflux::test
