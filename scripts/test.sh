#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
# The test command: set up, build what the build command builds and the test programs, run the
# sanitizer and fuzzing stages (scripts/sanitizers.sh), and finish with the whole test suite under
# ctest. It ends with the wall time of each stage, so a slow one shows itself.
#
# The fresh-machine stage (scripts/check-fresh-machine.sh) runs the README's build command and the
# test set-up in a fresh Debian root, so that a missing install step fails here and not on a new
# user's machine.
#
# The arm64 stage (scripts/check-arm64.sh) cross-builds the plug-in for arm64 and, under qemu,
# renders every golden case with it: the same bytes as on x86-64.
#
# The Windows stage (scripts/check-windows.sh) cross-builds the plug-in and the tools for Windows x64
# with MinGW-w64 and, under Wine, renders every golden case with them: the same bytes as on Linux.
#
# BRINEFLUX_QUICK=1 (or --quick) skips the fresh-machine, sanitizer, fuzzing, arm64 and Windows
# stages, for quick local runs.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BRINEFLUX_BUILD_DIR:-$here/build}"

quick="${BRINEFLUX_QUICK:-0}"
for arg in "$@"; do
    case "$arg" in
        --quick) quick=1 ;;
        *)
            echo "usage: scripts/test.sh [--quick]" >&2
            exit 2
            ;;
    esac
done

# Each stage's wall time, printed when the command ends, whether it passed or not.
timings=()
current=""
stage_start=$SECONDS
started=$SECONDS
stage() {
    current="$1"
    stage_start=$SECONDS
    shift
    "$@"
    timings+=("$(printf '%-34s %5d s' "$current" $((SECONDS - stage_start)))")
    current=""
}
report() {
    local status=$?
    echo
    echo "=== test command: wall time by stage"
    local line
    for line in "${timings[@]}"; do echo "    $line"; done
    [ -z "$current" ] || printf '    %-34s %5d s  (failed)\n' "$current" $((SECONDS - stage_start))
    printf '    %-34s %5d s\n' "total" $((SECONDS - started))
    exit $status
}
trap report EXIT

stage "set-up and build" "$here/scripts/configure-and-build.sh" --tests
stage "test programs" cmake --build "$build" --target brineflux_test_programs

if [ "$quick" != 1 ]; then
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    stage "fresh machine (build command)" "${sudo_cmd[@]}" "$here/scripts/check-fresh-machine.sh"
    stage "AddressSanitizer + UBSan (suite)" "$here/scripts/sanitizers.sh" asan
    stage "ThreadSanitizer" "$here/scripts/sanitizers.sh" tsan
    stage "fuzzing" "$here/scripts/sanitizers.sh" fuzz
    stage "arm64 (cross build, qemu)" "$here/scripts/check-arm64.sh"
    stage "Windows (cross build, Wine)" env BRINEFLUX_BUILD_DIR="$build" "$here/scripts/check-windows.sh"
fi

stage "ctest" bash -c 'cd "$1" && ctest --output-on-failure -j2' _ "$build"
