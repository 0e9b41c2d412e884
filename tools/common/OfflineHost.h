// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <optional>

// What the render tool, the tests and the benchmarks give a processor in place of a DAW: a play
// head, and audio in blocks. Header-only, so that each user compiles it with its own JUCE
// configuration (the hosting kit, or the plug-in's own code).
namespace brineflux::offline
{
// A transport that plays from sample 0 at a fixed tempo in 4/4, or without a tempo. Whoever runs
// the blocks moves it on (processInBlocks does). Knowing the sample rate, it also reports the time
// in seconds and, with a tempo, the position in quarter notes and bars.
class FixedTempoPlayHead final : public juce::AudioPlayHead
{
public:
    explicit FixedTempoPlayHead (std::optional<double> bpmToReport, double sampleRateToUse = 0.0) :
        bpm (bpmToReport), sampleRate (sampleRateToUse)
    {
    }

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setTimeInSamples (timeInSamples);
        info.setIsPlaying (true);
        const auto knowsRate = sampleRate > 0.0;
        const auto seconds = knowsRate ? (double) timeInSamples / sampleRate : 0.0;
        if (knowsRate)
            info.setTimeInSeconds (seconds);

        if (bpm.has_value())
        {
            info.setBpm (*bpm);
            info.setTimeSignature (TimeSignature{4, 4});
            if (knowsRate)
            {
                const auto quarterNotes = seconds * *bpm / 60.0;
                info.setPpqPosition (quarterNotes);
                info.setPpqPositionOfLastBarStart (std::floor (quarterNotes / 4.0) * 4.0);
                info.setBarCount ((juce::int64) std::floor (quarterNotes / 4.0));
            }
        }
        return info;
    }

    void setTimeInSamples (juce::int64 newTime) noexcept { timeInSamples = newTime; }

    std::optional<double> bpm; // none: the position carries no tempo
    double sampleRate;         // 0: unknown
    juce::int64 timeInSamples = 0;
};

// Calls forEach (start, length) for consecutive blocks of numSamples samples, each blockSize long
// but the last, which holds what is left.
template <typename ForEach> void forEachBlock (juce::int64 numSamples, int blockSize, ForEach&& forEach)
{
    jassert (blockSize > 0);
    for (juce::int64 start = 0; start < numSamples; start += blockSize)
        forEach (start, (int) juce::jmin ((juce::int64) blockSize, numSamples - start));
}

// The block of `audio` that starts at `start`, as a view of the same memory: processing it
// processes `audio` in place.
inline juce::AudioBuffer<float> blockOf (juce::AudioBuffer<float>& audio, juce::int64 start, int length)
{
    return juce::AudioBuffer<float> (audio.getArrayOfWritePointers(), audio.getNumChannels(), (int) start, length);
}

// Runs the whole buffer through the processor in place, in blocks of at most blockSize samples,
// as a host plays a track. A play head, when given, is moved to each block's start first.
inline void processInBlocks (juce::AudioProcessor& processor, juce::AudioBuffer<float>& audio, int blockSize,
                             FixedTempoPlayHead* playHead = nullptr)
{
    juce::MidiBuffer midi;
    forEachBlock (audio.getNumSamples(), blockSize,
                  [&] (juce::int64 start, int length)
                  {
                      if (playHead != nullptr)
                          playHead->setTimeInSamples (start);

                      auto block = blockOf (audio, start, length);
                      midi.clear();
                      processor.processBlock (block, midi);
                  });
}
} // namespace brineflux::offline
