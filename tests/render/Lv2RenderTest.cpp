// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
// The LV2 build against the VST3 module.
//
// lilv's lv2apply cannot run this bundle: it offers a plug-in no host features and connects only
// audio and control ports, while JUCE's LV2 plug-ins need urid:map, options and a bounded block
// length, take their MIDI and transport through an atom port that must be connected, and take
// their parameters as patch messages rather than control ports (lv2apply stops at "Port 4 has
// unsupported type"). So lilv-utils only checks here that a standard LV2 host library finds and
// reads the bundle, and the render goes through brineflux-render, which hosts LV2 bundles with
// JUCE's LV2 hosting (its own copy of lilv) just as it hosts the VST3 module.
#include "RenderTestSupport.h"

#include <optional>

#include <gtest/gtest.h>

using namespace brineflux::render::test;

namespace
{
const juce::File lv2Bundle (BRINEFLUX_LV2_BUNDLE);

ProcessResult runWithLv2Path (juce::StringArray command)
{
    command.insert (0, "LV2_PATH=" + lv2Bundle.getParentDirectory().getFullPathName());
    command.insert (0, "env");
    return runProcess (command);
}

TEST (Lv2Bundle, LilvFindsThePlugInWithItsPorts)
{
    const auto listed = runWithLv2Path ({"lv2ls"});
    ASSERT_EQ (listed.exitCode, 0) << listed.output;
    EXPECT_TRUE (linesOf (listed.output).contains (BRINEFLUX_LV2_URI)) << listed.output;

    const auto info = runWithLv2Path ({"lv2info", BRINEFLUX_LV2_URI});
    ASSERT_EQ (info.exitCode, 0) << info.output;
    EXPECT_TRUE (info.output.contains ("BRINEFLUX")) << info.output;
    for (const auto* port : {"audio_in_1", "audio_in_2", "audio_out_1", "audio_out_2"})
        EXPECT_TRUE (info.output.contains (port)) << port << "\n" << info.output;

    // The maker has a name but no e-mail or website: nothing may stand in for them (an empty link
    // would make the bundle's own dsp.ttl the author's address).
    EXPECT_TRUE (info.output.contains ("\tAuthor:            Varno\n")) << info.output;
    EXPECT_FALSE (info.output.contains ("Author Email")) << info.output;
    EXPECT_FALSE (info.output.contains ("Author Homepage")) << info.output;
}

class Lv2RenderTest : public testing::Test
{
protected:
    Lv2RenderTest() { writeAudioFile (scratch.file ("in.wav"), input, rate); }

    // Renders the test input through the LV2 bundle, or through the VST3 module without one; with
    // an environment (NAME=value entries), the tool runs in it.
    std::optional<AudioFile> render (juce::StringArray arguments, const juce::File& lv2, const juce::String& outputName,
                                     const juce::StringArray& environment = {})
    {
        arguments.addArray ({scratch.file ("in.wav").getFullPathName(), "--float", "--bpm", "100", "--block-size", "256", "-o",
                             scratch.file (outputName).getFullPathName()});
        if (lv2 != juce::File())
            arguments.addArray ({"--plugin", lv2.getFullPathName()});

        juce::StringArray command ("env");
        command.addArray (environment);
        command.add (BRINEFLUX_RENDER_EXECUTABLE);
        command.addArray (arguments);
        const auto result = runProcess (command);
        EXPECT_EQ (result.exitCode, 0) << result.output;
        auto file = readAudioFile (scratch.file (outputName));
        if (file.has_value())
        {
            EXPECT_GE (file->audio.getNumSamples(), input.getNumSamples());
        }
        return file;
    }

