// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#include "RenderPlot.h"
#include "RenderEngine.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace brineflux::render
{
namespace
{
// A real signal's spectrum is symmetric, so only the first half of the bins is kept.
constexpr int fftSize = 1 << RenderPlot::fftOrder;
constexpr int numBins = fftSize / 2;
// Levels below this are clamped to it and take the first colour of the map. It also stands in for
// the level of zero magnitude.
constexpr float floorDb = -100.0f;

namespace colours
{
const juce::Colour background (0xff0e1116);
const juce::Colour panel (0xff161b22);
const juce::Colour grid (0xff2d333b);
const juce::Colour text (0xffc9d1d9);
const juce::Colour dimText (0xff8b949e);
const juce::Colour input (0xff4fb3bf);
const juce::Colour output (0xfff0a35e);
const juce::Colour marker (0xffe6edf3);
} // namespace colours

// Layout, in pixels.
constexpr int leftMargin = 70;
constexpr int titleHeight = 44;
constexpr int waveHeight = 130;
constexpr int spectrumHeight = 190;
constexpr int gapInside = 6;
constexpr int gapBetween = 30;
constexpr int axisHeight = 34;
// The height stacks the title, then a waveform and a spectrogram for the input and again for the
// output, then the time axis: 44 + 2 × 356 + 34 = 790 pixels.
constexpr int height = titleHeight + 2 * (waveHeight + gapInside + spectrumHeight + gapBetween) + axisHeight;

// The spectrogram's frequency axis is logarithmic between these.
constexpr double lowestFrequency = 30.0;
constexpr double highestFrequency = 20000.0;

juce::Font fontOfSize (float size) { return juce::Font (juce::FontOptions (size)); }

// Dark blue-black through purple and orange to pale yellow, by level from floorDb to 0 dBFS.
std::array<juce::PixelRGB, 256> makeColourMap()
{
    // The gradient is sampled at i / 255, so entry 0 is the colour for floorDb and entry 255 is
    // the colour for 0 dBFS.
    juce::ColourGradient gradient (juce::Colour (0xff000004), 0.0f, 0.0f, juce::Colour (0xfffcfdbf), 1.0f, 0.0f, false);
    gradient.addColour (0.25, juce::Colour (0xff2c115f));
    gradient.addColour (0.5, juce::Colour (0xff721f81));
    gradient.addColour (0.7, juce::Colour (0xffd3436e));
    gradient.addColour (0.85, juce::Colour (0xfffb8861));

    std::array<juce::PixelRGB, 256> map{};
    for (size_t i = 0; i < map.size(); ++i)
    {
        const auto colour = gradient.getColourAtPosition ((double) i / 255.0);
        map[i].setARGB (255, colour.getRed(), colour.getGreen(), colour.getBlue());
    }
    return map;
}

// A tick spacing that puts roughly eight labels on an axis of the given length.
double niceStep (double span)
{
    // The first step that gives at most ten ticks is taken. For a 4 s span, 0.25 gives 16 ticks
    // and 0.5 gives 8, so the step is 0.5.
    for (const auto step : {0.05, 0.1, 0.2, 0.25, 0.5, 1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0})
        if (span / step <= 10.0)
            return step;

    return 1200.0;
}

juce::String timeLabel (double seconds, double step)
{
    // From a minute on, the label reads minutes:seconds, so 75.3 s reads "1:15".
    if (seconds >= 60.0)
        return juce::String ((int) seconds / 60) + ":" + juce::String ((int) seconds % 60).paddedLeft ('0', 2);

    // Steps below 0.1 s show two decimals, steps below 1 s show one, and larger steps show none.
    // So 1.5 with a step of 0.5 reads "1.5 s".
    return juce::String (seconds, step < 1.0 ? (step < 0.1 ? 2 : 1) : 0) + " s";
}
} // namespace

// A Trace takes one signal block by block and keeps only per-column extremes and spectra, so the
// render never has to be held whole. Frame count divided by framesPerColumn picks each frame's
// column.
class RenderPlot::Trace
{
public:
    Trace (double framesPerColumnToUse, juce::int64 numFrames) :
        frames (numFrames), framesPerColumn (framesPerColumnToUse), fft (fftOrder),
        window ((size_t) fftSize, juce::dsp::WindowingFunction<float>::hann, false)
    {
        // The extremes start at zero. Each column's line therefore always reaches the centre, and
        // columns past the signal's end draw as a flat line.
        minima.assign ((size_t) plotWidth, 0.0f);
        maxima.assign ((size_t) plotWidth, 0.0f);
        spectrum.assign ((size_t) plotWidth * numBins, floorDb);
        ring.assign ((size_t) fftSize, 0.0f);
        work.assign ((size_t) fftSize * 2, 0.0f);

        // The window's coefficient sum scales the FFT magnitudes. A sine of amplitude A yields
        // about A × windowSum / 2 in its bin, so multiplying by 2 / windowSum reads it back as A.
        std::vector<float> ones ((size_t) fftSize, 1.0f);
        window.multiplyWithWindowingTable (ones.data(), ones.size());
        for (const auto w : ones)
            windowSum += w;
    }

    void add (const juce::AudioBuffer<float>& block, int numFrames)
    {
        const auto numChannels = block.getNumChannels();

        for (int i = 0; i < numFrames; ++i)
        {
            // The waveform takes the extremes across all channels, while the spectrogram takes
            // their average as a mono mix.
            auto lowest = block.getSample (0, i), highest = lowest, sum = 0.0f;
            for (int channel = 0; channel < numChannels; ++channel)
            {
                const auto sample = block.getSample (channel, i);
                lowest = juce::jmin (lowest, sample);
                highest = juce::jmax (highest, sample);
                sum += sample;
            }

            // The column is clamped to the last one, in case rounding reaches plotWidth. With 100
            // frames per column, frame 250 falls in column 2.
            const auto column = (size_t) juce::jmin ((double) plotWidth - 1, (double) count / framesPerColumn);
            minima[column] = juce::jmin (minima[column], lowest);
            maxima[column] = juce::jmax (maxima[column], highest);
            push (sum / (float) numChannels);
        }
    }

    // Analyses the columns whose windows reach past the end, with silence after it.
    void finish()
    {
        // This must run before the spectra are read. The last windows reach fftSize / 2 frames
        // past their column's centre, and a trace shorter than the shared span has its remaining
        // columns analysed from silence. Once every column is done, it does nothing.
        while (nextColumn < plotWidth)
            push (0.0f);
    }

    const juce::int64 frames;
    std::vector<float> minima, maxima;

    // Level in dB by column and bin: spectrum[column * numBins + bin].
    std::vector<float> spectrum;

private:
    // The window of a column is centred on the middle of the column.
    juce::int64 windowEnd (int column) const { return (juce::int64) std::llround ((column + 0.5) * framesPerColumn) + fftSize / 2; }

    void push (float sample)
    {
        ring[(size_t) ringPosition] = sample;
        ringPosition = (ringPosition + 1) % fftSize;
        ++count;

        // When there are fewer frames than columns, framesPerColumn is below 1, and one sample can
        // complete several windows at once.
        while (nextColumn < plotWidth && count >= windowEnd (nextColumn))
            analyse (nextColumn++);
    }

    void analyse (int column)
    {
        // The ring holds the last fftSize samples, oldest first from ringPosition on.
        std::fill (work.begin(), work.end(), 0.0f);
        // The ring is unrolled oldest first into work. Because the ring starts zeroed, windows
        // that begin before frame 0 see silence there.
        const auto firstPart = fftSize - ringPosition;
        std::copy (ring.begin() + ringPosition, ring.end(), work.begin());
        std::copy (ring.begin(), ring.begin() + ringPosition, work.begin() + firstPart);

        window.multiplyWithWindowingTable (work.data(), (size_t) fftSize);
        // The transform needs work to be twice fftSize long. With only the first half of the
        // output computed, magnitudes land in work[0] to work[numBins - 1].
        fft.performFrequencyOnlyForwardTransform (work.data(), true);

        auto* levels = spectrum.data() + (size_t) column * numBins;
        for (int bin = 0; bin < numBins; ++bin)
            levels[bin] = juce::Decibels::gainToDecibels (work[(size_t) bin] * 2.0f / windowSum, floorDb);
    }

    const double framesPerColumn;
    juce::int64 count = 0;
    int nextColumn = 0;

    std::vector<float> ring, work;
    int ringPosition = 0;
    juce::dsp::FFT fft;
    juce::dsp::WindowingFunction<float> window;
    float windowSum = 0.0f;
};

RenderPlot::RenderPlot (double sampleRateToUse, juce::int64 inputFramesToUse, juce::int64 outputFrames) :
    sampleRate (sampleRateToUse), inputFrames (inputFramesToUse)
{
    // Both traces share one time axis, as long as the longer of the two.
    const auto span = (double) juce::jmax ((juce::int64) 1, inputFrames, outputFrames);
    // Both traces share the same framesPerColumn, so a given column means the same time in the
    // input and in the output.
    input = std::make_unique<Trace> (span / plotWidth, inputFrames);
    output = std::make_unique<Trace> (span / plotWidth, outputFrames);
}

RenderPlot::~RenderPlot() = default;

void RenderPlot::addInput (const juce::AudioBuffer<float>& block, int numFrames) { input->add (block, numFrames); }
void RenderPlot::addOutput (const juce::AudioBuffer<float>& block, int numFrames) { output->add (block, numFrames); }

juce::Image RenderPlot::draw (const juce::String& title)
{
    // Finishing first makes every column's spectrum complete before anything is drawn.
    input->finish();
    output->finish();

    juce::Image image (juce::Image::RGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (colours::background);

    g.setColour (colours::text);
    g.setFont (fontOfSize (17.0f));
    g.drawText (title, leftMargin, 10, plotWidth, 24, juce::Justification::centredLeft);

    const auto span = juce::jmax (input->frames, output->frames);
    const auto spanSeconds = (double) span / sampleRate;
    // The lower bound on spanSeconds keeps this from dividing by zero.
    const auto xForSeconds = [&] (double seconds) { return leftMargin + (float) (seconds / juce::jmax (spanSeconds, 1.0e-9) * plotWidth); };
    const auto colourMap = makeColourMap();

    // The top of the frequency axis is the lower of 20 kHz and Nyquist; at a 32 kHz sample rate it
    // is 16 kHz.
    const auto maxFrequency = juce::jmin (highestFrequency, sampleRate / 2.0);
    const auto rowToBin = [&] (int row, int rows)
    {
        // Row 0 is the top row and gets the highest frequency. Frequencies are spaced evenly in
        // log between 30 Hz and maxFrequency, then turned into a fractional bin by f × fftSize /
        // sampleRate.
        const auto proportion = 1.0 - (row + 0.5) / rows;
        const auto frequency = lowestFrequency * std::pow (maxFrequency / lowestFrequency, proportion);
        return frequency * fftSize / sampleRate;
    };

    auto top = titleHeight;

    for (const auto isInput : {true, false})
    {
        const auto& trace = isInput ? *input : *output;
        const auto colour = isInput ? colours::input : colours::output;

        // Waveform: a vertical line per column from its lowest to its highest sample.
        const juce::Rectangle<int> waveArea (leftMargin, top, plotWidth, waveHeight);
        g.setColour (colours::panel);
        g.fillRect (waveArea);
        g.setColour (colours::grid);
        for (const auto level : {-0.5f, 0.0f, 0.5f})
            g.drawHorizontalLine (waveArea.getCentreY() - (int) std::lround (level * waveHeight / 2), (float) waveArea.getX(),
                                  (float) waveArea.getRight());

        g.setColour (colour);
        const auto yFor = [&] (float sample)
        { return (float) waveArea.getCentreY() - juce::jlimit (-1.0f, 1.0f, sample) * (float) (waveHeight / 2 - 1); };

        for (int column = 0; column < plotWidth; ++column)
        {
            const auto x = leftMargin + column;
            const auto y1 = yFor (trace.maxima[(size_t) column]), y2 = yFor (trace.minima[(size_t) column]);
            // Every column draws at least one pixel, even when it is silent.
            g.drawVerticalLine (x, y1, juce::jmax (y2, y1 + 1.0f));
        }

        g.setColour (colours::text);
        g.setFont (fontOfSize (14.0f));
        g.drawText (isInput ? "Input" : "Output", 6, top, leftMargin - 10, 20, juce::Justification::centredLeft);
        g.setColour (colours::dimText);
        g.setFont (fontOfSize (11.0f));
        g.drawText ("+1", 6, top + 2, leftMargin - 12, 14, juce::Justification::centredRight);
        g.drawText ("-1", 6, top + waveHeight - 16, leftMargin - 12, 14, juce::Justification::centredRight);

        // Spectrogram: each column's FFT, on a logarithmic frequency axis.
        const auto spectrumTop = top + waveHeight + gapInside;
        {
            // The scope ends this direct pixel access before the Graphics draws labels over the
            // image again.
            juce::Image::BitmapData pixels (image, leftMargin, spectrumTop, plotWidth, spectrumHeight, juce::Image::BitmapData::writeOnly);

            for (int row = 0; row < spectrumHeight; ++row)
            {
                // The bins a row covers, from its lower edge to its upper edge.
                const auto binLow = (int) std::floor (rowToBin (row + 1, spectrumHeight + 1));
                const auto binHigh = juce::jmax (binLow, (int) std::floor (rowToBin (row, spectrumHeight + 1)));

                for (int column = 0; column < plotWidth; ++column)
                {
                    const auto* levels = trace.spectrum.data() + (size_t) column * numBins;
                    auto level = floorDb;
                    // The loudest bin in a row's range is taken, so narrow peaks survive where a
                    // row spans many high-frequency bins.
                    for (int bin = juce::jlimit (0, numBins - 1, binLow); bin <= juce::jlimit (0, numBins - 1, binHigh); ++bin)
                        level = juce::jmax (level, levels[bin]);

                    // Level maps linearly to colour: floorDb gives 0, 0 dB gives 255, and -50 dB
                    // gives 128.
                    const auto index = (size_t) juce::jlimit (0, 255, (int) std::lround ((level - floorDb) / -floorDb * 255.0f));
                    *reinterpret_cast<juce::PixelRGB*> (pixels.getPixelPointer (column, row)) = colourMap[index];
                }
            }
        }

        g.setColour (colours::dimText);
        g.setFont (fontOfSize (11.0f));
        for (const auto frequency : {100.0, 1000.0, 10000.0})
        {
            if (frequency > maxFrequency)
                continue;

            // This uses the same log mapping as rowToBin. With a 20 kHz top, 1 kHz gives a
            // proportion of about 0.539, so its label sits about 88 pixels below spectrumTop.
            const auto proportion = std::log (frequency / lowestFrequency) / std::log (maxFrequency / lowestFrequency);
            const auto y = spectrumTop + (int) std::lround ((1.0 - proportion) * spectrumHeight);
            g.drawText (frequency >= 1000.0 ? juce::String ((int) (frequency / 1000.0)) + " kHz" : juce::String ((int) frequency) + " Hz",
                        0, y - 7, leftMargin - 8, 14, juce::Justification::centredRight);
            g.drawHorizontalLine (y, (float) leftMargin - 5.0f, (float) leftMargin);
        }

        top = spectrumTop + spectrumHeight + gapBetween;
    }

    // Where the input ends, across the output's panels: what follows is the tail.
    if (inputFrames < output->frames)
    {
        const auto x = xForSeconds ((double) inputFrames / sampleRate);
        // The marker runs from the top of the output's waveform to the bottom of its spectrogram.
        const auto outputTop = (float) (titleHeight + waveHeight + gapInside + spectrumHeight + gapBetween);
        g.setColour (colours::marker.withAlpha (0.7f));
        const float dashes[] = {4.0f, 4.0f};
        g.drawDashedLine (juce::Line<float> (x, outputTop, x, (float) (top - gapBetween)), dashes, 2, 1.0f);
        g.setFont (fontOfSize (11.0f));
        g.drawText ("tail", (int) x + 4, (int) outputTop + 2, 60, 14, juce::Justification::centredLeft);
    }

    // The time axis.
    const auto axisTop = top - gapBetween + 4;
    const auto step = niceStep (spanSeconds);
    g.setFont (fontOfSize (11.0f));
    // The small margin keeps the final tick at exactly spanSeconds despite rounding in the
    // repeated sum.
    for (double seconds = 0.0; seconds <= spanSeconds + 1.0e-9; seconds += step)
    {
        const auto x = xForSeconds (seconds);
        g.setColour (colours::grid);
        g.drawVerticalLine ((int) x, (float) axisTop, (float) axisTop + 5.0f);
        g.setColour (colours::dimText);
        g.drawText (timeLabel (seconds, step), (int) x - 40, axisTop + 6, 80, 14, juce::Justification::centred);
    }

    return image;
}

void RenderPlot::writePng (const juce::String& title, const juce::File& file)
{
    const auto image = draw (title);

    // The PNG goes to a temporary file first, and the target is replaced only after a complete,
    // flushed write. On failure, an existing file at the target is left as it was.
    juce::TemporaryFile temporary (file);
    bool written = false;
    {
        // The stream is scoped so that it is closed before the temporary file replaces the target.
        juce::FileOutputStream stream (temporary.getFile());
        juce::PNGImageFormat png;
        written = stream.openedOk() && png.writeImageToStream (image, stream);
        stream.flush();
        written = written && stream.getStatus().wasOk();
    }

    if (!written || !temporary.overwriteTargetFileWithTemporary())
        throw RenderError ("cannot write " + file.getFullPathName());
}
} // namespace brineflux::render
