#!/usr/bin/env bash
# The test command: set up, build what the build command builds and the test programs, run the
# sanitizer and fuzzing stages (scripts/sanitizers.sh), and finish with the whole test suite under
# ctest, whose summary closes the output.
#
# BRINEFLUX_QUICK=1 (or --quick) skips the sanitizer and fuzzing stages, for quick local runs.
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

"$here/scripts/configure-and-build.sh" --tests
cmake --build "$build" --target brineflux_test_programs

if [ "$quick" != 1 ]; then
    "$here/scripts/sanitizers.sh"
fi

cd "$build"
ctest --output-on-failure
