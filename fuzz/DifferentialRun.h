// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

#include "PlainReverb.h"
#include "ProcessorHarness.h"
#include "ReferenceEngine.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

// The processor against the plain re-derivation of the engine (tests/processor/ReferenceEngine.h),
// driven by arbitrary bytes: a sample rate from 8 kHz to 384 kHz, mono or stereo, a prepared block
// size, then a stream of events (blocks of 1 to 8192 samples, some longer than prepared for; knob
// moves; tempo changes, a play head without a tempo and none at all; bypass switched on and off;
// saved states restored mid-stream). Every output sample must be the same, bit for bit.
//
// checkReverbAgainstPlain reads the same bytes as a session of JUCE's reverb alone, which our
// JUCE runs vectorised (scripts/juce-patches/vectorised-reverb.patch), against the plain
// re-derivation of the unpatched class (tests/support/PlainReverb.h).
//
// The differential fuzz target runs both on every input it tries, and the test suite on the
// inputs in fuzz/corpus/differential.
namespace brineflux::fuzz
{
// Reads the fuzzer's bytes as numbers; past the end, every read is zero.
class ByteReader
{
public:
    ByteReader (const std::uint8_t* d, std::size_t n) : data (d), size (n) {}

    bool empty() const noexcept { return position >= size; }

    std::uint32_t next (int bytes) noexcept
    {
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | (position < size ? data[position++] : 0u);
        return value;
    }

    // A whole number in [lo, hi].
    std::uint32_t inRange (std::uint32_t lo, std::uint32_t hi) noexcept
    {
        const auto span = hi - lo + 1;
        return lo + next (span > 0xffffu ? 4 : (span > 0xffu ? 2 : 1)) % span;
    }

private:
    const std::uint8_t* data;
    std::size_t size, position = 0;
};

// A block of test signal, from a small deterministic generator that the bytes steer: noise at a
// level, a triangle wave, clicks, silence or a constant (the level on the first channel, minus it on
// the second).
class SignalSource
{
public:
    explicit SignalSource (std::uint32_t seed) : state (seed | 1u) {}

    void fill (float* const* audio, int channels, int n, int kind, float level) noexcept
    {
        for (int i = 0; i < n; ++i, ++clock)
        {
            for (int ch = 0; ch < channels; ++ch)
            {
                float x = 0.0f;
                switch (kind)
                {
                    case 0:
                        x = level * (uniform() * 2.0f - 1.0f);
                        break;
                    case 1:
                        x = level * triangleOf (clock, ch);
                        break;
                    case 2:
                        x = (clock % 331 == 0) ? level : 0.0f;
                        break;
                    case 3:
                        x = 0.0f;
                        break;
                    default:
                        x = ch == 0 ? level : -level;
                        break;
                }
                audio[ch][i] = x;
            }
        }
    }

private:
    float uniform() noexcept
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (float) (state >> 8) * (1.0f / 16777216.0f);
    }

    // A triangle-shaped wave, exact in float: the signal must not depend on a maths library.
    static float triangleOf (std::int64_t t, int ch) noexcept
    {
        const auto period = ch == 0 ? 200 : 173;
        const auto phase = (float) (t % period) / (float) period;
        return phase < 0.5f ? phase * 4.0f - 1.0f : 3.0f - phase * 4.0f;
    }

    std::uint32_t state;
    std::int64_t clock = 0;
};

