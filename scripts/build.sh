#!/usr/bin/env bash
# The main command: set up, build the plug-in and its tools, and say where the bundle is.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BRINEFLUX_BUILD_DIR:-$here/build}"

"$here/scripts/configure-and-build.sh"

bundle="$build/Brineflux_artefacts/Release/VST3/Brineflux.vst3"
echo
echo "Built $bundle"
echo "Install it for your user with: mkdir -p ~/.vst3 && cp -r \"$bundle\" ~/.vst3/"
