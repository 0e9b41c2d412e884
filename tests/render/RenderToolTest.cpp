// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
// brineflux-render run as a process, loading the built VST3 bundle through JUCE's hosting: its
// output against the processor run directly, its files, its summary and every way it refuses.
#include "PluginProcessor.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

using namespace brineflux::render::test;

namespace
{
// Each test gets its own ScratchFolder, so files written by one test are never seen by another and
// go away with the fixture.
class RenderToolTest : public testing::Test
{
protected:
    juce::String path (const juce::String& name) const { return scratch.file (name).getFullPathName(); }

    // Renders and reads the result back, failing the test when either goes wrong.
    AudioFile render (juce::StringArray arguments, const juce::String& outputName)
    {
        // -o and the output path are added after the caller's arguments, so each call names its
        // own output in the scratch folder.
        arguments.addArray ({"-o", path (outputName)});
        const auto result = runRenderTool (arguments);
        EXPECT_EQ (result.exitCode, 0) << result.output;
        auto file = readAudioFile (scratch.file (outputName));
        // When the file cannot be read, an empty AudioFile is returned; readAudioFile has already
        // recorded the failure, and the checks that follow then fail on zero channels and frames.
        return file.has_value() ? std::move (*file) : AudioFile{};
    }

    ScratchFolder scratch;
};

// The processor is prepared before it is asked, with blocks of 512 as in the latency test; at 48
// kHz that test expects 3.00 ms, which is 144 samples.
int latencyOfTheProcessorAt (double sampleRate)
{
    BrinefluxAudioProcessor processor;
    processor.prepareToPlay (sampleRate, 512);
    return processor.getLatencySamples();
}

// Computed the way processDirectly computes it, so expected lengths agree with the reference frame
// for frame.
int tailOfTheProcessorAt (double sampleRate)
{
    BrinefluxAudioProcessor processor;
    return (int) std::lround (processor.getTailLengthSeconds() * sampleRate);
}

// settings and arguments describe one run twice, once for processDirectly and once as command-line
// options, and must agree for the comparison to mean anything.
struct NullCase
{
    const char* name;
    int numChannels;
    double sampleRate;
    DirectSettings settings;
    juce::StringArray arguments;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo (const NullCase& c, std::ostream* os) { *os << c.name; }

class RenderToolNullTest : public RenderToolTest, public testing::WithParamInterface<NullCase>
{
};

// Through the VST3 module, the host layer, and the files in and out, the samples are exactly what
// the processor itself gives for the same input, blocks, tempo and knobs.
TEST_P (RenderToolNullTest, MatchesTheProcessorRunDirectly)
{
    const auto& c = GetParam();
    // 0.8 s of the test signal, so its silent last fifth and then the tail both pass through.
    const auto input = makeTestSignal (c.numChannels, (int) (0.8 * c.sampleRate), c.sampleRate);
    writeAudioFile (scratch.file ("in.wav"), input, c.sampleRate, 32);

    auto arguments = c.arguments;
    // --float keeps 32-bit float samples, so the file can match the direct run exactly, with no
    // 24-bit rounding in between.
    arguments.addArray ({path ("in.wav"), "--float"});
    const auto rendered = render (arguments, "out.wav");
    const auto expected = processDirectly (input, c.sampleRate, c.settings);

    ASSERT_EQ (rendered.audio.getNumChannels(), c.numChannels);
    // The direct run drops latency only when compensateLatency is set, so equal lengths also show
    // that the tool drops it under the same condition.
    ASSERT_EQ (rendered.audio.getNumSamples(), expected.getNumSamples());
    // Tolerance 0: every sample must be bit-identical.
    EXPECT_EQ (firstDifference (rendered.audio, expected), -1)
        << "largest difference " << largestDifference (rendered.audio, expected, expected.getNumSamples());
}

// The first case covers stereo with a tempo and all four knobs; the second covers mono with no
// play head, an odd block size of 100 and latency compensation, with the knobs it does not name
// left at their defaults on both sides.
INSTANTIATE_TEST_SUITE_P (
    Cases, RenderToolNullTest,
    testing::Values (NullCase{"StereoWithTempo",
                              2,
                              44100.0,
                              {{{"SPACE", 65.0f}, {"GRIT", 30.0f}, {"DRIFT", 12.5f}, {"MELT", 50.0f}}, 512, 128.0, false},
                              {"--space", "65", "--grit", "30", "--drift", "12.5", "--melt", "50", "--bpm", "128"}},
                     NullCase{"MonoNoPlayHeadCompensated",
                              1,
                              48000.0,
                              {{{"GRIT", 80.0f}, {"MELT", 0.0f}}, 100, std::nullopt, true},
                              {"--grit=80", "--melt=0", "--no-playhead", "--block-size", "100", "--compensate-latency"}}),
    caseName<NullCase>);

struct FormatCase
{
    const char* name;
    const char* inputName;
    int numChannels;
    double sampleRate;
    int inputBits;
};

void PrintTo (const FormatCase& c, std::ostream* os) { *os << c.name; }

class RenderToolFormatTest : public RenderToolTest, public testing::WithParamInterface<FormatCase>
{
};

// WAV or AIFF in, at any rate; WAV out at the same rate and channel count, 24-bit unless 32-bit
// float is asked for, and then the two differ by the 24-bit rounding alone.
TEST_P (RenderToolFormatTest, WritesTheInputsRateAndChannels)
{
    const auto& c = GetParam();
    // Half a second of input at each case's rate, written at the case's own bit depth and format.
    const auto input = makeTestSignal (c.numChannels, (int) (0.5 * c.sampleRate), c.sampleRate);
    writeAudioFile (scratch.file (c.inputName), input, c.sampleRate, c.inputBits);

    // Without --float the tool writes 24-bit integer WAV, as checked below.
    const auto integer = render ({path (c.inputName)}, "integer.wav");
    const auto floating = render ({path (c.inputName), "--float"}, "float.wav");

    for (const auto* file : {&integer, &floating})
    {
        EXPECT_EQ (file->sampleRate, c.sampleRate);
        EXPECT_EQ (file->audio.getNumChannels(), c.numChannels);
        // Neither render compensates latency, so the length is the input plus the tail at the
        // input's rate.
        EXPECT_EQ (file->audio.getNumSamples(), input.getNumSamples() + tailOfTheProcessorAt (c.sampleRate));
    }

    EXPECT_EQ (integer.bitsPerSample, 24);
    EXPECT_FALSE (integer.floatingPoint);
    EXPECT_EQ (floating.bitsPerSample, 32);
    EXPECT_TRUE (floating.floatingPoint);
    // 2^-23 is one step of 24-bit integer samples, and rounding to 24 bits moves a sample by at
    // most half a step, so the two renders may differ by that much and no more.
    EXPECT_EQ (firstDifference (integer.audio, floating.audio, 1.0f / (float) (1 << 23)), -1);
}

INSTANTIATE_TEST_SUITE_P (Cases, RenderToolFormatTest,
                          testing::Values (FormatCase{"MonoAiff22k", "in.aiff", 1, 22050.0, 16},
                                           FormatCase{"StereoWav96k", "in.wav", 2, 96000.0, 24},
                                           FormatCase{"StereoWav44kFloat", "in.wav", 2, 44100.0, 32}),
                          caseName<FormatCase>);

// Both ways the output is the input plus the plug-in's tail. With compensation it is the same
// render moved forward by the reported latency; the summary says which.
TEST_F (RenderToolTest, LatencyCompensationMovesTheOutputByTheReportedLatency)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    const auto input = makeTestSignal (2, 30000, rate);
    writeAudioFile (scratch.file ("in.wav"), input, rate);
    const auto latency = latencyOfTheProcessorAt (rate);
    // With no latency the two renders would be the same and the shift checked below would prove
    // nothing.
    ASSERT_GT (latency, 0);

