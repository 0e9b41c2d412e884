#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
# Shared by the build and test commands: set up the machine, configure and build into the build
# folder (BRINEFLUX_BUILD_DIR, default build/) what a user runs: the VST3 module, the Standalone
# and LV2 builds, brineflux-render and brineflux-snapshot. The test programs are not part of that
# build; scripts/test.sh builds them on top (the brineflux_test_programs target). Prints nothing
# but the tools' own output. Arguments go to scripts/setup.sh (--tests: also what the test suite
# uses).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BRINEFLUX_BUILD_DIR:-$here/build}"

"$here/scripts/setup.sh" "$@"
options=()
for arg in "$@"; do
    [ "$arg" != --tests ] || options+=(-DBRINEFLUX_BUILD_TESTS=ON)
done
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${options[@]}"
cmake --build "$build"
