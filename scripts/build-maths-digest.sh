#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
# Builds the maths digest program (tests/maths/MathsDigest.cpp with the signal path's maths) with
# one compiler, for the checks that compare its digests across machines (check-arm64-maths.sh,
# check-windows.sh). The flags are the plug-in's for these files (cmake/BrinefluxCompilerFlags.cmake):
# no contraction into fused multiply-adds, and on x86-64 the eight-lane block functions compiled
# for AVX-512 (the program chooses them at run time only where the processor has it); for Windows
# the vector moves encoded unaligned, as cmake/x86_64-w64-mingw32.cmake does.
#
#   scripts/build-maths-digest.sh COMPILER OUTPUT [LINKER FLAG ...]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
[ $# -ge 2 ] || { echo "usage: scripts/build-maths-digest.sh COMPILER OUTPUT [LINKER FLAG ...]" >&2; exit 2; }
cxx="$1" output="$2"
shift 2

flags=(-std=c++17 -O3 -ffp-contract=off -Wno-psabi -I"$here/source")
eight_lanes=()
machine=$("$cxx" -dumpmachine)
case "$machine" in
    x86_64-*) eight_lanes=(-mavx512f -mavx512dq -mavx512vl -mavx512bw) ;;
esac
case "$machine" in
    *-mingw32) flags+=(-Wa,-muse-unaligned-vector-move) ;;
esac

objects=$(mktemp -d)
trap 'rm -rf "$objects"' EXIT
"$cxx" "${flags[@]}" "${eight_lanes[@]}" -c "$here/source/maths/MathsBlockEightLanes.cpp" -o "$objects/eight-lanes.o"
"$cxx" "${flags[@]}" "$here/tests/maths/MathsDigest.cpp" "$here/source/maths/MathsBlock.cpp" "$objects/eight-lanes.o" "$@" -o "$output"
