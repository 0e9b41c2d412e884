// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

#include <cstddef>

namespace brineflux
{
// A length given as an int template argument (a channel count), as an array's size.
template <int N> inline constexpr auto arraySize = static_cast<std::size_t> (N);

// The control lanes: one value per sample of the block for each control, smoothed (0..1), and the
// two output-mix levels that Melt sets.
enum Lane
{
    space = 0,
    grit,
    drift,
    melt,
    dryMix,
    wetMix,
    numLanes
};

// One block of the engine as every stage sees it: the host's channels, the work buffers and the
// control lanes, each numSamples long, for numChannels (1 or 2) channels. Each stage's process()
// reads and writes the parts its comment names; the processor runs the stages in order.
struct EngineBlock
{
    float* const* host;   // the input, until the output mix writes the output over it
    float* const* dry;    // the input delayed by the lookahead
    float* const* echo;   // the echo line's output
    float* const* reverb; // the reverb send, then the reverb's output, then the wet signal
    float* duckGain;      // the ducking gain of each sample, shared by the channels
    float* const* lanes;  // indexed by Lane
    int numChannels;
    int numSamples;

    const float* lane (Lane which) const noexcept { return lanes[which]; }
    float lastOf (Lane which) const noexcept { return lanes[which][numSamples - 1]; }
};
} // namespace brineflux