    const auto plainRun = runRenderTool ({path ("in.wav"), "--float", "-o", path ("plain.wav")});
    const auto compensatedRun = runRenderTool ({path ("in.wav"), "--float", "--compensate-latency", "-o", path ("compensated.wav")});
    ASSERT_EQ (plainRun.exitCode, 0) << plainRun.output;
    ASSERT_EQ (compensatedRun.exitCode, 0) << compensatedRun.output;
    // Latency is reported in samples and milliseconds: 144 samples at 48 kHz is 3.00 ms.
    EXPECT_TRUE (plainRun.output.contains ("latency   " + juce::String (latency) + " samples (3.00 ms), not compensated"))
        << plainRun.output;
    EXPECT_TRUE (compensatedRun.output.contains ("latency   " + juce::String (latency) + " samples (3.00 ms), compensated"))
        << compensatedRun.output;

    const auto plain = readAudioFile (scratch.file ("plain.wav"));
    const auto compensated = readAudioFile (scratch.file ("compensated.wav"));
    ASSERT_TRUE (plain.has_value() && compensated.has_value());

    const auto expectedLength = input.getNumSamples() + tailOfTheProcessorAt (rate);
    EXPECT_EQ (plain->audio.getNumSamples(), expectedLength);
    EXPECT_EQ (compensated->audio.getNumSamples(), expectedLength);

