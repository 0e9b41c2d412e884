// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
// The render loop and its helpers, in process: against the processor run directly, and against a
// probe processor that shows exactly what the loop hands it.
#include "Parameters.h"
#include "PluginProcessor.h"
#include "RenderEngine.h"
#include "RenderTestSupport.h"
#include "RenderTool.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace brineflux::render;
using namespace brineflux::render::test;

namespace
{
// Writes each frame's position in the stream (counted from the first block after preparation)
// into every output channel, and records what it was given.
class ProbeProcessor final : public juce::AudioProcessor
{
public:
    // The probe reports `latency` only from prepareToPlay onwards and `tailSeconds` through
    // getTailLengthSeconds, so each render test picks the latency and tail that the loop must
    // handle.
    ProbeProcessor (int latency, double tailSeconds) :
        juce::AudioProcessor (BusesProperties()
                                  .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                  .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
        reportedLatency (latency), tail (tailSeconds)
    {
    }

    // One record per processBlock call. bpm and timeInSamples stay empty when there is no play
    // head, when it gives no position, or when the position lacks that value.
    struct Block
    {
        int numFrames;
        bool hasPlayHead;
        std::optional<double> bpm;
        std::optional<juce::int64> timeInSamples;
    };

    // Cleared at each preparation, so it holds only the blocks since the latest prepareToPlay.
    std::vector<Block> blocks;
    // Counts prepareToPlay calls; a render with no priming block leaves it at 1.
    int preparations = 0;
    // Negative disables the failure. With N ≥ 0, block N+1 is still recorded and then throws, so N
    // blocks complete; with 20, the twenty-first call throws.
    int failAfterBlocks = -1;

    // Resets the stream position and the record here, not in the constructor, so that positions
    // count from the first block after the latest preparation. Setting the latency here makes it
    // visible from preparation onwards.
    void prepareToPlay (double, int) override
    {
        ++preparations;
        blocks.clear();
        framesSoFar = 0;
        setLatencySamples (reportedLatency);
    }

    using juce::AudioProcessor::processBlock;

    // Records the block before it may throw and before it overwrites the buffer. The input is
    // discarded, so the output shows only where each frame sits in the stream.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        // hasPlayHead is set from the pointer alone, so a play head that gives no position still
        // counts as present.
        Block block{buffer.getNumSamples(), getPlayHead() != nullptr, {}, {}};
        if (auto* head = getPlayHead())
            if (const auto position = head->getPosition())
            {
                block.bpm = position->getBpm() ? std::optional<double> (*position->getBpm()) : std::nullopt;
                block.timeInSamples =
                    position->getTimeInSamples() ? std::optional<juce::int64> (*position->getTimeInSamples()) : std::nullopt;
            }
        blocks.push_back (block);

        // Checked after push_back, so the block that throws is also in `blocks`.
        if (failAfterBlocks >= 0 && (int) blocks.size() > failAfterBlocks)
            throw RenderError ("the probe stopped");

        // Every channel of frame i gets the same value, framesSoFar + i. With blocks of 300, the
        // second block writes 300 to 599. A float holds these integers exactly up to 16777216, so
        // the tests can compare them with ==.
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                buffer.setSample (channel, i, (float) (framesSoFar + i));

        framesSoFar += buffer.getNumSamples();
    }

    // Accepts only equal main input and output sets of at most two channels: mono or stereo
    // through.
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        return layouts.getMainInputChannelSet() == layouts.getMainOutputChannelSet() && layouts.getMainOutputChannelSet().size() <= 2;
    }

