// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
// The component as a host negotiates with it before playback: its buses, the speaker
// arrangements it takes, the sample size, and the latency and tail it reports once prepared.

#include "Vst3TestHost.h"

#include <pluginterfaces/vst/vstspeaker.h>

using namespace Steinberg;
using brineflux::test::fromVst;
namespace SpeakerArr = Steinberg::Vst::SpeakerArr;

using Vst3Component = brineflux::test::LoadedBundle;

// A host expects no event buses and exactly one main, default-active stereo audio bus in each
// direction, named Input and Output.
TEST_F (Vst3Component, HasOneStereoAudioBusEachWayAndNoEventBuses)
{
    const auto plugin = instantiate();
    ASSERT_NE (plugin, nullptr);
    auto& component = plugin->component();

    EXPECT_EQ (component.getBusCount (Vst::kEvent, Vst::kInput), 0);
    EXPECT_EQ (component.getBusCount (Vst::kEvent, Vst::kOutput), 0);

    // Holds the bus name as UTF-16, compared with the VST3 name string after fromVst converts it.
    struct ExpectedBus
    {
        Vst::BusDirection direction;
        std::u16string name;
    };

    for (const auto& expected : {ExpectedBus{Vst::kInput, u"Input"}, ExpectedBus{Vst::kOutput, u"Output"}})
    {
        SCOPED_TRACE (expected.direction == Vst::kInput ? "input" : "output");
        EXPECT_EQ (component.getBusCount (Vst::kAudio, expected.direction), 1);

        Vst::BusInfo info{};
        ASSERT_EQ (component.getBusInfo (Vst::kAudio, expected.direction, 0, info), kResultOk);
        EXPECT_EQ (info.mediaType, Vst::kAudio);
        EXPECT_EQ (info.direction, expected.direction);
        EXPECT_EQ (info.channelCount, 2);
        EXPECT_EQ (fromVst (info.name), expected.name);
        EXPECT_EQ (info.busType, Vst::kMain);
        // Masking keeps only the kDefaultActive bit, so other flag bits may be set without failing
        // the check.
        EXPECT_EQ (info.flags & Vst::BusInfo::kDefaultActive, (uint32) Vst::BusInfo::kDefaultActive);

        Vst::SpeakerArrangement arrangement = SpeakerArr::kEmpty;
        // The arrangement starts as kEmpty, so a call that reports success without writing would
        // fail the comparison with kStereo.
        ASSERT_EQ (plugin->processor().getBusArrangement (expected.direction, 0, arrangement), kResultTrue);
        EXPECT_EQ (arrangement, SpeakerArr::kStereo);
    }
}

