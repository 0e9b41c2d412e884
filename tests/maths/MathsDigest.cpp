// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
//
// Prints a digest of the signal path's maths over every Nth float (N the argument, default 61) of
// each function's domain, scalar and block versions, one line per function: the same lines on two machines mean the same bits.
// scripts/check-arm64-maths.sh compares a cross-built arm64 copy, run under qemu-user, with the
// native one.

#include "maths/MathsBlock.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
std::uint64_t stride = 61;

using brineflux::maths::detail::bitsOf;
using brineflux::maths::detail::floatFromBits;

// FNV-1a over the result bits.
struct Digest
{
    std::uint64_t value = 1469598103934665603ull;
    void add (float f)
    {
        auto b = bitsOf (f);
        for (int i = 0; i < 4; ++i, b >>= 8)
            value = (value ^ (b & 0xffu)) * 1099511628211ull;
    }
};

void digestOf (const char* name, float (*f) (float), std::uint32_t first, std::uint32_t last)
{
    Digest d;
    for (std::uint64_t b = first; b <= last; b += stride)
        d.add (f (floatFromBits ((std::uint32_t) b)));
    std::printf ("%-16s %016" PRIx64 "\n", name, d.value);
}

void blockDigestOf (const char* name, void (*block) (const float*, float*, int) noexcept, std::uint32_t first, std::uint32_t last)
{
    Digest d;
    std::vector<float> in, out;
    for (std::uint64_t b = first; b <= last; b += stride)
        in.push_back (floatFromBits ((std::uint32_t) b));
    out.resize (in.size());
    for (std::size_t start = 0; start < in.size(); start += 64)
    {
        const auto n = (int) std::min<std::size_t> (64, in.size() - start);
        block (in.data() + start, out.data() + start, n);
    }
    for (auto v : out)
        d.add (v);
    std::printf ("%-16s %016" PRIx64 "\n", name, d.value);
}

float sinOf (float x) { return brineflux::maths::sin (x); }
float cosOf (float x) { return brineflux::maths::cos (x); }
float tanhOf (float x) { return brineflux::maths::tanh (x); }
float expOf (float x) { return brineflux::maths::exp (x); }
float exp2Of (float x) { return brineflux::maths::exp2 (x); }
float exp10Of (float x) { return brineflux::maths::exp10 (x); }
float log10Of (float x) { return brineflux::maths::log10 (x); }
float pow016Of (float x) { return brineflux::maths::pow016 (x); }
float powThreeHalvesOf (float x) { return brineflux::maths::powThreeHalves (x); }
} // namespace

int main (int argc, char** argv)
{
    if (argc > 1)
        stride = std::strtoull (argv[1], nullptr, 10) | 1u;
    digestOf ("sin", sinOf, 0, 0x40c90fdbu);
    digestOf ("cos", cosOf, 0, 0x40c90fdbu);
    digestOf ("tanh", tanhOf, 0, 0xffffffffu);
    digestOf ("exp", expOf, 0, 0xffffffffu);
    digestOf ("exp2", exp2Of, 0, 0xffffffffu);
    digestOf ("exp10", exp10Of, 0, 0xffffffffu);
    digestOf ("log10", log10Of, 0, 0x7f7fffffu);
    digestOf ("pow016", pow016Of, 0, 0x3f800000u);
    digestOf ("powThreeHalves", powThreeHalvesOf, 0, 0x3f800000u);
    blockDigestOf ("sinBlock", brineflux::maths::sinBlock, 0, 0x40c90fdbu);
    blockDigestOf ("tanhBlock", brineflux::maths::tanhBlock, 0, 0xffffffffu);
    blockDigestOf ("exp10Block", brineflux::maths::exp10Block, 0, 0xffffffffu);
    blockDigestOf ("log10Block", brineflux::maths::log10Block, 0, 0x7f7fffffu);
    std::printf ("low cut g 48k    %08" PRIx32 "\n", bitsOf (brineflux::maths::tanOfSmall (3.141592653589793 * 150.0 / 48000.0)));
    return 0;
}