    // Both runs cut the stream into the same blocks up to the plain run's last, shorter block.
    const auto sharedFrames = expectedLength / blockSize * blockSize - latency;
    // The compensated run's block boundaries are shifted by the latency, so only frames before the
    // plain run's last partial block are compared; with a 6 s tail, 318000 frames round down to
    // 317952, and 317808 are compared after the 144 of latency.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < sharedFrames; ++i)
            ASSERT_EQ (compensated->audio.getSample (channel, i), plain->audio.getSample (channel, i + latency)) << "frame " << i;
}

// A file cut off after its header was written (a recording that stopped, a copy that did not
// finish) promises more audio than it holds. The render takes only the samples that are there,
// says so, and reports the real length: the missing part is never rendered as if it were silence.
TEST_F (RenderToolTest, CutShortInputRendersOnlyTheSamplesItHolds)
{
    constexpr double rate = 44100.0;
    const auto realFrames = 441; // 10 ms
    // 4 s at 44.1 kHz is 176400 frames, the length the cut file's header promises.
    const auto whole = makeTestSignal (2, 4 * (int) rate, rate);
    juce::AudioBuffer<float> start (2, realFrames);
    for (int channel = 0; channel < 2; ++channel)
        start.copyFrom (channel, 0, whole, channel, 0, realFrames);

    for (const auto* name : {"cut.wav", "cut.aiff"})
    {
        SCOPED_TRACE (name);
        const juce::String extension = juce::File (name).getFileExtension();

        // The same header as a file of 4 s, cut to the length of a file of 10 ms.
        writeAudioFile (scratch.file ("whole" + extension), whole, rate, 24);
        // Both files are 24-bit stereo at one rate, so their headers are the same size and
        // truncating the 4 s file to the 10 ms file's byte count leaves a long header over 441
        // frames of sample data.
        writeAudioFile (scratch.file ("short" + extension), start, rate, 24);
        const auto cutLength = scratch.file ("short" + extension).getSize();
        juce::MemoryBlock bytes;
        ASSERT_TRUE (scratch.file ("whole" + extension).loadFileAsData (bytes));
        bytes.setSize ((size_t) cutLength);
        ASSERT_TRUE (scratch.file (name).replaceWithData (bytes.getData(), bytes.getSize()));

        const auto cut = runRenderTool ({path (name), "--float", "-o", path ("cut-out.wav")});
        // The same 441 frames in a well-formed file: the cut file's render must match this one
        // exactly.
        const auto reference = runRenderTool ({path ("short" + extension), "--float", "-o", path ("short-out.wav")});
        ASSERT_EQ (cut.exitCode, 0) << cut.output;
        ASSERT_EQ (reference.exitCode, 0) << reference.output;

        EXPECT_TRUE (
            cut.output.contains ("brineflux-render: warning: " + path (name) +
                                 " is cut short: its header promises 4.00 s (176400 frames) but the file holds 0.01 s (441 frames)"))
            << cut.output;
        EXPECT_TRUE (cut.output.contains ("stereo, 44100 Hz, 0.01 s (cut short: the header promises 4.00 s)")) << cut.output;
        EXPECT_FALSE (reference.output.contains ("warning")) << reference.output;

        const auto rendered = readAudioFile (scratch.file ("cut-out.wav"));
        const auto expected = readAudioFile (scratch.file ("short-out.wav"));
        ASSERT_TRUE (rendered.has_value() && expected.has_value());
        // The output is the 441 real frames plus the tail, with none of the 175959 missing frames
        // rendered as silence.
        ASSERT_EQ (rendered->audio.getNumSamples(), realFrames + tailOfTheProcessorAt (rate));
        ASSERT_EQ (expected->audio.getNumSamples(), rendered->audio.getNumSamples());
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < rendered->audio.getNumSamples(); ++i)
                ASSERT_EQ (rendered->audio.getSample (channel, i), expected->audio.getSample (channel, i)) << "frame " << i;

        // Quiet still warns.
        const auto quiet = runRenderTool ({path (name), "--quiet", "-o", path ("cut-out.wav")});
        EXPECT_EQ (quiet.exitCode, 0);
        // --quiet removes the summary but not the warning, so the warning is the single line left.
        EXPECT_EQ (linesOf (quiet.output).size(), 1) << quiet.output;
        EXPECT_TRUE (quiet.output.contains ("is cut short")) << quiet.output;
    }
}

