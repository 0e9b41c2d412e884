#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
# The presets step writes the same files with another plug-in of the plug-in's URI installed where
# LV2 hosts look (a decoy in ~/.lv2 and in a folder on LV2_PATH) as the build wrote without it:
# it loads the bundle it was given, not whatever else has the URI.
#
#   presets-beside-decoy.sh MAKE_PRESETS VST3_BUNDLE LV2_BUNDLE BUILT_PRESETS DECOY_BUNDLE SCRATCH
set -euo pipefail
[ $# -eq 6 ] || { echo "usage: $0 MAKE_PRESETS VST3_BUNDLE LV2_BUNDLE BUILT_PRESETS DECOY_BUNDLE SCRATCH" >&2; exit 2; }
make_presets="$1" vst3="$2" lv2="$3" built="$4" decoy="$5" scratch="$6"

rm -rf "$scratch"
mkdir -p "$scratch/home/.lv2"
cp -r "$decoy" "$scratch/home/.lv2/"

HOME="$scratch/home" LV2_PATH="$(dirname "$decoy")" "$make_presets" "$vst3" "$lv2" "$scratch/presets"

if diff -r -x presets.stamp "$built" "$scratch/presets"; then
    echo "the presets written beside the decoy are the build's own"
    rm -rf "$scratch"
else
    echo "FAIL: with a decoy installed, the presets differ from the build's (above)" >&2
    exit 1
fi
