// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

#include "maths/Maths.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <vector>

// Values the stage tests share: a stage's set-up, a float's bits, and the floats around an edge.
namespace brineflux::test
{
using maths::detail::bitsOf;
using maths::detail::floatFromBits;

// A stage prepared at a sample rate, for blocks of up to 512 samples.
inline juce::dsp::ProcessSpec specAt (double rate, juce::uint32 channels = 2) { return {rate, 512, channels}; }

// Each value with the floats either side of it.
inline std::vector<float> withNeighbours (std::initializer_list<float> values)
{
    constexpr auto inf = std::numeric_limits<float>::infinity();
    std::vector<float> out;
    for (const auto v : values)
        for (const auto x : {std::nextafter (v, -inf), v, std::nextafter (v, inf)})
            out.push_back (x);
    return out;
}
} // namespace brineflux::test
