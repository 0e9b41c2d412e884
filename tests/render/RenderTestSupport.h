// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

// Helpers shared by the render tests: a scratch folder, test signals, WAV files, running
// brineflux-render as a process, and the processor run directly the way a host would.
namespace brineflux::render::test
{
// A fresh folder under the system's temporary folder, removed with everything in it.
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    juce::Array<juce::File> contents() const { return folder.findChildFiles (juce::File::findFilesAndDirectories, false); }

private:
    juce::File folder;
};

// A deterministic signal with tones, noise bursts and a stretch of silence.
juce::AudioBuffer<float> makeTestSignal (int numChannels, int numFrames, double sampleRate);

// Writes a WAV (or, for an .aif/.aiff name, AIFF) file; 32 bits means floating point for WAV.
void writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bitsPerSample = 32);

struct AudioFile
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    bool floatingPoint = false;
};

// Reads a WAV or AIFF file whole; fails the test (and returns nothing) when it cannot.
std::optional<AudioFile> readAudioFile (const juce::File& file);

struct ProcessResult
{
    int exitCode = -1;
    juce::String output; // standard output and standard error together
};

ProcessResult runProcess (const juce::StringArray& command);

// Runs the built brineflux-render with these arguments.
ProcessResult runRenderTool (const juce::StringArray& arguments);

// The non-empty lines of a process's output.
juce::StringArray linesOf (const juce::String& output);

// How to run the processor: the four knobs in percent (by parameter ID), the block size, and the
// tempo (none: no play head).
struct DirectSettings
{
    std::map<juce::String, float> percent;
    int blockSize = 512;
    std::optional<double> bpm = 120.0;
    bool compensateLatency = false;

    // Sets the knobs after prepareToPlay rather than before, as JUCE's LV2 client gets them: it
    // prepares the processor when the plug-in is instantiated, and state and parameters follow.
    bool knobsAfterPrepare = false;
};

// Runs the input and then the tail through a BrinefluxAudioProcessor created here, block by block
// in place, as a host does, and drops the latency from the front when asked. Written without the
// render tool's loop (it shares only the play head and block helper of tools/common/OfflineHost.h),
// as the reference that the render tool's output is held against.
juce::AudioBuffer<float> processDirectly (const juce::AudioBuffer<float>& input, double sampleRate, const DirectSettings& settings);

// Names parameterised cases after their `name` member.
template <typename Case> std::string caseName (const testing::TestParamInfo<Case>& testCase) { return testCase.param.name; }

// Index of the first sample where two buffers differ (over the shorter length, all channels),
// or -1. `tolerance` is the largest difference still counted as equal.
int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, float tolerance = 0.0f);

// The largest difference between two buffers over the first numFrames frames.
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int numFrames);
} // namespace brineflux::render::test
