// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
//
// Prints a digest of the signal path's maths over every Nth float (N the argument, default 61) of
// each function's domain (MathsFunctions.h), scalar and block versions (the block versions at every
// vector width the processor offers), one line per function: the same lines on two machines mean the
// same bits.
// scripts/check-arm64-maths.sh compares a cross-built arm64 copy, run under qemu-user, with the
// native one.

#include "MathsFunctions.h"

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
std::uint64_t stride = 61;

using namespace brineflux::test;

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

// The last bits a function's digest goes up to: the end of its domain, or for a function of every
// float (both signs) every bit pattern, the negative floats, infinities and not-a-numbers included.
std::uint32_t lastDigestedBits (const MathsFunction& f) { return f.bothSigns ? 0xffffffffu : f.lastBits; }

void digestOf (const MathsFunction& f)
{
    Digest d;
    for (std::uint64_t b = f.firstBits; b <= lastDigestedBits (f); b += stride)
        d.add (f.ours (floatFromBits ((std::uint32_t) b)));
    std::printf ("%-16s %016" PRIx64 "\n", f.name, d.value);
}

// The digest of the block version at one vector width, over the same inputs in blocks of 64.
std::uint64_t blockDigestAtWidth (const MathsFunction& f, const std::vector<float>& in)
{
    const auto block = brineflux::maths::blockFunctions().*f.block;
    std::vector<float> out (in.size());
    for (std::size_t start = 0; start < in.size(); start += 64)
    {
        const auto n = (int) std::min<std::size_t> (64, in.size() - start);
        block (in.data() + start, out.data() + start, n);
    }
    Digest d;
    for (auto v : out)
        d.add (v);
    return d.value;
}

// The block version at every vector width the processor offers. The widths must agree, so one line
// stands for all of them and machines with other widths (arm64's two lanes, x86-64's two to eight)
// print the same lines; a disagreement is reported and fails the program.
bool blockDigestOf (const MathsFunction& f)
{
    std::vector<float> in;
    for (std::uint64_t b = f.firstBits; b <= lastDigestedBits (f); b += stride)
        in.push_back (floatFromBits ((std::uint32_t) b));

    std::uint64_t first = 0;
    int firstLanes = 0;
    bool agree = true;
    for (const int lanes : {2, 4, 8})
    {
        if (!brineflux::maths::detail::holdBlockFunctionsAtWidth (lanes))
            continue;
        const auto digest = blockDigestAtWidth (f, in);
        if (firstLanes == 0)
        {
            first = digest;
            firstLanes = lanes;
        }
        else if (digest != first)
        {
            std::fprintf (stderr, "%sBlock: %d lanes give %016" PRIx64 ", %d lanes %016" PRIx64 "\n", f.name, lanes, digest, firstLanes,
                          first);
            agree = false;
        }
    }
    brineflux::maths::detail::holdBlockFunctionsAtWidth (0);
    std::printf ("%-16s %016" PRIx64 "\n", (std::string (f.name) + "Block").c_str(), first);
    return agree;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc > 1)
        stride = std::strtoull (argv[1], nullptr, 10) | 1u;
    for (const auto* f : mathsFunctions)
        digestOf (*f);
    bool widthsAgree = true;
    for (const auto* f : mathsFunctions)
        if (f->block != nullptr)
            widthsAgree = blockDigestOf (*f) && widthsAgree;
    std::printf ("low cut g 48k    %08" PRIx32 "\n", bitsOf (brineflux::maths::tanOfSmall (3.141592653589793 * 150.0 / 48000.0)));
    return widthsAgree ? 0 : 1;
}