// A state saved after one render brings the same knobs, and so the same output, to the next; knobs
// given on the command line override the state.
TEST_F (RenderToolTest, SavedStateCarriesTheKnobsToTheNextRender)
{
    writeAudioFile (scratch.file ("in.wav"), makeTestSignal (2, 20000, 44100.0), 44100.0);
    const auto input = path ("in.wav");

    const auto first = runRenderTool ({input, "--float", "--space", "72.5", "--grit", "5", "--drift", "60", "--melt", "90", "--state-out",
                                       path ("a.state"), "-o", path ("a.wav")});
    ASSERT_EQ (first.exitCode, 0) << first.output;
    // The summary names the state file it saved.
    EXPECT_TRUE (first.output.contains ("state     " + path ("a.state")));

    const auto second =
        runRenderTool ({input, "--float", "--state-in", path ("a.state"), "--state-out", path ("b.state"), "-o", path ("b.wav")});
    ASSERT_EQ (second.exitCode, 0) << second.output;
    EXPECT_TRUE (second.output.contains ("Space 72.5, Grit 5.0, Drift 60.0, Melt 90.0")) << second.output;

    // One knob given with --state-in: grit takes the command-line value and the other three keep
    // the state's values.
    const auto third = runRenderTool ({input, "--float", "--state-in", path ("a.state"), "--grit", "44", "-o", path ("c.wav")});
    ASSERT_EQ (third.exitCode, 0) << third.output;
    EXPECT_TRUE (third.output.contains ("Space 72.5, Grit 44.0, Drift 60.0, Melt 90.0")) << third.output;

    juce::MemoryBlock savedFirst, savedSecond;
    ASSERT_TRUE (scratch.file ("a.state").loadFileAsData (savedFirst));
    ASSERT_TRUE (scratch.file ("b.state").loadFileAsData (savedSecond));
    // Loading a state and saving it again gives the same bytes.
    EXPECT_EQ (savedFirst, savedSecond);

    const auto a = readAudioFile (scratch.file ("a.wav"));
    const auto b = readAudioFile (scratch.file ("b.wav"));
    ASSERT_TRUE (a.has_value() && b.has_value());
    ASSERT_EQ (a->audio.getNumSamples(), b->audio.getNumSamples());
    // The same knobs give bit-identical output in both renders.
    EXPECT_EQ (firstDifference (a->audio, b->audio), -1);
}

// --describe: the VST3 class and every parameter as JUCE's hosting sees them, each parameter with
// the name and default of the processor's own; knobs and a state saved by --describe come
// back through --state-in with the same values (the knobs of the golden state odd-values, which
// the module's state holds byte for byte), and a render with that state has those knobs.
TEST_F (RenderToolTest, DescribesThePluginAndCarriesItsStateWithoutRendering)
{
    const auto fresh = runRenderTool ({"--describe"});
    ASSERT_EQ (fresh.exitCode, 0) << fresh.output;
    const auto lines = linesOf (fresh.output);
    // Each expected text must be a whole line of the description, not just a part of one.
    for (const auto* expected : {"name        BRINEFLUX", "vendor      Varno", "category    Fx", "version     1.0.0",
                                 "format      VST3, 1 audio effect class in the module", "channels    2 in, 2 out"})
        EXPECT_TRUE (lines.contains (expected)) << expected << " missing from\n" << fresh.output;

    // The processor's parameters, and the bypass parameter that JUCE's VST3 wrapper adds.
    BrinefluxAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    // One more than the processor's parameter count, for the bypass parameter added by JUCE's VST3
    // wrapper.
    EXPECT_TRUE (lines.contains ("parameters  " + juce::String (parameters.size() + 1) +
                                 " (value and default as the plug-in shows them, then normalised)"))
        << fresh.output;
    // Finds the line for a parameter by two spaces, its name and a space; with no such line it
    // returns an empty string, and the contains checks that follow then fail.
    const auto lineOf = [] (const juce::StringArray& all, const juce::String& name)
    {
        for (const auto& line : all)
            if (line.startsWith ("  " + name + " "))
                return line;
        return juce::String();
    };
    for (auto* parameter : parameters)
    {
        // The processor's own text for its default value, followed by the opening bracket of the
        // normalised value.
        const auto shown = parameter->getText (parameter->getDefaultValue(), 128) + " (";
        EXPECT_TRUE (lineOf (lines, parameter->getName (128)).contains ("value " + shown)) << fresh.output;
        EXPECT_TRUE (lineOf (lines, parameter->getName (128)).contains ("default " + shown)) << fresh.output;
    }
    EXPECT_TRUE (lineOf (lines, "Bypass").contains ("value Off (0)")) << fresh.output;

    const auto saved = runRenderTool (
        {"--describe", "--space", "33.3", "--grit", "0.1", "--drift", "99.9", "--melt", "12.3", "--state-out", path ("a.state")});
    ASSERT_EQ (saved.exitCode, 0) << saved.output;
    const auto restored = runRenderTool ({"--describe", "--state-in", path ("a.state"), "--state-out", path ("b.state")});
    ASSERT_EQ (restored.exitCode, 0) << restored.output;
    // The same knobs described from a saved state give the same description, word for word.
    EXPECT_EQ (restored.output, saved.output);
    // Each value from 0 to 100 shows its normalised value as a hundredth of it: 33.3 is 0.333.
    for (const auto* knob : {"Space      value 33.3 (0.333)", "Grit       value 0.1 (0.001)", "Drift      value 99.9 (0.999)",
                             "Melt       value 12.3 (0.123)"})
        EXPECT_TRUE (restored.output.contains (knob)) << knob << " missing from\n" << restored.output;

    juce::MemoryBlock first, second;
    ASSERT_TRUE (scratch.file ("a.state").loadFileAsData (first));
    ASSERT_TRUE (scratch.file ("b.state").loadFileAsData (second));
    EXPECT_EQ (first, second);

    // The state that the VST3 module keeps (its IComponent state, inside the host's) begins with the
    // golden state of these knobs, byte for byte.
    const auto hostState = juce::AudioProcessor::getXmlFromBinary (first.getData(), (int) first.getSize());
    // The state file holds the host's XML in JUCE's binary form; a null result means it was not
    // one.
    ASSERT_NE (hostState, nullptr);
    juce::MemoryBlock componentState, golden;
    // The component state sits in the IComponent element as base64 text.
    ASSERT_TRUE (componentState.fromBase64Encoding (hostState->getChildElementAllSubText ("IComponent", {})));
    ASSERT_TRUE (juce::File (BRINEFLUX_GOLDEN_DIR).getChildFile ("states/odd-values.bin").loadFileAsData (golden));
    // The module's state may go on past the golden bytes, so only its first golden-size bytes are
    // compared.
    ASSERT_GE (componentState.getSize(), golden.getSize());
    EXPECT_EQ (juce::MemoryBlock (componentState.getData(), golden.getSize()), golden);

    writeAudioFile (scratch.file ("in.wav"), makeTestSignal (2, 4410, 44100.0), 44100.0);
    const auto rendered = runRenderTool ({path ("in.wav"), "--state-in", path ("a.state"), "-o", path ("out.wav")});
    ASSERT_EQ (rendered.exitCode, 0) << rendered.output;
    EXPECT_TRUE (rendered.output.contains ("Space 33.3, Grit 0.1, Drift 99.9, Melt 12.3")) << rendered.output;
}

