#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
# The main command: set up, build the plug-in (VST3, Standalone, LV2) and its tools, but not the
# test suite, and say where the bundle is.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BRINEFLUX_BUILD_DIR:-$here/build}"

"$here/scripts/configure-and-build.sh"

bundle="$build/Brineflux_artefacts/Release/VST3/Brineflux.vst3"
echo
echo "Built $bundle"
echo "Install it for your user with: mkdir -p ~/.vst3 && cp -r \"$bundle\" ~/.vst3/"

# The built-in demo through the freshly built VST3, as a first listen and look.
demo="$build/demo"
mkdir -p "$demo"
echo
"$build/tools/render/brineflux-render" -o "$demo/brineflux-demo.wav" --plot "$demo/brineflux-demo.png"
echo
echo "Demo render: $demo/brineflux-demo.wav"
echo "Its plot:    $demo/brineflux-demo.png"
echo "Standalone:  $build/Brineflux_artefacts/Release/Standalone/Brineflux"
echo "LV2 bundle:  $build/Brineflux_artefacts/Release/LV2/Brineflux.lv2"
