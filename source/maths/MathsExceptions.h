// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

// The inputs whose double-precision value lies so close to halfway between two floats that
// rounding it gives the wrong float, with the correctly rounded result: {input bits, result bits},
// sorted by input. tests/maths/MathsProofTest.cpp finds them (it prints any missing entry) and
// proves every function with them. Each table ends with a NaN input that no function looks up.
namespace brineflux::maths::detail
{
inline constexpr Exception sinExceptions[]{{0xffffffffu, 0}};
inline constexpr Exception cosExceptions[]{{0xffffffffu, 0}};
inline constexpr Exception tanhExceptions[]{{0xffffffffu, 0}};
inline constexpr Exception expExceptions[]{{0xffffffffu, 0}};
inline constexpr Exception exp2Exceptions[]{{0x3b429d37u, 0x3f804385u}, // 2^0x1.853a6ep-9
                                            {0xbcf3a937u, 0x3f7ac6b1u}, // 2^-0x1.e7526ep-6
                                            {0xffffffffu, 0}};
inline constexpr Exception exp10Exceptions[]{{0xffffffffu, 0}};
inline constexpr Exception pow016Exceptions[]{{0xffffffffu, 0}};
inline constexpr Exception powThreeHalvesExceptions[]{{0xffffffffu, 0}};
inline constexpr Exception log10Exceptions[]{{0x0a4d4ce8u, 0xc2000527u}, // log10 0x1.9a99dp-107
                                             {0x0efeee7au, 0xc1e99d23u}, // log10 0x1.fddcf4p-98
                                             {0x2f149212u, 0xc11de885u}, // log10 0x1.292424p-33
                                             {0xffffffffu, 0}};
} // namespace brineflux::maths::detail
