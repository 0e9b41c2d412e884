#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
# The whole plug-in sounds the same on arm64 as on x86-64. Cross-builds the VST3 module, the LV2
# bundle, the Standalone, brineflux-render and brineflux-snapshot for arm64 (cmake/aarch64-linux-gnu.cmake,
# into BRINEFLUX_ARM64_BUILD_DIR, default build-arm64/), reads back from the debug information that
# every file compiled into the plug-in and the render tool (JUCE's included) was compiled with
# -ffp-contract=off and without fast-math, the plug-in's at -O3 (JUCE's window modules at -O1), and
# then, under qemu-aarch64 in user mode:
#
#   - renders every golden case (tests/golden/GoldenCases.h, as tests/render/GoldenRenderTest.cpp
#     renders them) with the arm64 render tool and VST3 module: the samples of the committed golden
#     renders, byte for byte;
#   - renders a file with the C library's maths replaced by wrong values (tests/maths/no-c-library-maths.sh
#     with the arm64 shim): the same bytes as without;
#   - prints the digests of the maths functions (scripts/check-arm64-maths.sh): those of x86-64;
#   - renders a factory preset with the arm64 build and the native one (BRINEFLUX_BUILD_DIR,
#     default build/, when it has brineflux-render): the same bytes.
#
# The runs under qemu are recorded: a run with the same arm64 and native builds, sources, golden
# files and packages as one that passed says so on one line instead (BRINEFLUX_ARM64=always runs
# them again). Last it makes the arm64 .deb (brineflux_1.0.0_arm64.deb in build-arm64/arm64-package/package/)
# and holds it to the install test's package checks and lintian.
#
# Installs what it needs first (scripts/setup.sh --arm64). Prints one line per check and exits
# non-zero at the first difference.
#
#   scripts/check-arm64.sh
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BRINEFLUX_ARM64_BUILD_DIR:-$here/build-arm64}"
native="${BRINEFLUX_BUILD_DIR:-$here/build}"
work="$build/arm64-check"

fail() {
    echo "check-arm64: $*" >&2
    exit 1
}
step() {
    echo "check-arm64: $*"
}
start=$SECONDS
# The golden and preset runs, shared with the other cross build's check.
source "$here/scripts/cross-checks.sh"

"$here/scripts/setup.sh" --arm64 >/dev/null
mkdir -p "$build"

# The cross build: what the build command builds, and the wrong-maths library for the shim render.
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$here/cmake/aarch64-linux-gnu.cmake" >"$build/arm64-configure.log" 2>&1 \
    || { cat "$build/arm64-configure.log" >&2; fail "configuring the arm64 build failed"; }
cmake --build "$build" >"$build/arm64-build.log" 2>&1 || { tail -n 40 "$build/arm64-build.log" >&2; fail "the arm64 build failed"; }
step "built for arm64 in $((SECONDS - start)) s"

render="$build/tools/render/brineflux-render"
vst3="$build/Brineflux_artefacts/Release/VST3/Brineflux.vst3"
vst3_module=$(find "$vst3/Contents" -path "*-linux/Brineflux.so" 2>/dev/null | head -n 1)
[ -n "$vst3_module" ] || fail "no module in $vst3"
lv2="$build/Brineflux_artefacts/Release/LV2/Brineflux.lv2"
for f in "$render" "$vst3_module" "$lv2/libBrineflux.so" "$build/Brineflux_artefacts/Release/Standalone/Brineflux" \
    "$build/tools/snapshot/brineflux-snapshot"; do
    [ -f "$f" ] || fail "the arm64 build did not make $f"
    file -b "$f" | grep -q 'ARM aarch64' || fail "$f is not an arm64 program: $(file -b "$f")"
done

# The flags, from the debug information: every compilation unit of the VST3 module (the plug-in's
# code and JUCE's modules) and of the render tool and its hosting kit took part in the renders
# below, and each must have been compiled without contraction into fused multiply-adds (which
# arm64's base instruction set has and GCC uses by default) and without fast-math.
check_flags() {
    readelf --debug-dump=info --dwarf-depth=1 "$1" 2>/dev/null | awk '
        /DW_AT_producer/ { sub(/.*\): /, ""); producer = $0 }
        /DW_AT_name/ && producer != "" { sub(/.*\): /, ""); print $0 "\t" producer; producer = "" }' |
        awk -F'\t' '$1 ~ /\.(cpp|c|cc|mm)$/' | check_unit_flags "$1" "$2"
}
n=$(check_flags "$vst3_module" -O3)
step "flags: the arm64 VST3 module's $n compilation units have -ffp-contract=off and no fast-math; the audio path -O3, the window's JUCE modules -O1"
n=$(check_flags "$render" "")
step "flags: the arm64 render tool's $n compilation units have -ffp-contract=off, no fast-math"

# The arm64 programs run on the arm64 C and C++ libraries that multiarch installs beside the host's
# (scripts/setup.sh --arm64), which qemu finds where the dynamic loader looks for them: one
# consistent set, the one the packages depend on.
run_arm64() {
    qemu-aarch64 "$@"
}