    static constexpr double rate = 44100.0;
    const juce::AudioBuffer<float> input = makeTestSignal (2, 66150, rate);
    ScratchFolder scratch;
};

// Same input, tempo and blocks through both builds, written as 32-bit float so that no 24-bit
// rounding enters: the samples agree, with and without latency compensation (the LV2 instance
// reports its latency from the first processed block on, which the render's priming block
// covers). What differs is the length: LV2 has no way to report a tail, so the LV2 render stops
// where the input does, and only that stretch is compared.
TEST_F (Lv2RenderTest, MatchesTheVst3Render)
{
    for (const auto compensate : {false, true})
    {
        SCOPED_TRACE (compensate ? "compensated" : "as processed");
        juce::StringArray arguments;
        if (compensate)
            arguments.add ("--compensate-latency");

        const auto lv2 = render (arguments, lv2Bundle, "lv2.wav");
        const auto vst3 = render (arguments, {}, "vst3.wav");
        ASSERT_TRUE (lv2.has_value() && vst3.has_value());

        EXPECT_EQ (firstDifference (lv2->audio, vst3->audio), -1)
            << "largest difference " << largestDifference (lv2->audio, vst3->audio, input.getNumSamples());
    }
}

// The knobs differ in when they arrive. JUCE's LV2 client prepares the processor as soon as the
// plug-in is instantiated, and parameters and state reach it afterwards, so the processor's
// smoothed controls start from the defaults and glide to the knobs' values, where through VST3
// (and in the render tool's null test) they are in place at preparation and start there. The LV2
// render therefore equals the processor run directly with the knobs set just after preparation.
TEST_F (Lv2RenderTest, KnobsReachTheProcessorJustAfterPreparation)
{
    const auto lv2 = render ({"--space", "65", "--grit", "30", "--drift", "12.5", "--melt", "50"}, lv2Bundle, "lv2.wav");
    ASSERT_TRUE (lv2.has_value());

    DirectSettings settings;
    settings.percent = {{"SPACE", 65.0f}, {"GRIT", 30.0f}, {"DRIFT", 12.5f}, {"MELT", 50.0f}};
    settings.blockSize = 256;
    settings.bpm = 100.0;
    settings.knobsAfterPrepare = true;
    const auto expected = processDirectly (input, rate, settings);

    EXPECT_EQ (firstDifference (lv2->audio, expected), -1)
        << "largest difference " << largestDifference (lv2->audio, expected, input.getNumSamples());
}
// An installed plug-in of the same URI, in ~/.lv2 and in a folder on LV2_PATH, that declares a
// higher version (lilv would prefer it) and has neither the knobs nor the sound: the render through
// the built bundle is the same with that decoy in place. The decoy, asked for by its own path, is
// loaded and refused for want of the knobs, so a tool handed the decoy instead would fail here.
TEST_F (Lv2RenderTest, LoadsTheGivenBundleWhateverElseHasItsUri)
{
    const juce::File decoy (BRINEFLUX_LV2_DECOY_BUNDLE);
    const auto home = scratch.file ("home");
    ASSERT_TRUE (decoy.copyDirectoryTo (home.getChildFile (".lv2").getChildFile ("Brineflux.lv2")));
    juce::StringArray withDecoy;
    withDecoy.add ("HOME=" + home.getFullPathName());
    withDecoy.add ("LV2_PATH=" + decoy.getParentDirectory().getFullPathName());

    const auto plain = render ({}, lv2Bundle, "plain.wav");
    const auto besideDecoy = render ({}, lv2Bundle, "beside-decoy.wav", withDecoy);
    ASSERT_TRUE (plain.has_value() && besideDecoy.has_value());
    EXPECT_EQ (firstDifference (besideDecoy->audio, plain->audio), -1);

    juce::StringArray ofDecoy ("env");
    ofDecoy.addArray (withDecoy);
    ofDecoy.addArray ({BRINEFLUX_RENDER_EXECUTABLE, scratch.file ("in.wav").getFullPathName(), "--plugin", decoy.getFullPathName(), "-o",
                       scratch.file ("decoy.wav").getFullPathName()});
    const auto refused = runProcess (ofDecoy);
    EXPECT_NE (refused.exitCode, 0);
    EXPECT_TRUE (refused.output.contains ("has no parameter called Space")) << refused.output;
}
} // namespace
