// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
// File names as users type them, in any script: brineflux-render reads and writes every file it
// is given (input, output, saved state in and out, plot, plug-in bundle) under such names, and
// brineflux-snapshot writes its picture under one; messages show the names exactly as given.
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

using namespace brineflux::render::test;

namespace
{
struct NameCase
{
    const char* name; // the test's name
    const char* text; // the file and folder name, UTF-8
};

void PrintTo (const NameCase& c, std::ostream* os) { *os << c.name; }

class FileNameTest : public testing::TestWithParam<NameCase>
{
protected:
    juce::String text() const { return juce::String::fromUTF8 (GetParam().text); }
    juce::File file (const juce::String& name) const { return scratch.file (name); }

    ScratchFolder scratch;
};

ProcessResult runSnapshotTool (const juce::StringArray& arguments)
{
    juce::StringArray command (BRINEFLUX_SNAPSHOT_EXECUTABLE);
    command.addArray (arguments);
    return runProcess (command);
}
} // namespace

// A render from and to files under the name, in a folder of the same name, with its state saved,
// then read back by a second render, and its plot drawn.
TEST_P (FileNameTest, RenderReadsAndWritesEveryFileUnderTheName)
{
    const auto folder = file (text());
    ASSERT_TRUE (folder.createDirectory());
    const auto input = folder.getChildFile (text() + ".wav");
    const auto output = folder.getChildFile (text() + " wet.wav");
    const auto state = folder.getChildFile (text() + ".state");
    const auto plot = folder.getChildFile (text() + ".png");
    writeAudioFile (input, makeTestSignal (2, 4000, 8000.0), 8000.0);

    const auto first = runRenderTool ({input.getFullPathName(), "-o", output.getFullPathName(), "--grit", "61.5", "--state-out",
                                       state.getFullPathName(), "--plot", plot.getFullPathName()});
    ASSERT_EQ (first.exitCode, 0) << first.output;
    for (const auto& written : {output, state, plot})
        EXPECT_TRUE (written.existsAsFile() && written.getSize() > 0) << written.getFullPathName();
    EXPECT_TRUE (first.output.contains ("Rendered " + input.getFullPathName() + " through BRINEFLUX into " + output.getFullPathName()))
        << first.output;
    EXPECT_TRUE (first.output.contains ("  plot      " + plot.getFullPathName())) << first.output;
    EXPECT_TRUE (first.output.contains ("  state     " + state.getFullPathName())) << first.output;

    // The default output name is made from the input's, beside it.
    const auto second = runRenderTool ({input.getFullPathName(), "--state-in", state.getFullPathName()});
    ASSERT_EQ (second.exitCode, 0) << second.output;
    EXPECT_TRUE (second.output.contains ("Grit 61.5")) << second.output;
    EXPECT_TRUE (folder.getChildFile (text() + "-brineflux.wav").existsAsFile()) << second.output;

    // Relative to the working folder, as typed in a shell there.
    const auto relative = runProcess ({"/bin/sh", "-c", "cd \"$1\" && exec \"$2\" \"$3\" -o \"$4\" --quiet", "sh",
                                       folder.getFullPathName(), BRINEFLUX_RENDER_EXECUTABLE, text() + ".wav", text() + " relative.wav"});
    ASSERT_EQ (relative.exitCode, 0) << relative.output;
    EXPECT_TRUE (folder.getChildFile (text() + " relative.wav").existsAsFile());
}

TEST_P (FileNameTest, MissingInputIsNamedAsGiven)
{
    const auto missing = file (text() + ".wav");
    const auto result = runRenderTool ({missing.getFullPathName(), "-o", file ("out.wav").getFullPathName()});
    EXPECT_EQ (result.exitCode, 1);
    EXPECT_EQ (result.output.trim(), "brineflux-render: no such file: " + missing.getFullPathName());
}

TEST_P (FileNameTest, SnapshotWritesThePictureUnderTheName)
{
    const auto picture = file (text() + ".png");
    const auto result = runSnapshotTool ({picture.getFullPathName()});
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.startsWith (picture.getFullPathName() + " (480 x 404)")) << result.output;
    EXPECT_TRUE (juce::ImageFileFormat::loadFrom (picture).isValid());

    const auto nowhere = file (text()).getChildFile ("editor.png");
    const auto refused = runSnapshotTool ({nowhere.getFullPathName()});
    EXPECT_EQ (refused.exitCode, 1);
    EXPECT_TRUE (refused.output.startsWith ("brineflux-snapshot: cannot write " + nowhere.getFullPathName() + ": ")) << refused.output;
}

INSTANTIATE_TEST_SUITE_P (Scripts, FileNameTest,
                          testing::Values (NameCase{"LatinWithAccentsAndSpaces", "Café déjà vu – prise 2 "},
                                           NameCase{"Japanese", "録音テイク"},
                                           NameCase{"Cyrillic", "Запись голоса"},
                                           NameCase{"Greek", "Ηχογράφηση φωνής"},
                                           NameCase{"Arabic", "تسجيل الصوت"},
                                           NameCase{"QuotesAndApostrophe", "'Bob's \"best\" take'"}),
                          caseName<NameCase>);

// The plug-in itself under such a folder: the bundle is found and loaded from there.
TEST (PluginFileName, RenderLoadsAPluginFromAFolderUnderAnyName)
{
    ScratchFolder scratch;
    const auto bundle = juce::File (BRINEFLUX_VST3_BUNDLE);
    const auto folder = scratch.file (juce::String::fromUTF8 ("Плагины ♪ プラグイン"));
    ASSERT_TRUE (folder.createDirectory());
    const auto copy = folder.getChildFile (bundle.getFileName());
    ASSERT_TRUE (bundle.copyDirectoryTo (copy));

    const auto output = scratch.file ("out.wav");
    const auto result = runRenderTool ({"-o", output.getFullPathName(), "--plugin", copy.getFullPathName()});
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("  plug-in   " + copy.getFullPathName() + "\n")) << result.output;

    const auto missing = folder.getChildFile (juce::String::fromUTF8 ("Écho.vst3"));
    const auto refused = runRenderTool ({"-o", output.getFullPathName(), "--plugin", missing.getFullPathName()});
    EXPECT_EQ (refused.exitCode, 1);
    EXPECT_EQ (refused.output.trim(), "brineflux-render: cannot load the plug-in: no VST3 bundle at " + missing.getFullPathName());
}
