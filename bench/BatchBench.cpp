// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
// brineflux-render on a folder of 64 files of 10 s each (44.1 kHz stereo, 16-bit WAV), with
// --jobs 1 and --jobs 2: the batch's wall time and its throughput in seconds of audio rendered
// (input and tail) per second. bench/report.py prints the throughput per job count and the ratio.
#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

namespace
{
constexpr int numFiles = 64;
constexpr double fileSeconds = 10.0;
constexpr double sampleRate = 44100.0;
constexpr double tailSeconds = 6.0; // the plug-in's tail, which every render adds

juce::File benchFolder() { return juce::File (BRINEFLUX_BENCH_WORK_DIR); }

// The folder of inputs, written once: tones and noise, different in every file.
juce::File inputFolder()
{
    const auto folder = benchFolder().getChildFile ("batch-inputs");
    if (folder.getNumberOfChildFiles (juce::File::findFiles, "*.wav") == numFiles)
        return folder;

    folder.deleteRecursively();
    folder.createDirectory();
    const auto frames = (int) (fileSeconds * sampleRate);
    juce::AudioBuffer<float> audio (2, frames);
    juce::Random random (64);

    for (int file = 0; file < numFiles; ++file)
    {
        const auto frequency = 110.0 * (1.0 + file % 12 / 12.0);
        for (int channel = 0; channel < 2; ++channel)
        {
            auto* data = audio.getWritePointer (channel);
            for (int i = 0; i < frames; ++i)
            {
                const auto t = i / sampleRate;
                const auto hit = std::fmod (t, 0.5) < 0.02 ? 0.4 * (random.nextFloat() * 2.0f - 1.0f) : 0.0;
                data[i] = (float) (0.3 * std::sin (juce::MathConstants<double>::twoPi * frequency * (1.0 + 0.01 * channel) * t) + hit);
            }
        }

        const auto target = folder.getChildFile ("take" + juce::String (file).paddedLeft ('0', 2) + ".wav");
        auto stream = target.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, 2, 16, {}, 0));
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, frames);
    }
    return folder;
}

void batchRender (benchmark::State& state)
{
    const auto jobs = (int) state.range (0);
    const auto inputs = inputFolder();
    const auto outputs = benchFolder().getChildFile ("batch-outputs");

    for (auto _ : state)
    {
        state.PauseTiming();
        outputs.deleteRecursively();
        state.ResumeTiming();

        juce::ChildProcess render;
        render.start (juce::StringArray{BRINEFLUX_RENDER_EXECUTABLE, "--quiet", "--jobs", juce::String (jobs), inputs.getFullPathName(),
                                        "-o", outputs.getFullPathName() + "/"});
        const auto output = render.readAllProcessOutput();
        render.waitForProcessToFinish (-1);
        if (render.getExitCode() != 0)
        {
            state.SkipWithError (("brineflux-render failed: " + output).toRawUTF8());
            break;
        }
    }
    outputs.deleteRecursively();

    state.counters["audio_seconds"] =
        benchmark::Counter (numFiles * (fileSeconds + tailSeconds), benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

BENCHMARK (batchRender)->ArgName ("jobs")->Arg (1)->Arg (2)->Iterations (1)->UseRealTime()->Unit (benchmark::kSecond);