# The runs under qemu, each against the committed golden files or the native build.
native_render="$native/tools/render/brineflux-render"
native_vst3="$native/Brineflux_artefacts/Release/VST3/Brineflux.vst3"
qemu_checks() {
    rm -rf "$work"
    mkdir -p "$work"

    count=$(check_golden_renders run_arm64 arm64 "$render" "$vst3" "$work")
    step "golden: all $count golden renders, rendered on arm64 (qemu), are the committed ones byte for byte"

    # The same through the LV2 bundle: the LV2 wrapper's path into the same engine.
    name=$(first_golden_case)
    name=${name%%|*}
    run_arm64 "$render" --plugin "$lv2" --float --quiet -o "$work/$name-lv2.wav" || fail "$name: the arm64 LV2 render failed"
    wav_data "$work/$name-lv2.wav" "$(stat -c %s "$work/$name.golden.raw")" | cmp - "$work/$name.golden.raw" \
        || fail "$name: the arm64 LV2 bundle's render differs from the golden one"
    step "golden: $name through the arm64 LV2 bundle is the committed render byte for byte"

    # No C library maths in the arm64 audio either: the shim render, with the programs run under qemu
    # (the preloaded library is handed to the arm64 program, not to qemu).
    for program in render probe; do
        target="$render"
        [ "$program" = render ] || target="$build/arm64-shim/shim-probe"
        cat >"$work/$program-qemu.sh" <<EOF
#!/bin/sh
preload="\${LD_PRELOAD:-}"
unset LD_PRELOAD
exec qemu-aarch64 \${preload:+-E LD_PRELOAD="\$preload"} "$target" "\$@"
EOF
        chmod +x "$work/$program-qemu.sh"
    done
    mkdir -p "$build/arm64-shim"
    aarch64-linux-gnu-gcc -O2 -shared -fPIC "$here/tests/maths/WrongMathsShim.c" -o "$build/arm64-shim/wrong-maths.so" -lm
    aarch64-linux-gnu-gcc -O2 -fno-builtin "$here/tests/maths/ShimProbe.c" -o "$build/arm64-shim/shim-probe" -lm
    "$here/tests/maths/no-c-library-maths.sh" "$work/render-qemu.sh" "$vst3" "$build/arm64-shim/wrong-maths.so" \
        "$work/probe-qemu.sh" "$work/shim" 2> >(grep -v 'cannot be preloaded' >&2) | sed 's/^/check-arm64: shim: /'

    # The maths functions' digests.
    BRINEFLUX_BUILD_DIR="$build" "$here/scripts/check-arm64-maths.sh" | sed 's/^check-arm64-maths: /check-arm64: maths: /'

    # A factory preset, rendered by both builds.
    check_preset_render run_arm64 arm64 "$render" "$vst3" "$native_render" "$work"
}

# The runs under qemu are deterministic: their outcome is a function of the arm64 and the native
# builds, the golden files, the sources that the maths digests compile from, the scripts that run
# them and this machine's packages (the compilers, qemu, the arm64 libraries). A pass is recorded
# in ~/.cache/brineflux/arm64/ under the SHA-256 of all of these (scripts/record-key.sh), and a run
# with exactly that key says so on one line instead of running them again. BRINEFLUX_ARM64=always
# runs them regardless (and records their pass). Without a native build there is no record.
records="${BRINEFLUX_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/brineflux}/arm64"
record=""
if [ -x "$native_render" ] && [ -d "$native_vst3" ]; then
    dpkg-query -W -f '${binary:Package} ${Version}\n' >"$build/arm64-packages.txt"
    key=$("$here/scripts/record-key.sh" "$(command -v qemu-aarch64)" "$render" "$vst3" "$lv2" \
        "$native_render" "$native_vst3" "$here/source" "$here/tests/maths" "$here/tests/golden" \
        "$here/scripts/check-arm64.sh" "$here/scripts/check-arm64-maths.sh" "$here/scripts/cross-checks.sh" \
        "$here/scripts/build-maths-digest.sh" "$build/arm64-packages.txt")
    record="$records/$key"
fi
if [ -n "$record" ] && [ -f "$record" ] && [ "${BRINEFLUX_ARM64:-}" != always ]; then
    step "golden, LV2, shim, maths and preset runs hold from the record $key (they passed with these builds, sources and packages; BRINEFLUX_ARM64=always runs them again)"
else
    qemu_checks
    if [ -n "$record" ]; then
        mkdir -p "$records"
        echo "passed $(date -u +%FT%TZ)" >"$record.tmp.$$"
        mv "$record.tmp.$$" "$record"
    fi
fi

# The arm64 package, from the same CPack set-up: the same files as amd64's (the layout the install
# test holds it to), its dependencies computed from the arm64 binaries and resolving among this
# machine's arm64 packages, and lintian clean.
package_stage="$build/arm64-package"
"$here/tests/install/check-install.sh" deb "$build" "$package_stage" >"$build/arm64-package.log" 2>&1 \
    || { cat "$build/arm64-package.log" >&2; fail "the arm64 package failed its checks"; }
deb=$(ls "$package_stage"/package/*.deb)
[ "$(dpkg-deb -f "$deb" Architecture)" = arm64 ] || fail "$deb is not for arm64: $(dpkg-deb -f "$deb" Architecture)"
"$here/tests/install/check-install.sh" lintian "$build" "$package_stage" >"$build/arm64-lintian.log" 2>&1 \
    || { cat "$build/arm64-lintian.log" >&2; fail "lintian finds errors or warnings in $(basename "$deb")"; }
step "package: $(basename "$deb"), the same files as amd64's, lintian clean; Depends: $(dpkg-deb -f "$deb" Depends)"

step "passed in $((SECONDS - start)) s"