inline std::string checkAgainstReference (const std::uint8_t* data, std::size_t size)
{
    using namespace brineflux::test;
    ByteReader in (data, size);

    constexpr double commonRates[]{8000.0,  11025.0, 16000.0,  22050.0,  32000.0,  44100.0, 48000.0,
                                   88200.0, 96000.0, 176400.0, 192000.0, 352800.0, 384000.0};
    const auto rate = in.next (1) % 2 == 0 ? commonRates[in.next (1) % std::size (commonRates)] : (double) in.inRange (8000, 384000);
    const auto channels = (int) in.inRange (1, 2);
    const auto prepared = (int) in.inRange (1, 8192);

    auto processor = makePrepared (channels, rate, prepared);
    ReferenceEngine reference;
    const auto raw = knobsOf (*processor);
    const float startKnobs[4]{raw.space, raw.grit, raw.drift, raw.melt};
    reference.prepare (rate, prepared, channels, startKnobs);

    std::optional<offline::FixedTempoPlayHead> playHead;
    std::optional<double> bpm;
    bool bypassed = false;
    SignalSource source (in.next (4));

    // At most one longest block's worth of samples per input keeps each run short (a few hundred
    // a minute under ASan); the fuzzer tries many.
    constexpr int sampleBudget = 8192;
    int samples = 0;
    std::vector<float> actual[2], expected[2];
    juce::MidiBuffer midi;

    const auto knobsFromBytes = [&in]
    {
        return Knobs{(float) in.inRange (0, 1000) * 0.1f, (float) in.inRange (0, 1000) * 0.1f, (float) in.inRange (0, 1000) * 0.1f,
                     (float) in.inRange (0, 1000) * 0.1f};
    };
    const auto referenceReadsTheKnobs = [&]
    {
        const auto k = knobsOf (*processor);
        reference.pendingRaw[0] = k.space;
        reference.pendingRaw[1] = k.grit;
        reference.pendingRaw[2] = k.drift;
        reference.pendingRaw[3] = k.melt;
    };

    for (int event = 0; event < 64 && !in.empty() && samples < sampleBudget; ++event)
    {
        switch (in.next (1) % 8)
        {
            case 4: // knob moves, as a host automates them
                setKnobs (*processor, knobsFromBytes());
                referenceReadsTheKnobs();
                break;

            case 5: // the tempo changes, or the play head reports none, or there is no play head
            {
                const auto choice = in.next (1) % 4;
                if (choice == 0)
                {
                    processor->setPlayHead (nullptr);
                    bpm.reset();
                }
                else
                {
                    bpm = choice == 1 ? std::nullopt : std::optional<double> ((double) in.inRange (50, 4000) * 0.1);
                    playHead.emplace (bpm);
                    processor->setPlayHead (&*playHead);
                }
                break;
            }

            case 6: // the host switches bypass
                bypassed = !bypassed;
                break;

            case 7: // a saved state restored into the running instance
            {
                BrinefluxAudioProcessor donor;
                setKnobs (donor, knobsFromBytes());
                juce::MemoryBlock state;
                donor.getStateInformation (state);
                processor->setStateInformation (state.getData(), (int) state.getSize());
                referenceReadsTheKnobs();
                break;
            }

            default: // a block of audio
            {
                const auto n = (int) std::min<std::uint32_t> (in.inRange (1, 8192), (std::uint32_t) (sampleBudget - samples));
                const auto kind = (int) (in.next (1) % 5);
                const auto level = (float) in.inRange (0, 1000) * 0.001f;
                for (int ch = 0; ch < channels; ++ch)
                {
                    actual[ch].resize ((size_t) n);
                    expected[ch].resize ((size_t) n);
                }
                float* actualChannels[2]{actual[0].data(), channels == 2 ? actual[1].data() : nullptr};
                float* expectedChannels[2]{expected[0].data(), channels == 2 ? expected[1].data() : nullptr};
                source.fill (actualChannels, channels, n, kind, level);
                for (int ch = 0; ch < channels; ++ch)
                    expected[ch] = actual[ch];

                juce::AudioBuffer<float> block (actualChannels, channels, n);
                {
                    // The reference runs with denormals flushed, as the processor's audio thread does.
                    juce::ScopedNoDenormals noDenormals;
                    if (bypassed)
                    {
                        processor->processBlockBypassed (block, midi);
                        reference.processBypassed (expectedChannels, channels, n);
                    }
                    else
                    {
                        processor->processBlock (block, midi);
                        reference.process (expectedChannels, channels, n, bpm);
                    }
                }

                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < n; ++i)
                        if (std::memcmp (&actual[ch][(size_t) i], &expected[ch][(size_t) i], sizeof (float)) != 0)
                            return "at " + std::to_string (rate) + " Hz, " + std::to_string (channels) + " channel(s), prepared for " +
                                   std::to_string (prepared) + ": block of " + std::to_string (n) + (bypassed ? " (bypassed)" : "") +
                                   " starting at sample " + std::to_string (samples) + ", channel " + std::to_string (ch) + " sample " +
                                   std::to_string (i) + ": processor " + std::to_string (actual[ch][(size_t) i]) + ", reference " +
                                   std::to_string (expected[ch][(size_t) i]);
                samples += n;
                break;
            }
        }
    }
    return {};
}
// JUCE's reverb against its plain re-derivation, driven by arbitrary bytes: a sample rate from
// 8 kHz to 384 kHz, then a stream of events (blocks of 1 to 8192 samples, mono or stereo, of the
// signals above at any level, down to the denormal range; parameter changes, freeze included;
// resets; preparations at another rate). Every output sample must be the same, bit for bit.
inline std::string checkReverbAgainstPlain (const std::uint8_t* data, std::size_t size)
{
    ByteReader in (data, size);
    const auto rateFromBytes = [&in] { return (double) in.inRange (8000, 384000); };
    const auto unitFromBytes = [&in] { return (float) in.inRange (0, 1000) * 0.001f; };

    juce::Reverb patched;
    brineflux::test::PlainReverb plain;
    double rate = rateFromBytes();
    patched.setSampleRate (rate);
    plain.setSampleRate (rate);
    SignalSource source (in.next (4));

    constexpr int sampleBudget = 16384;
    int samples = 0;
    std::vector<float> actual[2], expected[2];

    for (int event = 0; event < 64 && !in.empty() && samples < sampleBudget; ++event)
    {
        switch (in.next (1) % 8)
        {
            case 5:
            {
                juce::Reverb::Parameters p;
                p.roomSize = unitFromBytes();
                p.damping = unitFromBytes();
                p.wetLevel = unitFromBytes();
                p.dryLevel = unitFromBytes();
                p.width = unitFromBytes();
                p.freezeMode = unitFromBytes();
                patched.setParameters (p);
                plain.setParameters (p);
                break;
            }

            case 6:
                patched.reset();
                plain.reset();
                break;

            case 7:
                rate = rateFromBytes();
                patched.setSampleRate (rate);
                plain.setSampleRate (rate);
                break;

            default: // a block of audio, mono or stereo
            {
                const auto channels = (int) in.inRange (1, 2);
                const auto n = (int) std::min<std::uint32_t> (in.inRange (1, 8192), (std::uint32_t) (sampleBudget - samples));
                const auto kind = (int) (in.next (1) % 5);
                // Up to 1000, or down among the denormals (1e-38 is just above the smallest normal).
                const auto level = in.next (1) % 4 == 0 ? 1.0e-38f * unitFromBytes() : 1000.0f * unitFromBytes();
                for (int ch = 0; ch < 2; ++ch)
                {
                    actual[ch].resize ((size_t) n);
                    expected[ch].resize ((size_t) n);
                }
                float* channelsOf[2]{actual[0].data(), actual[1].data()};
                source.fill (channelsOf, channels, n, kind, level);
                for (int ch = 0; ch < channels; ++ch)
                    expected[ch] = actual[ch];

                if (channels == 2)
                {
                    patched.processStereo (actual[0].data(), actual[1].data(), n);
                    plain.processStereo (expected[0].data(), expected[1].data(), n);
                }
                else
                {
                    patched.processMono (actual[0].data(), n);
                    plain.processMono (expected[0].data(), n);
                }

                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < n; ++i)
                        if (std::memcmp (&actual[ch][(size_t) i], &expected[ch][(size_t) i], sizeof (float)) != 0)
                            return "reverb at " + std::to_string (rate) + " Hz, " + std::to_string (channels) + " channel(s): block of " +
                                   std::to_string (n) + " starting at sample " + std::to_string (samples) + ", channel " +
                                   std::to_string (ch) + " sample " + std::to_string (i) + ": patched " +
                                   std::to_string (actual[ch][(size_t) i]) + ", plain " + std::to_string (expected[ch][(size_t) i]);
                samples += n;
                break;
            }
        }
    }
    return {};
}
} // namespace brineflux::fuzz
