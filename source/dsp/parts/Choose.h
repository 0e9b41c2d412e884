// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

namespace brineflux
{
// x > y ? ifGreater : otherwise, worked out with a compare mask in a vector register instead of a
// branch. For choices that follow the audio sample by sample (an envelope's attack or release),
// which a processor cannot predict, so that a branch would be mispredicted about every other
// sample. GCC/Clang vector types: SSE2 on x86-64, NEON on arm64.
inline float chooseIfGreater (float x, float y, float ifGreater, float otherwise) noexcept
{
    typedef float Floats __attribute__ ((vector_size (16)));
    typedef int Ints __attribute__ ((vector_size (16)));
    // Each value in every lane: a broadcast within the register, where a single lane would
    // first travel through an integer register to clear the others.
    const Floats xs{x, x, x, x}, ys{y, y, y, y}, a{ifGreater, ifGreater, ifGreater, ifGreater},
        b{otherwise, otherwise, otherwise, otherwise};
    const Ints mask = xs > ys;
    const auto chosen = (Floats) (((Ints) a & mask) | ((Ints) b & ~mask));
    return chosen[0];
}
} // namespace brineflux