    const juce::String getName() const override { return "Probe"; }
    void releaseResources() override {}
    // The loop reads this to size the tail it renders after the input.
    double getTailLengthSeconds() const override { return tail; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    const int reportedLatency;
    const double tail;
    // Frames handed out since the latest preparation; int64 so long streams cannot overflow it.
    juce::int64 framesSoFar = 0;
};

// A JUCE AudioBuffer starts with unspecified contents, so clear() is needed for real silence.
juce::AudioBuffer<float> silence (int numChannels, int numFrames)
{
    juce::AudioBuffer<float> buffer (numChannels, numFrames);
    buffer.clear();
    return buffer;
}

// The name that the render loop's users set a parameter by, for its ID (an unknown ID gives a name
// that setParameterFromText refuses).
juce::String nameOf (const juce::String& id)
{
    // find takes the ID as a C string and gives null when no parameter has that ID.
    const auto* parameter = brineflux::params::find (id.toRawUTF8());
    return parameter != nullptr ? juce::String (parameter->name) : "unknown parameter " + id;
}

// Copies only blockSize, bpm and compensateLatency. The knob percentages are applied to the
// processor by name before the render, so the two paths must agree on them separately.
RenderSettings renderSettingsFor (const DirectSettings& direct)
{
    RenderSettings settings;
    settings.blockSize = direct.blockSize;
    settings.bpm = direct.bpm;
    settings.compensateLatency = direct.compensateLatency;
    return settings;
}

struct LoopCase
{
    const char* name;
    int numChannels;
    double sampleRate;
    // Initialised in the order percent, blockSize, bpm, compensateLatency; a bpm of std::nullopt
    // means the loop gives no play head.
    DirectSettings settings;
};

void PrintTo (const LoopCase& c, std::ostream* os) { *os << c.name; }

class RenderLoopNullTest : public testing::TestWithParam<LoopCase>
{
};

// The loop adds nothing of its own: what it writes is, sample for sample, what the processor
// gives when a host runs it directly with the same blocks, tempo and knobs.
TEST_P (RenderLoopNullTest, MatchesTheProcessorRunDirectly)
{
    const auto& c = GetParam();
    // 0.6 s of input: 26460 frames at 44100 Hz, 13230 at 22050 Hz.
    const auto input = makeTestSignal (c.numChannels, (int) (0.6 * c.sampleRate), c.sampleRate);

    BrinefluxAudioProcessor processor;
    for (const auto& [id, value] : c.settings.percent)
        setParameterFromText (processor, nameOf (id), juce::String (value));

    RenderInfo info;
    // info reports the frame count the loop chose, which must match the direct run's length.
    const auto rendered = renderBuffer (processor, input, c.sampleRate, renderSettingsFor (c.settings), &info);
    const auto expected = processDirectly (input, c.sampleRate, c.settings);

    ASSERT_EQ (rendered.getNumChannels(), c.numChannels);
    ASSERT_EQ (rendered.getNumSamples(), expected.getNumSamples());
    EXPECT_EQ (info.outputFrames, expected.getNumSamples());
    EXPECT_EQ (firstDifference (rendered, expected), -1)
        << "largest difference " << largestDifference (rendered, expected, expected.getNumSamples());
}

// The cases vary channel count, rate, block size, tempo and compensation. At 22050 Hz with blocks
// of 1000, 13230 input frames give thirteen full blocks and a final block of 230. Blocks of 1 at
// 8000 Hz run 4800 single-frame calls for the input alone.
INSTANTIATE_TEST_SUITE_P (
    Cases, RenderLoopNullTest,
    testing::Values (LoopCase{"StereoDefaults", 2, 44100.0, {{}, 512, 120.0, false}},
                     LoopCase{"StereoAllKnobsCompensated",
                              2,
                              48000.0,
                              {{{"SPACE", 80.0f}, {"GRIT", 60.0f}, {"DRIFT", 35.0f}, {"MELT", 10.0f}}, 256, 97.5, true}},
                     LoopCase{"MonoOddBlocksNoPlayHead", 1, 22050.0, {{{"GRIT", 90.0f}}, 1000, std::nullopt, true}},
                     LoopCase{"StereoHighRateExtremes", 2, 96000.0, {{{"MELT", 100.0f}, {"SPACE", 0.0f}}, 64, 180.0, false}},
                     LoopCase{"MonoSingleSampleBlocks", 1, 8000.0, {{{"DRIFT", 100.0f}}, 1, 60.0, false}}),
    caseName<LoopCase>);

struct LengthCase
{
    const char* name;
    double sampleRate;
    int blockSize;
    int latency;
    double tailSeconds;
};

void PrintTo (const LengthCase& c, std::ostream* os) { *os << c.name; }

class RenderLoopLengthTest : public testing::TestWithParam<LengthCase>
{
};

// The output is the input plus the tail, with or without compensation; compensation drops the
// first `latency` frames and runs that much longer, so the output is the same stream moved
// forward.
TEST_P (RenderLoopLengthTest, OutputIsInputPlusTailAndCompensationMovesItByTheLatency)
{
    const auto& c = GetParam();
    const auto inputFrames = 3000;
    // The probe's tail is capped at maxTailSeconds before it becomes frames. BlocksOf512: 0.25 ×
    // 44100 = 11025 tail frames, so 3000 + 11025 = 14025 output frames. LatencyLongerThanABlock:
    // 0.1 × 48000 = 4800.
    const auto expectedTail = (juce::int64) std::llround (juce::jmin (c.tailSeconds, RenderSettings().maxTailSeconds) * c.sampleRate);
    // Silent because the probe ignores its input and writes positions instead.
    juce::AudioBuffer<float> input (2, inputFrames);
    input.clear();

    for (const auto compensate : {false, true})
    {
        SCOPED_TRACE (compensate ? "compensated" : "not compensated");
        // A fresh probe for each pass, so the compensated pass does not inherit the first pass's
        // stream position.
        ProbeProcessor probe (c.latency, c.tailSeconds);
        RenderSettings settings;
        settings.blockSize = c.blockSize;
        settings.compensateLatency = compensate;

        RenderInfo info;
        const auto output = renderBuffer (probe, input, c.sampleRate, settings, &info);

        EXPECT_EQ (info.latencySamples, c.latency);
        EXPECT_EQ (info.tailFrames, expectedTail);
        EXPECT_EQ (info.outputFrames, inputFrames + expectedTail);
        ASSERT_EQ (output.getNumSamples(), inputFrames + expectedTail);

        // With compensation, output frame i holds stream frame i + latency. In BlocksOf512,
        // compensated frame 0 reads 132 and uncompensated frame 0 reads 0.
        const auto shift = compensate ? c.latency : 0;
        // Every 97th frame of channel 1, plus the last frame of channel 0 below, so both channels
        // and the very end of the extra compensated run are checked without walking every frame.
        for (int i = 0; i < output.getNumSamples(); i += 97)
            ASSERT_EQ (output.getSample (1, i), (float) (i + shift)) << "frame " << i;
        EXPECT_EQ (output.getSample (0, output.getNumSamples() - 1), (float) (output.getNumSamples() - 1 + shift));
    }
}

// LatencyLongerThanABlock makes the compensation span more than one block (144 frames over blocks
// of 100). NoLatencyNoTail gives exactly the input length. The 1.0e9-second tail must be cut to
// the cap, not rendered.
INSTANTIATE_TEST_SUITE_P (Cases, RenderLoopLengthTest,
                          testing::Values (LengthCase{"BlocksOf512", 44100.0, 512, 132, 0.25},
                                           LengthCase{"LatencyLongerThanABlock", 48000.0, 100, 144, 0.1},
                                           LengthCase{"NoLatencyNoTail", 48000.0, 64, 0, 0.0},
                                           LengthCase{"TailCappedAtAMinute", 8000.0, 4096, 10, 1.0e9}),
                          caseName<LengthCase>);

// 1000 frames in blocks of 300 give 300, 300, 300 and a final 100. The probe has no tail, so there
// are four blocks in all, at stream positions 0, 300, 600 and 900.
TEST (RenderLoop, RunsWholeBlocksWithAPlayHeadThatMovesWithThem)
{
    ProbeProcessor probe (0, 0.0);
    RenderSettings settings;
    settings.blockSize = 300;
    settings.bpm = 133.0;

    renderBuffer (probe, silence (2, 1000), 44100.0, settings);

    // A processor that is no LV2 plug-in gets no priming block: one preparation, then the render.
    EXPECT_EQ (probe.preparations, 1);
    ASSERT_EQ (probe.blocks.size(), 4u);

    for (size_t i = 0; i < probe.blocks.size(); ++i)
    {
        const auto& block = probe.blocks[i];
        EXPECT_EQ (block.numFrames, i < 3 ? 300 : 100);
        EXPECT_TRUE (block.hasPlayHead);
        EXPECT_EQ (block.bpm, 133.0);
        // The play head advances by each block's length, counted from zero at the first rendered
        // block.
        EXPECT_EQ (block.timeInSamples, (juce::int64) (i * 300));
    }
}

// Clearing the tempo removes the play head entirely, rather than giving one whose position lacks a
// tempo.
TEST (RenderLoop, GivesNoPlayHeadWithoutATempo)
{
    ProbeProcessor probe (0, 0.0);
    RenderSettings settings;
    settings.bpm.reset();

    renderBuffer (probe, silence (1, 2000), 44100.0, settings);

    ASSERT_FALSE (probe.blocks.empty());
    for (const auto& block : probe.blocks)
        EXPECT_FALSE (block.hasPlayHead);
}

// Six channels fit no layout the processor accepts, so the loop throws instead of rendering;
// default settings are enough to reach that check.
TEST (RenderLoop, RefusesAChannelCountTheProcessorCannotTake)
{
    BrinefluxAudioProcessor processor;
    const auto sixChannels = silence (6, 100);

    EXPECT_THROW (renderBuffer (processor, sixChannels, 48000.0, {}), RenderError);
}

// Names match whatever their case ("space", "Melt", "MELT"), and text reads back with one decimal,
// so 33.333 shows as 33.3. Grit was never set and shows its default, 25.0.
TEST (RenderParameters, SetByNameFromTextAsAHostWould)
{
    BrinefluxAudioProcessor processor;

    setParameterFromText (processor, "space", "33.333");
    setParameterFromText (processor, "Melt", "100");

    EXPECT_EQ (getParameterText (processor, "Space"), "33.3");
    EXPECT_EQ (getParameterText (processor, "MELT"), "100.0");
    EXPECT_EQ (getParameterText (processor, "Grit"), "25.0");
    EXPECT_THROW (setParameterFromText (processor, "Wetness", "10"), RenderError);
}

class RenderStateTest : public testing::Test
{
protected:
    ScratchFolder scratch;
};

// The inner scope destroys the first processor before the second exists, so the restored values
// can come only from the file.
TEST_F (RenderStateTest, SavedStateRestoresEveryKnobInAFreshProcessor)
{
    const auto file = scratch.file ("knobs.state");
    {
        BrinefluxAudioProcessor processor;
        setParameterFromText (processor, "Space", "70");
        setParameterFromText (processor, "Grit", "12.5");
        setParameterFromText (processor, "Drift", "0");
        setParameterFromText (processor, "Melt", "99.9");
        saveState (processor, file);
    }

    BrinefluxAudioProcessor restored;
    loadState (restored, file);

    EXPECT_EQ (getParameterText (restored, "Space"), "70.0");
    EXPECT_EQ (getParameterText (restored, "Grit"), "12.5");
    EXPECT_EQ (getParameterText (restored, "Drift"), "0.0");
    EXPECT_EQ (getParameterText (restored, "Melt"), "99.9");
}

// The file must hold exactly the processor's own state bytes, and the folder must hold one entry,
// so no temporary or backup file is left beside it.
TEST_F (RenderStateTest, SavingReplacesAnOldFileAndLeavesNothingElse)
{
    const auto file = scratch.file ("knobs.state");
    file.replaceWithText ("an older state");

    BrinefluxAudioProcessor processor;
    saveState (processor, file);

    juce::MemoryBlock expected;
    processor.getStateInformation (expected);
    juce::MemoryBlock saved;
    ASSERT_TRUE (file.loadFileAsData (saved));
    EXPECT_EQ (saved, expected);
    EXPECT_EQ (scratch.contents().size(), 1);
}

// The text file names SPACE with 90, and Space must still read its default 40.0 afterwards. That
// shows a refused file changes no knob, not even one it could parse.
TEST_F (RenderStateTest, UnusableFilesAreRefusedAndChangeNothing)
{
    scratch.file ("text.state").replaceWithText ("<PARAMS><PARAM id=\"SPACE\" value=\"90\"/></PARAMS>");
    scratch.file ("empty.state").create();

    struct Case
    {
        const char* file;
        const char* message;
    };

    for (const auto& c : {Case{"missing.state", "no state file"}, Case{"text.state", "is not a saved plug-in state"},
                          Case{"empty.state", "is not a saved plug-in state"}})
    {
        SCOPED_TRACE (c.file);
        BrinefluxAudioProcessor processor;

        // try and catch rather than EXPECT_THROW, so that the message can be checked for each
        // case.
        try
        {
            loadState (processor, scratch.file (c.file));
            ADD_FAILURE() << "no error";
        }
        catch (const RenderError& error)
        {
            EXPECT_TRUE (juce::String (error.what()).contains (c.message)) << error.what();
        }

        EXPECT_EQ (getParameterText (processor, "Space"), "40.0");
    }
}

class RenderRunTest : public testing::Test
{
protected:
    ScratchFolder scratch;
};

// A render that fails half-way leaves an existing output file as it was, and no partial file
// beside it.
TEST_F (RenderRunTest, FailureMidRenderKeepsTheExistingOutput)
{
    const auto input = scratch.file ("in.wav");
    writeAudioFile (input, makeTestSignal (2, 48000, 48000.0), 48000.0);
    const auto output = scratch.file ("out.wav");
    output.replaceWithText ("the previous render");
    // Counts in.wav and out.wav, so any plot, state or partial file left behind would raise the
    // count.
    const auto before = scratch.contents().size();

    Options options;
    options.input = input;
    options.output = output;
    options.plot = scratch.file ("out.png");
    options.stateOut = scratch.file ("out.state");

    // The factory ignores the file, rate and block size it is given. The probe's one-second tail
    // and its failure at block 21 make the run stop part-way through.
    const PluginFactory failingPlugin = [] (const juce::File&, double, int)
    {
        auto probe = std::make_unique<ProbeProcessor> (0, 1.0);
        probe->failAfterBlocks = 20;
        return probe;
    };

    std::ostringstream out, progress, warnings;
    EXPECT_THROW (run (options, failingPlugin, {out, progress, warnings, false}), RenderError);

    // The old output, an unchanged file count and an empty `out` together show that nothing was
    // written or reported for the failed render.
    EXPECT_EQ (output.loadFileAsString(), "the previous render");
    EXPECT_EQ (scratch.contents().size(), before);
    EXPECT_TRUE (out.str().empty());
}

TEST_F (RenderRunTest, ReplacesAnExistingOutputWhenDone)
{
    const auto output = scratch.file ("demo.wav");
    output.replaceWithText ("the previous render");

    Options options;
    options.output = output;
    options.quiet = true;
    // No input is set, so run renders the demo.
    const PluginFactory brineflux = [] (const juce::File&, double, int) { return std::make_unique<BrinefluxAudioProcessor>(); };

    std::ostringstream out, progress, warnings;
    run (options, brineflux, {out, progress, warnings, false});

    const auto written = readAudioFile (output);
    ASSERT_TRUE (written.has_value());
    EXPECT_EQ (written->audio.getNumSamples(), (int) (10.0 * demoSampleRate)); // four seconds and the six-second tail
    EXPECT_EQ (scratch.contents().size(), 1);
    EXPECT_TRUE (out.str().empty());
}

TEST (RenderCommandLine, NamesTheOutputAfterTheInputOrTheDemo)
{
    const auto plugin = juce::File ("/plugins/Brineflux.vst3");
    const auto parse = [&] (juce::StringArray arguments)
    { return parseArguments (juce::ArgumentList ("brineflux-render", arguments), plugin); };

    // The output goes beside the input, named after it with "-brineflux" and a .wav extension in
    // place of .aiff; the plug-in passed to parseArguments is kept as given.
    const auto fromInput = parse ({"/audio/take 3.aiff"});
    EXPECT_EQ (fromInput.output, juce::File ("/audio/take 3-brineflux.wav"));
    EXPECT_EQ (fromInput.plugin, plugin);

    // Without arguments the input stays an empty File and the demo output goes into the working
    // folder.
    const auto demo = parse ({});
    EXPECT_EQ (demo.input, juce::File());
    EXPECT_EQ (demo.output, juce::File::getCurrentWorkingDirectory().getChildFile ("brineflux-demo.wav"));
}

TEST (RenderCommandLine, TakesValuesAfterASpaceOrAnEqualsSign)
{
    const auto options =
        parseArguments (juce::ArgumentList ("brineflux-render", juce::StringArray{"--space", "40", "--melt=12.5", "--bpm=90",
                                                                                  "--block-size", "64", "--float", "-o", "/x/y.wav"}),
                        {});

    // Knob options are kept in the order given, under their capitalised names, whether the value
    // follows a space or an equals sign.
    ASSERT_EQ (options.parameters.size(), 2u);
    EXPECT_EQ (options.parameters[0].name, "Space");
    EXPECT_EQ (options.parameters[0].percent, 40.0);
    EXPECT_EQ (options.parameters[1].name, "Melt");
    EXPECT_EQ (options.parameters[1].percent, 12.5);
    EXPECT_EQ (options.settings.bpm, 90.0);
    EXPECT_EQ (options.settings.blockSize, 64);
    EXPECT_TRUE (options.floatOutput);
    EXPECT_EQ (options.output, juce::File ("/x/y.wav"));

    // --no-playhead clears the tempo, which the loop turns into no play head at all.
    EXPECT_FALSE (
        parseArguments (juce::ArgumentList ("brineflux-render", juce::StringArray{"--no-playhead"}), {}).settings.bpm.has_value());
}
} // namespace
