// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
// brineflux-render's built-in demo through the built VST3 bundle, held sample for sample to the
// first second of the renders this release made (tests/golden/renders/). A change of sound shows
// here first; when it is meant, scripts/regenerate-golden.sh writes the files again.
#include "../golden/GoldenCases.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

using namespace brineflux::render::test;

TEST (GoldenRender, TheDemoRendersAsThisReleaseRenderedItBitForBit)
{
    const auto folder = juce::File (BRINEFLUX_GOLDEN_DIR).getChildFile ("renders");
    ScratchFolder scratch;

    for (const auto& c : brineflux::golden::renderCases)
    {
        SCOPED_TRACE (c.name);
        const auto golden = readAudioFile (folder.getChildFile (juce::String (c.name) + ".wav"));
        ASSERT_TRUE (golden.has_value());
        ASSERT_EQ (golden->sampleRate, brineflux::golden::renderSampleRate);
        ASSERT_EQ (golden->audio.getNumChannels(), 2);
        ASSERT_EQ (golden->audio.getNumSamples(), brineflux::golden::renderFrames);
        ASSERT_TRUE (golden->floatingPoint);

        auto arguments = juce::StringArray::fromTokens (c.arguments, " ", "");
        arguments.removeEmptyStrings();
        const auto output = scratch.file (juce::String (c.name) + ".wav");
        arguments.addArray ({"--float", "-o", output.getFullPathName()});
        const auto result = runRenderTool (arguments);
        ASSERT_EQ (result.exitCode, 0) << result.output;

        const auto rendered = readAudioFile (output);
        ASSERT_TRUE (rendered.has_value());
        EXPECT_EQ (rendered->sampleRate, golden->sampleRate);
        ASSERT_EQ (rendered->audio.getNumChannels(), 2);
        ASSERT_GT (rendered->audio.getNumSamples(), golden->audio.getNumSamples());

        // firstDifference compares the golden second against the same stretch of the render.
        EXPECT_EQ (firstDifference (rendered->audio, golden->audio), -1)
            << "largest difference " << largestDifference (rendered->audio, golden->audio, golden->audio.getNumSamples());
    }
}
