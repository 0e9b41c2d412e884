// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <vector>

namespace brineflux::render
{
// A picture of a render: the input's and the output's waveforms, each above its spectrogram, on one
// time axis. It is fed block by block while the render runs, so that long files never have to be
// held in memory: each pixel column keeps the smallest and largest sample it covers, and one FFT of
// the samples around its centre.
class RenderPlot
{
public:
    RenderPlot (double sampleRate, juce::int64 inputFrames, juce::int64 outputFrames);
    ~RenderPlot();

    void addInput (const juce::AudioBuffer<float>& block, int numFrames);
    void addOutput (const juce::AudioBuffer<float>& block, int numFrames);

    // Draws the picture; `title` goes above it. Call once everything has been added.
    juce::Image draw (const juce::String& title);

    // Draws the picture into a PNG file, replacing an existing one only once the new one is
    // complete. Throws RenderError when the file cannot be written.
    void writePng (const juce::String& title, const juce::File& file);

    static constexpr int width = 1200;
    static constexpr int plotWidth = 1110;
    static constexpr int fftOrder = 11;

private:
    class Trace;

    double sampleRate;
    juce::int64 inputFrames;
    std::unique_ptr<Trace> input, output;
};
} // namespace brineflux::render
