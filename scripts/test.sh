#!/usr/bin/env bash
# The test command: set up, build, and run the whole test suite with ctest.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BRINEFLUX_BUILD_DIR:-$here/build}"

"$here/scripts/configure-and-build.sh"
cd "$build"
ctest --output-on-failure
