// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
// brineflux-render's factory presets: --preset sets exactly the preset's four knobs (a render with
// it is the same file, byte for byte, as one with the knobs given one by one), knobs given one by
// one override it wherever they stand, and --list-presets shows the table of source/Presets.h.
#include "Presets.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

using namespace brineflux::render::test;
namespace presets = brineflux::presets;
namespace params = brineflux::params;

namespace
{
class RenderPresetTest : public testing::Test
{
protected:
    void SetUp() override { writeAudioFile (scratch.file ("in.wav"), makeTestSignal (2, 4000, 8000.0), 8000.0); }

    juce::String path (const juce::String& name) const { return scratch.file (name).getFullPathName(); }

    // Renders in.wav with these arguments into `outputName`; returns the summary.
    juce::String render (juce::StringArray arguments, const juce::String& outputName)
    {
        arguments.addArray ({path ("in.wav"), "-o", path (outputName)});
        const auto result = runRenderTool (arguments);
        EXPECT_EQ (result.exitCode, 0) << result.output;
        return result.output;
    }

    juce::MemoryBlock bytesOf (const juce::String& name) const
    {
        juce::MemoryBlock bytes;
        EXPECT_TRUE (scratch.file (name).loadFileAsData (bytes)) << name;
        return bytes;
    }

    // "--space 55" and so on for each knob, from the preset's values.
    static juce::StringArray knobArguments (const presets::Preset& preset)
    {
        juce::StringArray arguments;
        for (const auto& parameter : params::all)
            arguments.addArray ({"--" + juce::String (parameter.name).toLowerCase(), juce::String (preset.valueOf (parameter))});
        return arguments;
    }

    // The summary's settings as the plug-in reports them: "Space 55.0, Grit 10.0, ...".
    static juce::String settingsText (float space, float grit, float drift, float melt)
    {
        return "Space " + juce::String (space, 1) + ", Grit " + juce::String (grit, 1) + ", Drift " + juce::String (drift, 1) + ", Melt " +
               juce::String (melt, 1);
    }

    ScratchFolder scratch;
};
} // namespace

TEST_F (RenderPresetTest, EveryPresetRendersTheSameFileAsItsKnobsGivenOneByOne)
{
    juce::Array<juce::MemoryBlock> renders;

    for (const auto& preset : presets::all)
    {
        SCOPED_TRACE (preset.name);
        const auto summary = render ({"--preset", preset.name}, "preset.wav");
        EXPECT_TRUE (summary.contains ("  preset    " + juce::String (preset.name) + "\n")) << summary;
        EXPECT_TRUE (summary.contains (settingsText (preset.values[0], preset.values[1], preset.values[2], preset.values[3]))) << summary;

        render (knobArguments (preset), "knobs.wav");
        const auto withPreset = bytesOf ("preset.wav");
        EXPECT_GT (withPreset.getSize(), 44u);
        EXPECT_TRUE (withPreset == bytesOf ("knobs.wav")) << "the two renders differ";

        EXPECT_FALSE (renders.contains (withPreset)) << "renders the same as an earlier preset";
        renders.add (withPreset);
    }
}

// The knobs given one by one win, before or after --preset, and only the knobs named change.
TEST_F (RenderPresetTest, KnobsGivenOneByOneOverrideThePreset)
{
    const auto& tape = *presets::find ("Tape Wobble");
    const auto expected = settingsText (tape.valueOf (params::space), 12.5f, tape.valueOf (params::drift), 3.0f);

    const auto knobsFirst = render ({"--grit", "12.5", "--melt", "3", "--preset", "Tape Wobble"}, "first.wav");
    EXPECT_TRUE (knobsFirst.contains (expected)) << knobsFirst;
    const auto knobsAfter = render ({"--preset", "Tape Wobble", "--grit", "12.5", "--melt", "3"}, "after.wav");
    EXPECT_TRUE (knobsAfter.contains (expected)) << knobsAfter;

    render ({"--space", juce::String (tape.valueOf (params::space)), "--grit", "12.5", "--drift", juce::String (tape.valueOf (params::drift)),
             "--melt", "3"},
            "knobs.wav");
    EXPECT_TRUE (bytesOf ("first.wav") == bytesOf ("knobs.wav"));
    EXPECT_TRUE (bytesOf ("after.wav") == bytesOf ("knobs.wav"));
}

TEST_F (RenderPresetTest, TakesANameInAnyCaseOrTheSymbol)
{
    for (const auto* given : {"vocal throw", "VOCAL THROW", "vocal-throw", "--preset=Vocal Throw"})
    {
        SCOPED_TRACE (given);
        const juce::String argument (given);
        const auto summary = argument.startsWith ("--") ? render ({argument}, "out.wav") : render ({"--preset", argument}, "out.wav");
        EXPECT_TRUE (summary.contains ("  preset    Vocal Throw\n")) << summary;
    }
}

TEST_F (RenderPresetTest, ListsEveryPresetWithItsKnobs)
{
    const auto result = runRenderTool ({"--list-presets"});
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto lines = linesOf (result.output);
    ASSERT_EQ (lines.size(), (int) presets::all.size()) << result.output;
    for (std::size_t i = 0; i < presets::all.size(); ++i)
    {
        const auto& preset = presets::all[i];
        const auto& line = lines[(int) i];
        EXPECT_TRUE (line.startsWith (preset.name)) << line;
        EXPECT_TRUE (line.contains (preset.symbol)) << line;
        EXPECT_TRUE (line.contains (preset.description)) << line;
        for (const auto& parameter : params::all)
            EXPECT_TRUE (line.contains (juce::String (parameter.name) + " " + juce::String (preset.valueOf (parameter), 1).paddedLeft (' ', 5)))
                << parameter.name << ": " << line;
    }
}