// Without an input: two bars of the built-in demo at 48 kHz, stereo, with the tail, the same every
// time, with a plot and a summary.
TEST_F (RenderToolTest, RendersTheBuiltInDemoWithAPlot)
{
    // No input file: the built-in demo is rendered, and a PNG plot is drawn as well.
    const auto result = runRenderTool ({"-o", path ("demo.wav"), "--plot", path ("demo.png")});
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto demo = readAudioFile (scratch.file ("demo.wav"));
    ASSERT_TRUE (demo.has_value());
    EXPECT_EQ (demo->sampleRate, 48000.0);
    EXPECT_EQ (demo->audio.getNumChannels(), 2);
    // 4 s is two bars of four beats at 120 BPM, each beat 0.5 s, at 48 kHz.
    EXPECT_EQ (demo->audio.getNumSamples(), 4 * 48000 + tailOfTheProcessorAt (48000.0)); // two bars at 120 BPM
    // Over the demo's own 4 s, before the tail, the output must have a peak above 0.25.
    EXPECT_GT (demo->audio.getMagnitude (0, 4 * 48000), 0.25f);

    // render adds only -o here, so this is a second render of the demo; it must match the first
    // exactly.
    const auto again = render ({}, "again.wav");
    EXPECT_EQ (firstDifference (demo->audio, again.audio), -1);

    for (const auto* line : {"Rendered built-in demo through BRINEFLUX into ", "  input     stereo, 48000 Hz, 4.00 s",
                             "  output    24-bit, 10.00 s (input + 6.00 s tail)",
                             "  settings  Space 40.0, Grit 25.0, Drift 20.0, Melt 35.0, 120 BPM, blocks of 512",
                             "  peak      -6.0 dBFS in, ", "  RMS       ", "x realtime", "  plot      "})
        EXPECT_TRUE (result.output.contains (line)) << line << "\n" << result.output;

    // The plot must load as an image that is 1200 pixels wide and taller than 600.
    const auto plot = juce::ImageFileFormat::loadFrom (scratch.file ("demo.png"));
    ASSERT_TRUE (plot.isValid());
    EXPECT_EQ (plot.getWidth(), 1200);
    EXPECT_GT (plot.getHeight(), 600);

    // The input's waveform crosses the middle of its panel at the first kick; the spectrogram
    // below it is dark where the input has stopped and bright where it plays.
    const auto background = plot.getPixelAt (1, plot.getHeight() / 2);
    // The background colour is taken from the left edge at mid height and compared with a point in
    // the input's waveform panel.
    EXPECT_NE (plot.getPixelAt (75, 44 + 65), background);
    EXPECT_LT (plot.getPixelAt (1100, 300).getBrightness(), 0.1f);
    EXPECT_GT (plot.getPixelAt (80, 330).getBrightness(), 0.3f);
}

