// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#include "RenderTestSupport.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace brineflux::render::test
{
// A name of its own for each folder: ctest runs test processes side by side, and two of them looking
// for a free name at the same moment would otherwise both take it, and one would delete the
// other's files.
ScratchFolder::ScratchFolder() :
    folder (
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("brineflux-render-test-" + juce::Uuid().toDashedString()))
{
    // Made at construction so that tests can write into file() paths straight away; the name from
    // a fresh Uuid keeps it apart from every other test's folder.
    folder.createDirectory();
}

// Removes everything a test left here, the tool's renders, plots and states included, so nothing
// outlives the test object.
ScratchFolder::~ScratchFolder() { folder.deleteRecursively(); }

juce::AudioBuffer<float> makeTestSignal (int numChannels, int numFrames, double sampleRate)
{
    juce::AudioBuffer<float> signal (numChannels, numFrames);
    // A fixed seed makes the noise bursts, and so every render of this signal, the same on each
    // run; one generator serves all channels in turn, so channel 1 continues the sequence channel
    // 0 left off.
    juce::Random random (1234);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* data = signal.getWritePointer (channel);
        // Channel 0 gets 220 Hz and channel 1 gets 330 Hz, so a swapped or duplicated channel
        // shows up as a difference.
        const auto frequency = 220.0 * (1.0 + 0.5 * channel);

        for (int i = 0; i < numFrames; ++i)
        {
            const auto t = i / sampleRate;
            // Position within a repeating 0.25 s cycle: a burst sounds in the first 30 ms of each
            // cycle.
            const auto beat = std::fmod (t, 0.25);
            const auto tone = 0.3 * std::sin (juce::MathConstants<double>::twoPi * frequency * t);
            // The burst's envelope falls linearly from 1 to 0 over those 30 ms; at t = 0.26 s,
            // beat is 0.01 and the envelope is 1 - 0.01 / 0.03, about 0.667, times noise of up to
            // ±0.5.
            const auto burst = beat < 0.03 ? 0.5 * (random.nextFloat() * 2.0f - 1.0f) * (1.0 - beat / 0.03) : 0.0;
            // The last fifth is silent, so that what follows the input shows too.
            data[i] = i < numFrames * 4 / 5 ? (float) (tone + burst) : 0.0f;
        }
    }

    return signal;
}

void writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bitsPerSample)
{
    std::unique_ptr<juce::AudioFormat> format;
    // The extension alone decides the format: .aif or .aiff gives AIFF, and any other name,
    // whatever it ends in, gives WAV.
    if (file.hasFileExtension ("aif;aiff"))
        format = std::make_unique<juce::AiffAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();

    // JUCE's file output stream writes on from the end of an existing file, so the old file goes
    // first and the new one replaces it instead of being appended to it.
    file.deleteFile();
    auto stream = file.createOutputStream();
    // ASSERT_* in a void helper only returns from here; the calling test goes on unless it checks
    // HasFatalFailure.
    ASSERT_NE (stream, nullptr) << file.getFullPathName();

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), bitsPerSample, {}, 0));
    ASSERT_NE (writer, nullptr) << "cannot write " << bitsPerSample << "-bit " << format->getFormatName();
    // Once createWriterFor has succeeded the writer owns the stream and deletes it, so the pointer
    // is let go only after the writer check; on a failed check the unique_ptr still deletes the
    // stream.
    stream.release();
    // The writer is destroyed when this function returns, and that is when the header's final
    // sizes are written and the file is closed.
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}

std::optional<AudioFile> readAudioFile (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // The reader is chosen by the file's contents among the registered basic formats, not by its
    // extension.
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
    {
        // A non-fatal failure, so the caller can test has_value() and stop there without crashing
        // on an empty file.
        ADD_FAILURE() << "cannot read " << file.getFullPathName();
        return std::nullopt;
    }

    AudioFile result;
    result.sampleRate = reader->sampleRate;
    result.bitsPerSample = (int) reader->bitsPerSample;
    result.floatingPoint = reader->usesFloatingPointData;
    // Sized from the header's length in samples, cast to int, so the whole file fits in one read.
    result.audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    // The two trailing true arguments ask the reader to fill both the left and the right channel.
    reader->read (&result.audio, 0, (int) reader->lengthInSamples, 0, true, true);
    return result;
}

ProcessResult runProcess (const juce::StringArray& command)
{
    juce::ChildProcess process;
    ProcessResult result;

    // Standard output and standard error are both wanted, so the result holds the tool's messages
    // and errors in one string, in the order read.
    if (!process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        ADD_FAILURE() << "cannot start " << command.joinIntoString (" ");
        return result;
    }

    // All output is read before waiting on the process, so a child that writes more than a pipe
    // holds is never left blocked while the parent waits.
    result.output = process.readAllProcessOutput();
    // Waits up to 120 s; the exit code is read either way, so a process still running shows up as
    // an unexpected code.
    process.waitForProcessToFinish (120000);
    result.exitCode = (int) process.getExitCode();
    return result;
}

