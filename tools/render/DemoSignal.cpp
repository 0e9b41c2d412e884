// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#include "DemoSignal.h"

#include <cmath>

namespace brineflux::render
{
namespace
{
// Every oscillator below builds its phase with this constant, so an argument of twoPi times a
// frequency in Hz times a time in seconds completes one cycle per period.
constexpr double twoPi = juce::MathConstants<double>::twoPi;

void addKick (juce::AudioBuffer<float>& out, int start, double sampleRate)
{
    // The length is cut to the room left in the buffer, so a kick near the end stops at the last
    // sample. A start past the end gives a negative length, and the loop does not run.
    const auto length = juce::jmin ((int) (0.35 * sampleRate), out.getNumSamples() - start);
    double phase = 0.0;

    for (int i = 0; i < length; ++i)
    {
        const auto t = i / sampleRate;
        // The pitch falls from 158 Hz at the onset towards 48 Hz. At 0.1 s, exp(-2.8) is about
        // 0.061, giving about 54.7 Hz.
        const auto frequency = 48.0 + 110.0 * std::exp (-t * 28.0);
        // The phase is accumulated sample by sample rather than computed from t. That keeps the
        // waveform continuous while the frequency changes.
        phase += twoPi * frequency / sampleRate;
        // The level decays by exp(-9t), so at the 0.35 s cut-off it is down to about 4% of its
        // start.
        const auto sample = (float) (0.9 * std::sin (phase) * std::exp (-t * 9.0));

        for (int channel = 0; channel < out.getNumChannels(); ++channel)
            out.addSample (channel, start + i, sample);
    }
}

void addTick (juce::AudioBuffer<float>& out, int start, double sampleRate, juce::Random& random)
{
    const auto length = juce::jmin ((int) (0.06 * sampleRate), out.getNumSamples() - start);
    float previous = 0.0f;

    for (int i = 0; i < length; ++i)
    {
        // Differenced noise leans towards the top of the spectrum, like a closed hat.
        const auto noise = random.nextFloat() * 2.0f - 1.0f;
        const auto bright = noise - previous;
        previous = noise;
        const auto sample = (float) (0.12 * bright * std::exp (-(i / sampleRate) * 70.0));

        // The tick writes to channels 0 and 1 only, with the left channel at 0.8 of the right, so
        // it sits a little to the right.
        out.addSample (0, start + i, sample * 0.8f);
        out.addSample (1, start + i, sample);
    }
}

void addChord (juce::AudioBuffer<float>& out, int start, int length, std::initializer_list<double> frequencies, double sampleRate)
{
    length = juce::jmin (length, out.getNumSamples() - start);
    const auto attack = 0.02 * sampleRate;
    const auto release = 0.3 * sampleRate;
    int voice = 0;

    for (const auto frequency : frequencies)
    {
        // Voices spread from left to right.
        const auto pan = (voice++ / (double) (frequencies.size() - 1)) * 0.6 + 0.2;
        // This is constant-power panning. A pan of 0.2 gives about 0.95 left and 0.31 right, and a
        // pan of 0.5 gives about 0.71 on each side.
        const auto gains = std::array<double, 2>{std::cos (pan * juce::MathConstants<double>::halfPi),
                                                 std::sin (pan * juce::MathConstants<double>::halfPi)};

        for (int i = 0; i < length; ++i)
        {
            // The envelope rises linearly over 20 ms and falls linearly over the last 300 ms, and
            // it is flat at 1 in between. At 48 kHz that is 960 samples of attack.
            const auto envelope = juce::jmin (1.0, i / attack, (length - i) / release);
            const auto t = i / sampleRate;
            // A fundamental with two soft overtones.
            const auto tone = std::sin (twoPi * frequency * t) + 0.3 * std::sin (twoPi * 2.0 * frequency * t) +
                              0.1 * std::sin (twoPi * 3.0 * frequency * t);
            const auto sample = 0.09 * envelope * tone;

            for (int channel = 0; channel < 2; ++channel)
                out.addSample (channel, start + i, (float) (sample * gains[(size_t) channel]));
        }
    }
}
} // namespace

juce::AudioBuffer<float> makeDemoSignal (double sampleRate, double bpm)
{
    // The beat length is in samples: 120 bpm at 48 kHz gives 24000, and so 192000 samples for the
    // two bars.
    const auto beat = 60.0 / bpm * sampleRate;
    const auto bars = 2;
    const auto length = (int) std::lround (bars * 4 * beat);

    juce::AudioBuffer<float> out (2, length);
    out.clear();
    // A fixed seed makes the ticks' noise, and so the whole signal, the same on every call.
    juce::Random random (0x6272666c);

    for (int step = 0; step < bars * 4; ++step)
    {
        const auto onBeat = (int) std::lround (step * beat);
        addKick (out, onBeat, sampleRate);
        // Each tick falls halfway between two kicks.
        addTick (out, (int) std::lround ((step + 0.5) * beat), sampleRate, random);
    }

    const auto bar = (int) std::lround (4 * beat);
    addChord (out, 0, bar, {220.0, 261.63, 329.63}, sampleRate);
    // The second chord covers everything after the first bar. With rounding, that can differ from
    // bar by a sample.
    addChord (out, bar, length - bar, {174.61, 220.0, 261.63}, sampleRate);

    const auto peak = out.getMagnitude (0, length);
    // The gain is 10^(-6/20), about 0.501, divided by the peak across both channels, so the
    // loudest sample lands at -6 dBFS. A silent buffer is left alone rather than divided by zero.
    if (peak > 0.0f)
        out.applyGain (juce::Decibels::decibelsToGain (-6.0f) / peak);

    return out;
}
} // namespace brineflux::render
