// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <limits>

using namespace brineflux::test;

namespace
{
constexpr auto notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr auto infinity = std::numeric_limits<float>::infinity();

// Fills every channel with a 0.4-peak sine advancing 0.031 radians per sample, each channel one
// radian further in phase. Within every 4410-sample cycle, the first 2000 samples play at full
// level and the rest at a fifth of it, so the engine meets repeated onsets separated by quiet
// stretches.
juce::AudioBuffer<float> music (int channels, int length)
{
    juce::AudioBuffer<float> audio (channels, length);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            audio.setSample (ch, i, 0.4f * std::sin (0.031f * (float) i + (float) ch) * (i % 4410 < 2000 ? 1.0f : 0.2f));
    return audio;
}
} // namespace

// A non-finite sample counts as silence where it enters the engine: the output is exactly what
// the same audio with those samples zeroed gives, so the echoes, the reverb and the dry path
// carry on as if the burst had been a gap.
TEST (NonFiniteInput, CountsAsSilenceAndNeverReachesTheOutput)
{
    struct Case
    {
        const char* name;
        int channels;
        float value;
        int start, length;
        bool bothChannels;
    };
    const Case cases[] = {
        {"one NaN sample on the left", 2, notANumber, 3000, 1, false},
        {"NaN burst on the left", 2, notANumber, 3000, 500, false},
        {"infinity burst on both channels", 2, infinity, 3000, 64, true},
        {"negative infinity on the right", 2, -infinity, 5000, 10, false},
        {"NaN burst, mono", 1, notANumber, 3000, 300, true},
    };

    for (const auto& c : cases)
    {
        // Two seconds at 44.1 kHz gives 88200 samples, so every burst, starting at 3000 or 5000,
        // lies well inside the buffer.
        const auto length = 44100 * 2;
        auto poisoned = music (c.channels, length);
        auto zeroed = poisoned;
        // Only a stereo, single-channel case with a negative value puts the burst on the right
        // channel (index 1). For example, {2 channels, -infinity, bothChannels false} gives 1.
        // Every other single-channel case uses channel 0.
        const auto burstChannel = c.channels == 2 && !c.bothChannels && c.value < 0.0f ? 1 : 0;
        for (int ch = 0; ch < c.channels; ++ch)
        {
            if (!c.bothChannels && ch != burstChannel)
                continue;
            for (int i = c.start; i < c.start + c.length; ++i)
            {
                poisoned.setSample (ch, i, c.value);
                zeroed.setSample (ch, i, 0.0f);
            }
        }

        // Each buffer goes through its own freshly prepared processor with the same knobs and
        // block size, so any difference between the two outputs can only come from the poisoned
        // samples.
        for (auto* audio : {&poisoned, &zeroed})
        {
            auto processor = makePrepared (c.channels, 44100.0, 512);
            setKnobs (*processor, {100.0f, 70.0f, 50.0f, 80.0f});
            processInBlocks (*processor, *audio, 512);
        }

        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < length; ++i)
            {
                // ASSERT stops at the first bad sample rather than reporting every one of up to
                // 88200 samples per channel.
                ASSERT_TRUE (std::isfinite (poisoned.getSample (ch, i))) << c.name << ": channel " << ch << " sample " << i;
                ASSERT_EQ (poisoned.getSample (ch, i), zeroed.getSample (ch, i)) << c.name << ": channel " << ch << " sample " << i;
            }

        // The last 4410 samples of channel 0 must still exceed 0.01 in magnitude. A processor that
        // simply went silent after the burst therefore fails.
        EXPECT_GT (poisoned.getMagnitude (0, length - 4410, 4410), 0.01f) << c.name << ": still sounding afterwards";
    }
}
