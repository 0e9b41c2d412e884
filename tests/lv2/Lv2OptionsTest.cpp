// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
// The built LV2 bundle instantiated the way different hosts pass the block length: LV2's buf-size
// options are atom:Int, 4 bytes, as Ardour passes them; Audacity 3.2 passes the same Int type with
// 8 bytes. Both must give a working plug-in with the same output, and a size that is neither must
// be refused.

#include "Lv2TestHost.h"

#include <lv2/atom/atom.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using brineflux::test::BlockLengthOptions;
using brineflux::test::Lv2Bundle;
using brineflux::test::Lv2Instance;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// The bundle under test: the one this build made, or another build's (for comparing against it).
std::string bundlePath()
{
    const char* other = std::getenv ("BRINEFLUX_LV2_BUNDLE_UNDER_TEST");
    return other != nullptr && *other != '\0' ? other : BRINEFLUX_LV2_BUNDLE;
}

class Lv2Options : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        bundle = Lv2Bundle::load (bundlePath(), BRINEFLUX_LV2_URI, error);
        ASSERT_NE (bundle, nullptr) << error;
    }

    // An impulse on both channels through a fresh instance: the first block's output.
    std::vector<float> impulseResponse (const BlockLengthOptions& options, std::string& failure) const
    {
        auto instance = Lv2Instance::create (*bundle, sampleRate, blockSize, options);
        if (instance == nullptr)
        {
            failure = "the plug-in refused to instantiate";
            return {};
        }

        std::vector<float> channels[2] = {std::vector<float> (blockSize), std::vector<float> (blockSize)};
        channels[0][0] = channels[1][0] = 1.0f;
        instance->process (channels);

        auto both = channels[0];
        both.insert (both.end(), channels[1].begin(), channels[1].end());
        return both;
    }

    std::unique_ptr<Lv2Bundle> bundle;
};

struct HostForm
{
    const char* host;
    BlockLengthOptions options;
};

const HostForm hostForms[] = {
    {"Ardour: Int of 4 bytes", {LV2_ATOM__Int, 4}},
    {"Audacity 3.2: Int of 8 bytes", {LV2_ATOM__Int, 8}},
    {"Long of 8 bytes", {LV2_ATOM__Long, 8}},
};
} // namespace

TEST_F (Lv2Options, EveryHostsFormOfTheBlockLengthGivesTheSameWorkingPlugin)
{
    std::string failure;
    const auto reference = impulseResponse (hostForms[0].options, failure);
    ASSERT_FALSE (reference.empty()) << hostForms[0].host << ": " << failure;

    // The impulse comes out after the 3 ms lookahead (144 samples at 48 kHz), scaled by the dry
    // level, and nothing is out of range anywhere.
    for (std::size_t i = 0; i < reference.size(); ++i)
        ASSERT_TRUE (std::isfinite (reference[i])) << "sample " << i;
    EXPECT_EQ (reference[0], 0.0f);
    EXPECT_GT (std::abs (reference[144]), 0.1f) << "the delayed dry impulse";
    EXPECT_GT (std::abs (reference[blockSize + 144]), 0.1f) << "the delayed dry impulse, right";

    for (const auto& form : hostForms)
    {
        SCOPED_TRACE (form.host);
        const auto response = impulseResponse (form.options, failure);
        ASSERT_FALSE (response.empty()) << failure;
        EXPECT_EQ (response, reference) << "the output differs from the 4-byte Int's, sample for sample";
    }
}

TEST_F (Lv2Options, ReportsItsLatencyWhateverTheHostsForm)
{
    for (const auto& form : hostForms)
    {
        SCOPED_TRACE (form.host);
        auto instance = Lv2Instance::create (*bundle, sampleRate, blockSize, form.options);
        ASSERT_NE (instance, nullptr);

        std::vector<float> channels[2] = {std::vector<float> (blockSize), std::vector<float> (blockSize)};
        instance->process (channels);
        EXPECT_EQ (instance->control ("latency"), 144.0f);
    }
}

TEST_F (Lv2Options, ABlockLengthOfAnyOtherSizeIsStillRefused)
{
    const BlockLengthOptions bogus[] = {{LV2_ATOM__Int, 2}, {LV2_ATOM__Int, 16}, {LV2_ATOM__Long, 4}};
    for (const auto& options : bogus)
    {
        SCOPED_TRACE (std::string (options.type) + " of " + std::to_string (options.size) + " bytes");
        std::string failure;
        EXPECT_TRUE (impulseResponse (options, failure).empty()) << "the plug-in accepted a block length it cannot read";
    }
}