// The progress bar goes to a terminal only: under `script` (which gives the program one) a long
// render shows it, through a pipe it does not.
TEST_F (RenderToolTest, ShowsProgressOnATerminalOnly)
{
    writeAudioFile (scratch.file ("long.wav"), makeTestSignal (1, 25 * 8000, 8000.0), 8000.0);
    const auto command =
        juce::String (BRINEFLUX_RENDER_EXECUTABLE).quoted() + " " + path ("long.wav").quoted() + " -o " + path ("long-out.wav").quoted();

    // script runs the command on a pseudo-terminal it provides and passes the terminal's output on
    // through its own stdout; its typescript file goes to /dev/null.
    const auto onTerminal = runProcess ({"script", "-qec", command, "/dev/null"});
    ASSERT_EQ (onTerminal.exitCode, 0) << onTerminal.output;
    EXPECT_TRUE (onTerminal.output.contains ("rendering [")) << onTerminal.output;
    EXPECT_TRUE (onTerminal.output.contains ("100%")) << onTerminal.output;

    // Run directly, the tool's output goes into a pipe, so it shows no progress bar.
    const auto throughAPipe = runRenderTool ({path ("long.wav"), "-o", path ("long-out.wav")});
    ASSERT_EQ (throughAPipe.exitCode, 0) << throughAPipe.output;
    EXPECT_FALSE (throughAPipe.output.contains ("rendering [")) << throughAPipe.output;
}

TEST_F (RenderToolTest, HelpAndVersion)
{
    const auto help = runRenderTool ({"--help"});
    EXPECT_EQ (help.exitCode, 0);
    // Help goes to the output, starts with the usage line, and exits with 0.
    EXPECT_TRUE (help.output.startsWith ("Usage: brineflux-render")) << help.output;
    EXPECT_TRUE (help.output.contains ("--compensate-latency"));
    EXPECT_TRUE (help.output.contains ("--describe"));

    const auto version = runRenderTool ({"--version"});
    EXPECT_EQ (version.exitCode, 0);
    // trim drops the trailing newline before the version line is compared.
    EXPECT_EQ (version.output.trim(), "brineflux-render 1.0.0");
}

// One refusal: files to prepare, the arguments, and the exit code and message the tool must give.
struct ErrorCase
{
    const char* name;
    // Runs after in.wav and existing.wav are written, so cases can add files or folders beside
    // them.
    std::function<void (const ScratchFolder&)> setUp;
    // "@name" stands for a file of that name in the scratch folder.
    juce::StringArray arguments;
    // In the cases below, 2 is used for argument errors and 1 for a file, bundle or state that is
    // missing or unusable when found.
    int exitCode;
    const char* message;
};

void PrintTo (const ErrorCase& c, std::ostream* os) { *os << c.name; }

class RenderToolErrorTest : public RenderToolTest, public testing::WithParamInterface<ErrorCase>
{
};

// Every refusal is one line on the terminal and a non-zero exit; an existing output file stays as
// it was and nothing is left behind.
TEST_P (RenderToolErrorTest, RefusesWithOneClearMessage)
{
    const auto& c = GetParam();
    writeAudioFile (scratch.file ("in.wav"), makeTestSignal (2, 4410, 44100.0), 44100.0);
    // Text that no render would write, so any change to existing.wav shows.
    scratch.file ("existing.wav").replaceWithText ("an earlier render");
    if (c.setUp)
        c.setUp (scratch);

    juce::StringArray arguments;
    for (const auto& argument : c.arguments)
        arguments.add (argument.startsWith ("@") ? path (argument.substring (1)) : argument);
    // Cases that name no output write to existing.wav, so each refusal is also checked for leaving
    // an existing output as it was.
    if (!arguments.contains ("-o"))
        arguments.addArray ({"-o", path ("existing.wav")});

    // The folder's contents are listed before the run, so any file the refused run leaves behind
    // is caught by the comparison after it.
    const auto filesBefore = scratch.contents();
    const auto result = runRenderTool (arguments);

    EXPECT_EQ (result.exitCode, c.exitCode) << result.output;
    const auto lines = linesOf (result.output);
    // The refusal must be exactly one non-blank line, with no usage text or summary around it.
    ASSERT_EQ (lines.size(), 1) << result.output;
    EXPECT_TRUE (lines[0].startsWith ("brineflux-render: ")) << lines[0];
    EXPECT_TRUE (lines[0].contains (c.message)) << lines[0];

    EXPECT_EQ (scratch.file ("existing.wav").loadFileAsString(), "an earlier render");
    EXPECT_EQ (scratch.contents(), filesBefore);
}

