# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
# Sourced by the checks of a cross build (check-arm64.sh, check-windows.sh): the flags its programs
# were compiled with, and the runs that hold its render tool against the committed golden renders
# and against the native build. The runs take the command that runs a program of the other machine
# (run_arm64 under qemu, run_windows under Wine) and the machine's name for the messages; the caller
# defines fail, step and here.

# The data chunk of a WAV file, the first N bytes of it (all when N is empty), to standard output.
wav_data() {
    python3 - "$1" "${2:-}" <<'PYTHON'
import struct, sys
data = open(sys.argv[1], "rb").read()
if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
    sys.exit("not a WAV file: " + sys.argv[1])
pos = 12
while pos + 8 <= len(data):
    kind, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
    if kind == b"data":
        chunk = data[pos + 8:pos + 8 + size]
        if sys.argv[2]:
            chunk = chunk[:int(sys.argv[2])]
        sys.stdout.buffer.write(chunk)
        sys.exit(0)
    pos += 8 + size + (size & 1)
sys.exit("no data chunk in " + sys.argv[1])
PYTHON
}

# Every golden render case, one a line as NAME|ARGUMENTS, from the table of tests/golden/GoldenCases.h.
golden_render_cases() {
    local cases
    cases=$(sed -n '/renderCases\[\] *=/,/^};/p' "$here/tests/golden/GoldenCases.h" |
        sed -n 's/^ *{ *"\([^"]*\)", *"\([^"]*\)" *}.*/\1|\2/p')
    [ -n "$cases" ] || fail "no render cases found in tests/golden/GoldenCases.h"
    printf '%s\n' "$cases"
}

# The first golden render case, as NAME|ARGUMENTS (read whole, so that no pipe is cut short).
first_golden_case() {
    local cases
    cases=$(golden_render_cases)
    printf '%s\n' "${cases%%$'\n'*}"
}

# check_golden_renders RUN MACHINE RENDER PLUGIN WORK
# Renders every golden case (as tests/render/GoldenRenderTest.cpp renders them) with the cross-built
# render tool and plug-in: the samples of the committed golden renders, byte for byte. Leaves each
# golden file's samples in WORK/NAME.golden.raw for later comparisons.
check_golden_renders() {
    local run="$1" machine="$2" render="$3" plugin="$4" work="$5" name arguments args golden count=0
    while IFS='|' read -r name arguments; do
        read -r -a args <<<"$arguments"
        golden="$here/tests/golden/renders/$name.wav"
        "$run" "$render" --plugin "$plugin" --float --quiet -o "$work/$name.wav" "${args[@]}" </dev/null \
            || fail "$name: the $machine render failed"
        wav_data "$golden" >"$work/$name.golden.raw"
        wav_data "$work/$name.wav" "$(stat -c %s "$work/$name.golden.raw")" >"$work/$name.$machine.raw"
        cmp "$work/$name.golden.raw" "$work/$name.$machine.raw" \
            || fail "$name: the $machine render differs from tests/golden/renders/$name.wav"
        count=$((count + 1))
    done < <(golden_render_cases)
    [ "$count" -gt 0 ] || fail "no golden render case was rendered"
    echo "$count"
}

# check_preset_render RUN MACHINE RENDER PLUGIN NATIVE_RENDER WORK
# A factory preset rendered by the cross build and by the native one: the same bytes.
check_preset_render() {
    local run="$1" machine="$2" render="$3" plugin="$4" native_render="$5" work="$6" preset="Bitcrushed Hall"
    if [ ! -x "$native_render" ]; then
        step "preset: skipped, no native build (BRINEFLUX_BUILD_DIR)"
        return 0
    fi
    "$run" "$render" --plugin "$plugin" --preset "$preset" --float --quiet -o "$work/preset-$machine.wav" </dev/null \
        || fail "the $machine render of the preset $preset failed"
    "$native_render" --preset "$preset" --float --quiet -o "$work/preset-native.wav" \
        || fail "the native render of the preset $preset failed"
    cmp "$work/preset-native.wav" "$work/preset-$machine.wav" || fail "the preset $preset renders differently on $machine"
    step "preset: $preset renders the same bytes on $machine as on $(uname -m) Linux"
}

# check_unit_flags BINARY LEVEL < UNITS
# UNITS, one compilation unit a line as NAME<tab>PRODUCER (the compiler and flags that the debug
# information records), each took part in the renders: each must have been compiled without
# contraction into fused multiply-adds and without fast-math; with LEVEL (-O3), the plug-in's and
# JUCE's at that level, but JUCE's graphics and user-interface modules, which draw the window and
# compile at -O1 (cmake/BrinefluxJuce.cmake). Prints how many units there are.
check_unit_flags() {
    local binary="$1" want_level="$2" units bad
    units=$(cat)
    [ -n "$units" ] || fail "no debug information in $binary"
    bad=$(awk -F'\t' '$2 !~ /-ffp-contract=off/ || $2 ~ /-ffast-math|-Ofast/ { print $1 }' <<<"$units")
    [ -z "$bad" ] || fail "$binary: compiled with contraction or fast-math: $bad"
    if [ -n "$want_level" ]; then
        bad=$(awk -F'\t' -v level="$want_level" '$1 ~ /(source|juce_[a-z_]+)\/[^\/]+\.(cpp|c)$/ {
                n = split($2, words, " "); last = ""
                for (i = 1; i <= n; i++) if (words[i] ~ /^-O[0-3s]$/) last = words[i]
                expected = $1 ~ /\/juce_(graphics|gui_basics|gui_extra)\// ? "-O1" : level
                if ($1 !~ /\/tools\// && last != expected) print $1 " (" last ")" }' <<<"$units")
        [ -z "$bad" ] || fail "$binary: not compiled at $want_level: $bad"
    fi
    wc -l <<<"$units"
}
