// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
// The host's Bypass parameter, set through the module's process() as a DAW sets it: the bypassed
// audio keeps the latency the plug-in reports, so a host's latency compensation keeps it in time.

#include "OfflineHost.h"
#include "Vst3TestHost.h"

#include <cstddef>
#include <vector>

using namespace Steinberg;

namespace
{
constexpr Vst::ParamID meltId = 2362656, bypassId = 0x62797073;
constexpr double rate = 48000.0;
constexpr int blockSize = 256, latency = 144;

// Runs the stereo input through the plug-in in blocks; bypassedBlock (index) gives the Bypass value
// sent with each block. Returns the output, channel by channel.
template <typename BypassForBlock>
std::vector<float> runThrough (brineflux::test::HostedPlugin& plugin, const std::vector<float>& input, double melt,
                               BypassForBlock bypassFor, std::vector<float>* rightOutput = nullptr)
{
    // As hosts do, the audio buses are switched on before the component is activated.
    EXPECT_EQ (plugin.component().activateBus (Vst::kAudio, Vst::kInput, 0, true), kResultOk);
    EXPECT_EQ (plugin.component().activateBus (Vst::kAudio, Vst::kOutput, 0, true), kResultOk);
    EXPECT_EQ (plugin.activate (rate, blockSize), kResultOk);
    plugin.processor().setProcessing (true);

    std::vector<float> left, right;
    brineflux::offline::forEachBlock (
        (juce::int64) input.size(), blockSize,
        [&] (juce::int64 start, int length)
        {
            const auto first = input.begin() + (long) start, last = first + length;
            std::vector<float> block[2]{{first, last}, {first, last}};
            brineflux::test::ParameterChanges changes{{meltId, melt}, {bypassId, bypassFor ((std::size_t) start / blockSize)}};
            EXPECT_EQ (plugin.processStereo (block, &changes), kResultOk);
            left.insert (left.end(), block[0].begin(), block[0].end());
            right.insert (right.end(), block[1].begin(), block[1].end());
        });

    plugin.processor().setProcessing (false);
    plugin.deactivate();
    if (rightOutput != nullptr)
        *rightOutput = right;
    return left;
}
} // namespace

using Vst3Bypass = brineflux::test::LoadedBundle;

TEST_F (Vst3Bypass, BypassedImpulseComesOutAtTheReportedLatency)
{
    auto plugin = instantiate();
    ASSERT_NE (plugin, nullptr);

    std::vector<float> impulse (4 * blockSize, 0.0f);
    impulse[0] = 1.0f;
    std::vector<float> right;
    const auto left = runThrough (
        *plugin, impulse, 0.2, [] (std::size_t) { return 1.0; }, &right);
    ASSERT_EQ (plugin->processor().getLatencySamples(), (uint32) latency);

    const std::vector<float>* channels[]{&left, &right};
    for (const auto* channel : channels)
        for (std::size_t i = 0; i < channel->size(); ++i)
            ASSERT_EQ ((*channel)[i], i == (std::size_t) latency ? 1.0f : 0.0f) << "sample " << i;
}

TEST_F (Vst3Bypass, SwitchingBypassMidStreamKeepsTheSignalInTime)
{
    // Melt at 0 silences the wet path and leaves the dry level at exactly 1, so processed and
    // bypassed blocks alike put out the input delayed by the latency. It is set before processing
    // starts, so that the knob does not glide there.
    auto plugin = instantiate();
    ASSERT_NE (plugin, nullptr);
    ASSERT_EQ (plugin->sendParameterChanges ({{meltId, 0.0}}), kResultOk);

    std::vector<float> input (24 * blockSize);
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = (float) ((i * 7919) % 1000) / 1000.0f - 0.5f;

    const auto output = runThrough (*plugin, input, 0.0, [] (std::size_t block) { return (block / 5) % 2 == 1 ? 1.0 : 0.0; });
    for (std::size_t i = 0; i < output.size(); ++i)
        ASSERT_EQ (output[i], i < (std::size_t) latency ? 0.0f : input[i - latency]) << "sample " << i;
}