void writeText (const ScratchFolder& scratch, const char* name, const char* text) { scratch.file (name).replaceWithText (text); }

// Silence at 44.1 kHz in 24 bits, so the header and the byte counts of the cases below are known.
void writeSilence (const ScratchFolder& scratch, const char* name, int numChannels, int numFrames)
{
    juce::AudioBuffer<float> silence (numChannels, numFrames);
    silence.clear();
    writeAudioFile (scratch.file (name), silence, 44100.0, 24);
}

INSTANTIATE_TEST_SUITE_P (
    Cases, RenderToolErrorTest,
    testing::Values (
        ErrorCase{"MissingInput", {}, {"@nothing.wav"}, 1, "no such file: "},
        ErrorCase{
            "FolderAsInput", [] (const auto& s) { s.file ("folder").createDirectory(); }, {"@folder"}, 1, "is a folder, not an audio file"},
        ErrorCase{"TextNamedWav",
                  [] (const auto& s) { writeText (s, "notes.wav", "not audio at all"); },
                  {"@notes.wav"},
                  1,
                  "not a WAV or AIFF file"},
        ErrorCase{"HeaderWithoutSamples",
                  [] (const auto& s)
                  {
                      writeSilence (s, "empty-data.wav", 2, 4410);
                      juce::MemoryBlock bytes;
                      s.file ("empty-data.wav").loadFileAsData (bytes);
                      // 4410 stereo frames of 3 bytes per sample is 26460 bytes, all the sample
                      // data; what is left is a header that promises 0.10 s.
                      bytes.setSize (bytes.getSize() - 4410 * 2 * 3);
                      s.file ("empty-data.wav").replaceWithData (bytes.getData(), bytes.getSize());
                  },
                  {"@empty-data.wav"},
                  1,
                  "holds no audio: its header promises 0.10 s but the file ends before the first sample"},
        ErrorCase{"UnsupportedFormat",
                  [] (const auto& s) { writeText (s, "song.flac", "fLaC\x01\x02\x03\x04"); },
                  {"@song.flac"},
                  1,
                  "not a WAV or AIFF file"},
        ErrorCase{"SixChannels",
                  [] (const auto& s) { writeSilence (s, "surround.wav", 6, 100); },
                  {"@surround.wav"},
                  1,
                  "has 6 channels; only mono and stereo"},
        ErrorCase{"NoFrames", [] (const auto& s) { writeSilence (s, "empty.wav", 2, 0); }, {"@empty.wav"}, 1, "holds no audio"},
        ErrorCase{"UnknownPreset",
                  {},
                  {"@in.wav", "--preset", "Cathedral"},
                  2,
                  "no preset \"Cathedral\"; the presets are: Faint Room, Vocal Throw, Tape Wobble, Dub Siren Echo, Bitcrushed Hall, "
                  "Broken Radio, Pumping Pad, Endless Wash"},
        ErrorCase{"PresetWithoutName", {}, {"@in.wav", "--preset"}, 2, "--preset needs a value"},
        ErrorCase{"TwoPresets", {}, {"@in.wav", "--preset", "Tape Wobble", "--preset=faint-room"}, 2, "only one --preset can be given"},
        ErrorCase{"PresetAndSavedState",
                  [] (const auto& s) { writeText (s, "a.state", "not read"); },
                  {"@in.wav", "--preset", "Tape Wobble", "--state-in", "@a.state"},
                  2,
                  "--preset and --state-in cannot be used together"},
        ErrorCase{"DescribeWithInput", {}, {"--describe", "@in.wav"}, 2, "--describe renders nothing: give no input (got in.wav)"},
        ErrorCase{
            "DescribeWithRenderOption", {}, {"--describe", "--bpm", "90"}, 2, "--describe renders nothing: --bpm cannot be used with it"},
        ErrorCase{"KnobAboveRange", {}, {"@in.wav", "--melt", "100.5"}, 2, "--melt must be between 0 and 100 (got 100.5)"},
        ErrorCase{"KnobBelowRange", {}, {"@in.wav", "--space=-1"}, 2, "--space must be between 0 and 100 (got -1)"},
        ErrorCase{"KnobNotANumber", {}, {"@in.wav", "--grit", "lots"}, 2, "--grit needs a number, not \"lots\""},
        ErrorCase{"KnobWithoutValue", {}, {"@in.wav", "--drift"}, 2, "--drift needs a value"},
        ErrorCase{"TempoOutOfRange", {}, {"@in.wav", "--bpm", "400"}, 2, "--bpm must be between 20 and 300"},
        ErrorCase{
            "TempoWithoutPlayHead", {}, {"@in.wav", "--bpm", "90", "--no-playhead"}, 2, "--bpm and --no-playhead cannot be used together"},
        ErrorCase{"BlockSizeZero", {}, {"@in.wav", "--block-size", "0"}, 2, "--block-size must be between 1 and 16384"},
        ErrorCase{"BlockSizeFraction", {}, {"@in.wav", "--block-size", "64.5"}, 2, "--block-size needs a whole number"},
        ErrorCase{"FlagWithValue", {}, {"@in.wav", "--float=yes"}, 2, "--float takes no value"},
        ErrorCase{"UnknownOption", {}, {"@in.wav", "--wet", "50"}, 2, "unknown option --wet"},
        ErrorCase{"TwoInputs", {}, {"@in.wav", "@other.wav"}, 2, "only one input file"},
        ErrorCase{
            "OutputFormatUnknown", {}, {"@in.wav", "-o", "@out.xyz"}, 2, "cannot tell the format of the output out.xyz from its name"},
        ErrorCase{"OutputNotTheFormatAskedFor",
                  {},
                  {"@in.wav", "-o", "@out.wav", "--format", "flac"},
                  2,
                  "the output out.wav is not named as a flac file"},
        ErrorCase{"FloatFlac", {}, {"@in.wav", "-o", "@out.flac", "--float"}, 2, "FLAC holds 16 or 24-bit integer samples, not float"},
        ErrorCase{"QualityForLossless", {}, {"@in.wav", "--quality", "5"}, 2, "--quality applies to the lossy formats"},
        ErrorCase{"BitsForLossy", {}, {"@in.wav", "-o", "@out.ogg", "--bits", "16"}, 2, "--bits does not apply to Ogg Vorbis"},
        ErrorCase{"UnknownFormat", {}, {"@in.wav", "--format", "m4a"}, 2, "--format takes wav, flac, ogg, opus, mp3, aiff, w64, caf"},
        ErrorCase{"JobsZero", {}, {"@in.wav", "--jobs", "0"}, 2, "--jobs must be between 1 and 256"},
        ErrorCase{"PlotOfABatch", {}, {"@in.wav", "@in.wav", "--plot", "@p.png"}, 2, "--plot draws one render"},
        ErrorCase{"OutputOverInput", {}, {"@in.wav", "-o", "@in.wav"}, 2, "the output would overwrite the input"},
        ErrorCase{"PlotNotPng", {}, {"@in.wav", "--plot", "@plot.jpg"}, 2, "the plot must be a .png file"},
        ErrorCase{"MissingBundle", {}, {"@in.wav", "--plugin", "@nowhere.vst3"}, 1, "cannot load the plug-in: no VST3 bundle at "},
        ErrorCase{"BundleWithoutAPlugIn",
                  [] (const auto& s)
                  {
                      // The folder layout of a Linux VST3 bundle, with a text file in place of the
                      // shared library.
                      s.file ("Fake.vst3/Contents/x86_64-linux").createDirectory();
                      writeText (s, "Fake.vst3/Contents/x86_64-linux/Fake.so", "not a shared library");
                  },
                  {"@in.wav", "--plugin", "@Fake.vst3"},
                  1,
                  "cannot load the plug-in: no VST3 plug-in found in "},
        ErrorCase{"MissingLv2Bundle", {}, {"@in.wav", "--plugin", "@nowhere.lv2"}, 1, "cannot load the plug-in: no LV2 bundle at "},
        ErrorCase{"OutputFolderMissing", {}, {"@in.wav", "-o", "@missing/out.wav"}, 1, "there is no folder "},
        ErrorCase{"OutputBelowAFile",
                  [] (const auto& s) { writeText (s, "plain", "x"); },
                  {"@in.wav", "-o", "@plain/out.wav"},
                  1,
                  "there is no folder "},
        ErrorCase{"OutputIsAFolder",
                  [] (const auto& s) { s.file ("taken.wav").createDirectory(); },
                  {"@in.wav", "-o", "@taken.wav"},
                  1,
                  "is a folder"},
        ErrorCase{"PlotFolderMissing", {}, {"@in.wav", "--plot", "@missing/plot.png"}, 1, "there is no folder "},
        ErrorCase{"StateFolderMissing", {}, {"@in.wav", "--state-out", "@missing/out.state"}, 1, "there is no folder "},
        ErrorCase{"MissingState", {}, {"@in.wav", "--state-in", "@none.state"}, 1, "no state file at "},
        ErrorCase{"ForeignState",
                  [] (const auto& s) { writeText (s, "other.state", "<preset/>"); },
                  {"@in.wav", "--state-in", "@other.state"},
                  1,
                  "is not a saved plug-in state"}),
    caseName<ErrorCase>);
} // namespace
