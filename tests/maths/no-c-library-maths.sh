#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
#
# The plug-in computes its audio with none of the C library's transcendental functions: renders
# through the built VST3 module, with a library preloaded that makes every one of them
# (sin, cos, tan, tanh, exp, exp2, exp10, log10, pow, ... in double and float) return wrong values,
# are bit for bit the renders without it. A probe program shows that the preloaded library does
# reach a process's calls. The input is a file: the render tool's built-in demo is synthesised with
# the C library's sine, so it would change with the library preloaded.
#
#   no-c-library-maths.sh RENDER VST3 SHIM PROBE WORK
set -euo pipefail
usage="usage: no-c-library-maths.sh RENDER VST3 SHIM PROBE WORK"
render="${1:?$usage}"
vst3="${2:?$usage}"
shim="${3:?$usage}"
probe="${4:?$usage}"
work="${5:?$usage}"

fail() {
    echo "no-c-library-maths: $*" >&2
    exit 1
}

rm -rf "$work"
mkdir -p "$work"

# The preloaded library reaches the calls of a process: every line of the probe changes.
"$probe" >"$work/probe-plain.txt"
LD_PRELOAD="$shim" "$probe" >"$work/probe-shim.txt"
same=$(paste -d '|' "$work/probe-plain.txt" "$work/probe-shim.txt" | awk -F'|' '$1 == $2' | wc -l)
[ "$same" -eq 0 ] || fail "the preloaded library did not replace every function: $(paste -d '|' "$work/probe-plain.txt" "$work/probe-shim.txt" | awk -F'|' '$1 == $2')"

# Input: 3 s of stereo 32-bit float at 48 kHz, made without any maths library: decaying noise
# bursts, a triangle-wave chord, clicks and a quiet stretch.
python3 - "$work/input.wav" <<'PYTHON'
import struct, sys, wave
rate, frames = 48000, 144000
state = 12345
def noise():
    global state
    state = (state * 1103515245 + 12345) & 0x7fffffff
    return state / 0x40000000 - 1.0
def triangle(t, period):
    p = (t % period) / period
    return 4 * p - 1 if p < 0.5 else 3 - 4 * p
samples = []
for i in range(frames):
    section = i * 6 // frames
    for ch in range(2):
        if section in (0, 3):
            x = noise() * max(0.0, 1.0 - (i % 12000) / 6000)
        elif section == 1:
            x = 0.3 * (triangle(i, 218 + ch) + triangle(i, 173))
        elif section == 2:
            x = 0.9 if i % 997 == 0 else 0.0
        elif section == 4:
            x = 0.02 * noise()
        else:
            x = 0.8 * triangle(i, 800)
        samples.append(x)
data = struct.pack("<%df" % len(samples), *samples)
with open(sys.argv[1], "wb") as f:
    # A WAVE_FORMAT_IEEE_FLOAT file: the wave module writes only integer PCM.
    fmt = struct.pack("<HHIIHH", 3, 2, rate, rate * 8, 8, 32)
    body = b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    f.write(b"RIFF" + struct.pack("<I", 4 + len(body)) + b"WAVE" + body)
PYTHON

# Knob settings that take every function: the defaults, everything at full, and Grit and Drift
# high with odd block sizes and no tempo.
cases=(
    "defaults|"
    "all-full|--space 100 --grit 100 --drift 100 --melt 100"
    "grit-drift|--space 70 --grit 85 --drift 100 --melt 80 --block-size 37 --no-playhead"
    "melt-glide|--melt 95 --grit 30 --block-size 1000 --bpm 173"
)
for entry in "${cases[@]}"; do
    name="${entry%%|*}"
    read -r -a knobs <<<"${entry#*|}"
    "$render" "$work/input.wav" -o "$work/$name-plain.wav" --plugin "$vst3" --float --quiet "${knobs[@]}" \
        || fail "$name: the render failed"
    LD_PRELOAD="$shim" "$render" "$work/input.wav" -o "$work/$name-shim.wav" --plugin "$vst3" --float --quiet "${knobs[@]}" \
        || fail "$name: the render with the wrong maths preloaded failed"
    cmp -s "$work/$name-plain.wav" "$work/$name-shim.wav" \
        || fail "$name: the render changes when the C library's maths is wrong: the plug-in still uses it"
    echo "$name: identical with the C library's maths replaced"
done