TEST_F (Vst3Component, AcceptsOnlyMonoToMonoAndStereoToStereo)
{
    // One setBusArrangements request: the arrangement for each input and output bus, and whether
    // the plug-in must accept it.
    struct Case
    {
        const char* name;
        std::vector<Vst::SpeakerArrangement> inputs, outputs;
        bool accepted;
    };

    // Only matching mono or matching stereo may pass. Mismatched widths, a surround layout, an
    // empty arrangement on either side and an empty list of output buses must all be refused.
    const Case cases[] = {
        {"mono to mono", {SpeakerArr::kMono}, {SpeakerArr::kMono}, true},
        {"stereo to stereo", {SpeakerArr::kStereo}, {SpeakerArr::kStereo}, true},
        {"mono to stereo", {SpeakerArr::kMono}, {SpeakerArr::kStereo}, false},
        {"stereo to mono", {SpeakerArr::kStereo}, {SpeakerArr::kMono}, false},
        {"5.1 to 5.1", {SpeakerArr::k51}, {SpeakerArr::k51}, false},
        {"no channels in to stereo", {SpeakerArr::kEmpty}, {SpeakerArr::kStereo}, false},
        {"stereo to no channels", {SpeakerArr::kStereo}, {SpeakerArr::kEmpty}, false},
        {"stereo to no output bus", {SpeakerArr::kStereo}, {}, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // A fresh instance for each request, so that every case starts from the default layout.
        const auto plugin = instantiate();
        ASSERT_NE (plugin, nullptr);
        auto& processor = plugin->processor();

        // The copies exist because setBusArrangements takes non-const pointers. For "stereo to no
        // output bus" the output vector is empty, so the count passed is 0.
        auto inputs = c.inputs;
        auto outputs = c.outputs;
        const auto result = processor.setBusArrangements (inputs.data(), (int32) inputs.size(), outputs.data(), (int32) outputs.size());
        EXPECT_EQ (result, c.accepted ? kResultTrue : kResultFalse);

        Vst::SpeakerArrangement input = SpeakerArr::kEmpty, output = SpeakerArr::kEmpty;
        ASSERT_EQ (processor.getBusArrangement (Vst::kInput, 0, input), kResultTrue);
        ASSERT_EQ (processor.getBusArrangement (Vst::kOutput, 0, output), kResultTrue);

        // On acceptance, the bus arrangements now in force are exactly the ones requested.
        if (c.accepted)
        {
            EXPECT_EQ (input, c.inputs[0]);
            EXPECT_EQ (output, c.outputs[0]);
        }
        else
        {
            // After a refusal the wrapper may move to the supported layout nearest the request;
            // whatever it picks must itself be one that the plug-in accepts.
            const auto matchingMonoOrStereo = input == output && (input == SpeakerArr::kMono || input == SpeakerArr::kStereo);
            EXPECT_TRUE (matchingMonoOrStereo) << "input 0x" << std::hex << input << ", output 0x" << output;
        }

        // The output bus's channel count must follow whatever arrangement ended up in force, e.g.
        // 1 for kMono and 2 for kStereo, whether the request was accepted or refused.
        Vst::BusInfo info{};
        ASSERT_EQ (plugin->component().getBusInfo (Vst::kAudio, Vst::kOutput, 0, info), kResultOk);
        EXPECT_EQ (info.channelCount, SpeakerArr::getChannelCount (output)) << "bus info agrees with the arrangement";
    }
}

// The plug-in takes 32-bit samples only. kSample64 is refused both when asked through
// canProcessSampleSize and when set through setupProcessing, and the same setup with kSample32
// goes through.
TEST_F (Vst3Component, ProcessesSinglePrecisionOnly)
{
    const auto plugin = instantiate();
    ASSERT_NE (plugin, nullptr);
    auto& processor = plugin->processor();

    EXPECT_EQ (processor.canProcessSampleSize (Vst::kSample32), kResultTrue);
    EXPECT_EQ (processor.canProcessSampleSize (Vst::kSample64), kResultFalse);

    // The fields are process mode, sample size, maximum block size (512) and sample rate (48 kHz).
    Vst::ProcessSetup doubleSetup{Vst::kRealtime, Vst::kSample64, 512, 48000.0};
    // EXPECT_NE only requires that the result is not kResultOk, so any error code passes.
    EXPECT_NE (processor.setupProcessing (doubleSetup), kResultOk);

    Vst::ProcessSetup floatSetup{Vst::kRealtime, Vst::kSample32, 512, 48000.0};
    EXPECT_EQ (processor.setupProcessing (floatSetup), kResultOk);
}

// Latency is the 3 ms of lookahead times the rate, rounded to the nearest sample, and the tail is
// 6 seconds in samples. At 88.2 kHz that gives 264.6, rounded to 265, and a tail of 529200.
TEST_F (Vst3Component, ReportsLookaheadLatencyAndSixSecondTailAtEachRate)
{
    struct Case
    {
        double sampleRate;
        uint32 latency, tail;
    };

    // 3 ms of lookahead rounded to whole samples, 6 s of tail; the same instance is prepared
    // again and again, as hosts do when the project's rate changes, and ends where it began.
    const Case cases[] = {
        {44100.0, 132, 264600}, {48000.0, 144, 288000}, {88200.0, 265, 529200}, {96000.0, 288, 576000}, {44100.0, 132, 264600},
    };

    // A single instance serves every case, so each rate has to replace the numbers left by the
    // previous activation.
    const auto plugin = instantiate();
    ASSERT_NE (plugin, nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        // Each activation is paired with a deactivate before the next rate, as a host does when
        // the project's rate changes. The last case repeats 44.1 kHz to check that the instance
        // comes back to its first values.
        ASSERT_EQ (plugin->activate (c.sampleRate, 512), kResultOk);
        EXPECT_EQ (plugin->processor().getLatencySamples(), c.latency);
        EXPECT_EQ (plugin->processor().getTailSamples(), c.tail);
        ASSERT_EQ (plugin->deactivate(), kResultOk);
    }
}
