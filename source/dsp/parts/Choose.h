// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

#include <cstdint>
#include <cstring>

namespace brineflux
{
// condition ? ifTrue : ifFalse, worked out with bit masks instead of a branch. For choices that
// follow the audio sample by sample (an envelope's attack or release), which a processor cannot
// predict, so that a branch would be mispredicted about every other sample.
inline float choose (bool condition, float ifTrue, float ifFalse) noexcept
{
    std::uint32_t a, b;
    std::memcpy (&a, &ifTrue, sizeof a);
    std::memcpy (&b, &ifFalse, sizeof b);
    const auto mask = 0u - (std::uint32_t) condition;
    const auto bits = (a & mask) | (b & ~mask);
    float result;
    std::memcpy (&result, &bits, sizeof result);
    return result;
}
} // namespace brineflux