ProcessResult runRenderTool (const juce::StringArray& arguments)
{
    // The executable's path is a compile-time definition, so these tests run the tool that the
    // build produced.
    juce::StringArray command (BRINEFLUX_RENDER_EXECUTABLE);
    command.addArray (arguments);
    return runProcess (command);
}

juce::StringArray linesOf (const juce::String& output)
{
    auto lines = juce::StringArray::fromLines (output);
    // Blank lines are dropped, so tests that count or index lines see only the lines with text in
    // them.
    lines.removeEmptyStrings();
    return lines;
}

juce::AudioBuffer<float> processDirectly (const juce::AudioBuffer<float>& input, double sampleRate, const DirectSettings& settings)
{
    BrinefluxAudioProcessor processor;
    const auto numChannels = input.getNumChannels();

    const auto setKnobs = [&]
    {
        for (const auto& [id, value] : settings.percent)
            brineflux::test::setPercent (processor, id.toRawUTF8(), value);
    };

    // The knobs are set either before the buses and prepareToPlay or after them, as
    // settings.knobsAfterPrepare asks.
    if (!settings.knobsAfterPrepare)
        setKnobs();

    juce::AudioProcessor::BusesLayout layout;
    // canonicalChannelSet gives mono for 1 channel and stereo for 2, the same layout on input and
    // output.
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (numChannels));
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (numChannels));
    EXPECT_TRUE (processor.setBusesLayout (layout));

    // The play head is built in every case but is handed to the processor only when a tempo was
    // given; otherwise the processor gets no play head.
    offline::FixedTempoPlayHead playHead (settings.bpm, sampleRate);
    processor.setPlayHead (settings.bpm.has_value() ? &playHead : nullptr);
    // Rate and block size are set on the processor before prepareToPlay, so that anything it reads
    // back while preparing already has these values.
    processor.setRateAndBufferSizeDetails (sampleRate, settings.blockSize);
    processor.prepareToPlay (sampleRate, settings.blockSize);

    if (settings.knobsAfterPrepare)
        setKnobs();

    // Latency is read only after prepareToPlay, once the processor has been prepared for this rate
    // and block size, and counts only when compensation is asked for.
    const auto latency = settings.compensateLatency ? processor.getLatencySamples() : 0;
    // The tail in seconds is rounded to whole frames at this rate; a 6 s tail at 48 kHz adds
    // 288000 frames.
    const auto tail = (int) std::lround (processor.getTailLengthSeconds() * sampleRate);
    // Room for the latency too, so that after the latency frames are dropped from the front, input
    // plus tail remain.
    const auto total = input.getNumSamples() + tail + latency;

    juce::AudioBuffer<float> audio (numChannels, total);
    // Zeroed so that the frames after the input feed silence through the processor while its tail
    // plays out.
    audio.clear();
    for (int channel = 0; channel < numChannels; ++channel)
        audio.copyFrom (channel, 0, input, channel, 0, input.getNumSamples());

    offline::processInBlocks (processor, audio, settings.blockSize, &playHead);

    processor.releaseResources();

    // For 1000 input frames, a tail of 500 and latency of 100: total is 1600, and the result is
    // the 1500 frames from index 100 on.
    juce::AudioBuffer<float> result (numChannels, total - latency);
    for (int channel = 0; channel < numChannels; ++channel)
        result.copyFrom (channel, 0, audio, channel, latency, total - latency);

    return result;
}

int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, float tolerance)
{
    // Only the frames and channels that both buffers have are compared; a difference in length
    // alone is not counted.
    const auto frames = juce::jmin (a.getNumSamples(), b.getNumSamples());
    const auto channels = juce::jmin (a.getNumChannels(), b.getNumChannels());

    // Frames outer and channels inner, so the index returned is the earliest frame that differs in
    // any channel.
    for (int i = 0; i < frames; ++i)
        for (int channel = 0; channel < channels; ++channel)
            if (std::abs (a.getSample (channel, i) - b.getSample (channel, i)) > tolerance)
                return i;

    return -1;
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int numFrames)
{
    float largest = 0.0f;
    // numFrames is not clamped, so callers pass no more frames than both buffers hold.
    for (int channel = 0; channel < juce::jmin (a.getNumChannels(), b.getNumChannels()); ++channel)
        for (int i = 0; i < numFrames; ++i)
            largest = juce::jmax (largest, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));

    return largest;
}
} // namespace brineflux::render::test
