// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

#include "OfflineHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>
#include <stdexcept>

// The offline render loop shared by brineflux-render and its tests. It drives any
// juce::AudioProcessor: a plug-in instance loaded through JUCE's hosting, or a processor object
// created directly in the same process.
namespace brineflux::render
{
// A failure the user can act on. The message is one line, without a trailing full stop.
class RenderError : public std::runtime_error
{
public:
    explicit RenderError (const juce::String& message, int exitCodeToUse = 1) :
        std::runtime_error (message.toStdString()), exitCode (exitCodeToUse)
    {
    }

    const int exitCode;
};

struct RenderSettings
{
    int blockSize = 512;

    // The tempo that the play head reports; without a tempo the processor gets no play head.
    std::optional<double> bpm = 120.0;

    // Drops the first latency samples, so that the output lines up with the input.
    bool compensateLatency = false;

    // A processor reporting a longer (or infinite) tail gets this much.
    double maxTailSeconds = 60.0;
};

// What a render was, in frames at the input's sample rate.
struct RenderInfo
{
    int numChannels = 0;
    double sampleRate = 0.0;
    juce::int64 inputFrames = 0;
    int latencySamples = 0;
    juce::int64 tailFrames = 0;

    // The input plus the tail, with or without latency compensation.
    juce::int64 outputFrames = 0;
};

// What the render loop asks for and hands over while it runs.
struct RenderCallbacks
{
    // Fills the first numFrames frames of every channel of `block` with input frames from
    // `startFrame` on. It is only asked for frames that exist, in order.
    std::function<void (juce::AudioBuffer<float>& block, juce::int64 startFrame, int numFrames)> readInput;

    // Receives the next numFrames output frames, from the start of `block`.
    std::function<void (const juce::AudioBuffer<float>& block, int numFrames)> writeOutput;

    // Optional: called once the processor is prepared, when the output's length is known.
    std::function<void (const RenderInfo&)> prepared;

    // Optional: called after every block with the share of the work done, from 0 to 1.
    std::function<void (double)> progress;
};

// Runs the function on JUCE's message thread and waits for it, passing on what it throws; called
// there, it just runs it. From another thread, the message thread must be dispatching messages.
void callOnMessageThread (const std::function<void()>& function);

// Sets a parameter, found by its name (for example "Space"), as a host would from the text a user
// types. Throws RenderError when the processor has no such parameter.
void setParameterFromText (juce::AudioProcessor& processor, const juce::String& name, const juce::String& text);

// The parameter's current value as the processor shows it, for example "40.0".
juce::String getParameterText (juce::AudioProcessor& processor, const juce::String& name);

// Restores a state saved by saveState. Throws RenderError for a missing, unreadable or foreign file.
void loadState (juce::AudioProcessor& processor, const juce::File& file);

// Saves the processor's state. An existing file is replaced only once the new one is complete.
void saveState (juce::AudioProcessor& processor, const juce::File& file);

// A processor set up for one render: its buses set for the input's channel count, its play head
// attached, prepared for the input's sample rate (on the message thread, as VST3 asks), and
// released again (on the message thread too) when this is destroyed. A batch makes a file's
// render ready on the message thread while a worker renders the file before it, and runs it on
// the worker; the processor must outlive this.
class PreparedRender
{
public:
    // Throws RenderError when the processor refuses the channel layout. For a processor that
    // learns its latency only from processing (JUCE's LV2 hosting), one block of silence is run
    // and the processor prepared again, so that the latency is known.
    PreparedRender (juce::AudioProcessor& processor, int numChannels, double sampleRate, juce::int64 inputFrames,
                    const RenderSettings& settings);
    ~PreparedRender();

    PreparedRender (const PreparedRender&) = delete;
    PreparedRender& operator= (const PreparedRender&) = delete;

    // What the render will be, known once prepared.
    const RenderInfo& getInfo() const { return info; }

    // Runs the input and then silence through the processor block by block until the tail is
    // done. Every block but the last has settings.blockSize frames. Runs once.
    void run (const RenderCallbacks& callbacks);

private:
    juce::AudioProcessor& processor;
    const RenderSettings settings;
    offline::FixedTempoPlayHead playHead;
    juce::AudioBuffer<float> storage;
    juce::MidiBuffer midi;
    RenderInfo info;
};

// Prepares the processor for the input's channel count and sample rate, runs the input and the
// tail through it and releases it again (PreparedRender, then its run). Throws RenderError when
// the processor refuses the channel layout.
RenderInfo render (juce::AudioProcessor& processor, int numChannels, double sampleRate, juce::int64 inputFrames,
                   const RenderSettings& settings, const RenderCallbacks& callbacks);

// The same for audio held in memory.
juce::AudioBuffer<float> renderBuffer (juce::AudioProcessor& processor, const juce::AudioBuffer<float>& input, double sampleRate,
                                       const RenderSettings& settings, RenderInfo* info = nullptr);
} // namespace brineflux::render
