// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#include "PlainReverb.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

// JUCE's reverb as our JUCE builds it (scripts/juce-patches/vectorised-reverb.patch: its filters
// side by side over chunks no longer than the shortest delay) against the plain re-derivation of
// the unpatched class, one sample and one filter at a time (tests/support/PlainReverb.h). Every
// output sample must be the same, bit for bit, whatever the sample rate, the block sizes, the
// parameters and their smoothing, resets, re-preparations, mono and stereo, and the input's level.
//
// This file is compiled at -O3, as the plug-in's own code is, so that the vectorised loops are the
// ones that ship.
namespace
{
using brineflux::test::PlainReverb;

enum class Signal
{
    loud,     // noise up to ±1000
    music,    // noise at ±1
    silent,   // zeros, which let the tails decay towards the denormal range
    denormal, // subnormal and tiny normal numbers, both signs
    impulse,  // a single sample of 1 at the block's start
};

void fill (std::vector<float>& samples, int n, Signal signal, std::mt19937& rng)
{
    std::uniform_real_distribution<float> unit (-1.0f, 1.0f);
    for (int i = 0; i < n; ++i)
    {
        float x = 0.0f;
        switch (signal)
        {
            case Signal::loud:
                x = 1000.0f * unit (rng);
                break;
            case Signal::music:
                x = unit (rng);
                break;
            case Signal::silent:
                x = 0.0f;
                break;
            case Signal::denormal:
            {
                // An exponent field of 0 or 1: subnormals and the smallest normals.
                const auto bits = (std::uint32_t) (rng() & 0x80ffffffu);
                std::memcpy (&x, &bits, sizeof x);
                break;
            }
            case Signal::impulse:
                x = i == 0 ? 1.0f : 0.0f;
                break;
        }
        samples[(size_t) i] = x;
    }
}

juce::Reverb::Parameters randomParameters (std::mt19937& rng)
{
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    juce::Reverb::Parameters p;
    p.roomSize = unit (rng);
    p.damping = unit (rng);
    p.wetLevel = unit (rng);
    p.dryLevel = unit (rng);
    p.width = unit (rng);
    p.freezeMode = rng() % 6 == 0 ? 1.0f : 0.0f;
    return p;
}

// Block sizes around the shortest delay at a rate: the shortest all-pass (225 samples at
// 44.1 kHz, in the left channel) and the shortest comb (1116 samples).
int sizeNear (double rate, std::mt19937& rng)
{
    const int shortest = (int) rate * 225 / 44100, shortestComb = (int) rate * 1116 / 44100;
    const int choices[] = {1,   2, 3, 31, 32, 512, shortest - 1, shortest, shortest + 1, 2 * shortest + 1, shortestComb, shortestComb + 1,
                           8192};
    return std::clamp (choices[rng() % std::size (choices)], 1, 8192);
}

// One session: the patched reverb and the plain one driven alike for a number of blocks; returns
// where they first differ, or nothing.
std::string runSession (std::uint32_t seed, int blocks)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> rates (8000.0, 384000.0);
    const double commonRates[] = {8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0};

    const auto pickRate = [&] { return rng() % 2 == 0 ? commonRates[rng() % std::size (commonRates)] : rates (rng); };

    juce::Reverb patched;
    PlainReverb plain;
    double rate = pickRate();
    if (rng() % 4 != 0) // otherwise both keep the 44.1 kHz their constructors prepare
    {
        patched.setSampleRate (rate);
        plain.setSampleRate (rate);
    }
    else
    {
        rate = 44100.0;
    }

    bool stereo = rng() % 2 == 0;
    std::vector<float> actual[2], expected[2];
    for (auto* v : {&actual[0], &actual[1], &expected[0], &expected[1]})
        v->resize (8192);

    for (int block = 0; block < blocks; ++block)
    {
        const auto event = rng() % 16;
        if (event < 4) // the room and the levels move, to be smoothed from here
        {
            const auto p = randomParameters (rng);
            patched.setParameters (p);
            plain.setParameters (p);
        }
        else if (event == 4)
        {
            patched.reset();
            plain.reset();
        }
        else if (event == 5) // prepared again, at another rate or the same one
        {
            if (rng() % 2 == 0)
                rate = pickRate();
            patched.setSampleRate (rate);
            plain.setSampleRate (rate);
        }
        else if (event == 6) // mono and stereo calls alternate, as a host may change the layout
        {
            stereo = !stereo;
        }

        const int n = rng() % 3 == 0 ? 1 + (int) (rng() % 8192) : sizeNear (rate, rng);
        const auto signal = (Signal) (rng() % 5);
        fill (actual[0], n, signal, rng);
        fill (actual[1], n, signal, rng);
        expected[0] = actual[0];
        expected[1] = actual[1];

        if (stereo)
        {
            patched.processStereo (actual[0].data(), actual[1].data(), n);
            plain.processStereo (expected[0].data(), expected[1].data(), n);
        }
        else
        {
            patched.processMono (actual[0].data(), n);
            plain.processMono (expected[0].data(), n);
        }

        for (int ch = 0; ch < (stereo ? 2 : 1); ++ch)
            for (int i = 0; i < n; ++i)
                if (std::memcmp (&actual[ch][(size_t) i], &expected[ch][(size_t) i], sizeof (float)) != 0)
                    return "seed " + std::to_string (seed) + ", block " + std::to_string (block) + " of " + std::to_string (n) + " at " +
                           std::to_string (rate) + " Hz, " + (stereo ? "stereo" : "mono") + ", signal " + std::to_string ((int) signal) +
                           ": channel " + std::to_string (ch) + " sample " + std::to_string (i) + " is " +
                           std::to_string (actual[ch][(size_t) i]) + ", the plain reverb gives " +
                           std::to_string (expected[ch][(size_t) i]);
    }
    return {};
}
} // namespace

TEST (JuceReverb, MatchesThePlainReverbBitForBitOverRandomSessions)
{
    for (std::uint32_t seed = 1; seed <= 160; ++seed)
        ASSERT_EQ (runSession (seed, 40), "");
}

// Blocks that straddle the shortest delay at the lowest and highest rates, where a chunk that read
// what it had just written, or a buffer moved back to its start at the wrong moment, shows at once.
TEST (JuceReverb, MatchesThePlainReverbAroundTheShortestDelay)
{
    for (const double rate : {8000.0, 44100.0, 384000.0})
    {
        const int shortest = (int) rate * 225 / 44100;
        for (const bool stereo : {false, true})
        {
            juce::Reverb patched;
            PlainReverb plain;
            patched.setSampleRate (rate);
            plain.setSampleRate (rate);
            std::mt19937 rng (7);
            std::vector<float> a (8192), b (8192), c (8192), d (8192);
            for (const int n : {shortest + 1, shortest, shortest - 1, 1, 2 * shortest + 3, 8192, shortest + 1})
            {
                fill (a, n, Signal::music, rng);
                fill (b, n, Signal::music, rng);
                c = a;
                d = b;
                if (stereo)
                {
                    patched.processStereo (a.data(), b.data(), n);
                    plain.processStereo (c.data(), d.data(), n);
                }
                else
                {
                    patched.processMono (a.data(), n);
                    plain.processMono (c.data(), n);
                }
                ASSERT_EQ (std::memcmp (a.data(), c.data(), (size_t) n * sizeof (float)), 0) << rate << " Hz, block of " << n;
                ASSERT_EQ (std::memcmp (b.data(), d.data(), (size_t) n * sizeof (float)), 0) << rate << " Hz, block of " << n;
            }
        }
    }
}
