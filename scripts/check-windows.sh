#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
# The plug-in sounds the same on Windows x64 as on Linux. Cross-builds the VST3 module, the
# Standalone, brineflux-render and brineflux-snapshot for Windows with Debian's MinGW-w64
# (cmake/x86_64-w64-mingw32.cmake, into BRINEFLUX_WINDOWS_BUILD_DIR, default build-windows/),
# checks the VST3 bundle's layout (JUCE's helper wrote its moduleinfo.json under Wine) and that
# every program imports only DLLs that Windows itself has, and then, under Debian's wine64 (in a
# Wine prefix of the build folder's own, WINEDEBUG=-all):
#
#   - renders every golden case (tests/golden/GoldenCases.h, as tests/render/GoldenRenderTest.cpp
#     renders them) with the Windows render tool and VST3 module: the samples of the committed
#     golden renders, byte for byte;
#   - prints the digests of the maths functions (tests/maths/MathsDigest.cpp, built for Windows):
#     those of Linux;
#   - renders a factory preset with the Windows build and the native one (BRINEFLUX_BUILD_DIR,
#     default build/, when it has brineflux-render): the same bytes;
#   - renders through a file name in UTF-8 with letters of three scripts: the file has that name;
#   - hosts the VST3 module as a DAW scans it (brineflux-render --describe): its class, vendor,
#     category, version and parameters the same text as Linux's; a state saved on Linux is
#     restored under Wine and saved again, the same bytes, and read back on Linux, the same knobs.
#   - reads and writes the audio formats through libsndfile and its codecs: FLAC 16/24, W64, RF64,
#     CAF and AIFF files from sox and ffmpeg render to the native build's bytes; WAV, FLAC, W64, CAF
#     and AIFF written under Wine decode (sox) to the native build's samples; Ogg Vorbis, MP3 and
#     Opus inputs render as many frames as on Linux;
#   - draws the editor (brineflux-snapshot.exe, on an Xvfb display of its own): the same size as
#     Linux's snapshot, with ink (text, knobs, arcs, boxes) in every 16-pixel cell where Linux's has
#     it and nowhere else, so that its labels and values are drawn;
#   - opens the editor in a host (brineflux-editor-host.exe: the VST3 module through JUCE's
#     hosting, the editor in a window of its own) and closes it, ten times, within a time limit;
#   - makes the installer and the zip (scripts/make-windows-installer.sh) with the third-party
#     licences beside LICENSE.txt, installs silently, renders a golden case with the installed
#     render tool and VST3 bundle, and uninstalls silently.
#
# This is proven under Wine, not on Windows itself. The runs under Wine are recorded: a run with the
# same Windows and native builds, sources, golden files and packages as one that passed says so on
# one line instead (BRINEFLUX_WINDOWS=always runs them again).
#
# Installs what it needs first (scripts/setup.sh --windows). Prints one line per check and exits
# non-zero at the first difference. Every Wine process it starts is stopped when it ends.
#
#   scripts/check-windows.sh
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BRINEFLUX_WINDOWS_BUILD_DIR:-$here/build-windows}"
native="${BRINEFLUX_BUILD_DIR:-$here/build}"
work="$build/windows-check"
prefix="$build/wine-prefix"
launcher="$here/cmake/wine-launcher.sh"

fail() {
    echo "check-windows: $*" >&2
    exit 1
}
step() {
    echo "check-windows: $*"
}
start=$SECONDS
# The golden and preset runs, shared with the other cross build's check.
source "$here/scripts/cross-checks.sh"

# Wine's server for this prefix, and every program under it, stops when the check ends, and so
# does the X server that the editor's checks start.
stop_wine() {
    WINEPREFIX="$prefix" /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
}
xvfb_pid=""
stop_all() {
    stop_wine
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
}
trap stop_all EXIT

"$here/scripts/setup.sh" --windows >/dev/null
mkdir -p "$build"

# The C libraries built for Windows (scripts/build-mingw-libraries.sh) live in prefixes named by
# their versions and recipes, and CMake keeps what it found in its cache: a build folder configured
# with other prefixes is configured afresh (its objects stay, and only what changed is rebuilt).
libraries=$("$here/scripts/build-mingw-libraries.sh")
if [ -f "$build/CMakeCache.txt" ] && [ "$(cat "$build/mingw-libraries.txt" 2>/dev/null)" != "$libraries" ]; then
    rm -f "$build/CMakeCache.txt"
fi
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$here/cmake/x86_64-w64-mingw32.cmake" >"$build/windows-configure.log" 2>&1 \
    || { cat "$build/windows-configure.log" >&2; fail "configuring the Windows build failed"; }
printf '%s\n' "$libraries" >"$build/mingw-libraries.txt"
cmake --build "$build" >"$build/windows-build.log" 2>&1 || { tail -n 40 "$build/windows-build.log" >&2; fail "the Windows build failed"; }
step "built for Windows x64 in $((SECONDS - start)) s"

render="$build/tools/render/brineflux-render.exe"
snapshot="$build/tools/snapshot/brineflux-snapshot.exe"
editor_host="$build/tools/editor-host/brineflux-editor-host.exe"
standalone="$build/Brineflux_artefacts/Release/Standalone/Brineflux.exe"
vst3="$build/Brineflux_artefacts/Release/VST3/Brineflux.vst3"
vst3_module="$vst3/Contents/x86_64-win/Brineflux.vst3"
for f in "$render" "$snapshot" "$editor_host" "$standalone" "$vst3_module"; do
    [ -f "$f" ] || fail "the Windows build did not make $f"
    file -b "$f" | grep -q 'PE32+ .*x86-64' || fail "$f is not a Windows x64 program: $(file -b "$f")"
done
file -b "$vst3_module" | grep -q '(DLL)' || fail "$vst3_module is not a DLL: $(file -b "$vst3_module")"
[ -s "$vst3/Contents/Resources/moduleinfo.json" ] || fail "no Contents/Resources/moduleinfo.json in $vst3"
grep -q '"Name": "BRINEFLUX"' "$vst3/Contents/Resources/moduleinfo.json" \
    || fail "moduleinfo.json does not name the plug-in BRINEFLUX"
native_moduleinfo="$native/Brineflux_artefacts/Release/VST3/Brineflux.vst3/Contents/Resources/moduleinfo.json"
if [ -f "$native_moduleinfo" ]; then
    diff <(tr -d '\r' <"$native_moduleinfo") <(tr -d '\r' <"$vst3/Contents/Resources/moduleinfo.json") >&2 \
        || fail "moduleinfo.json differs from Linux's ($native_moduleinfo)"
fi
step "bundle: Brineflux.vst3/Contents/x86_64-win/Brineflux.vst3 and Contents/Resources/moduleinfo.json (written by JUCE's helper under Wine$([ -f "$native_moduleinfo" ] && echo ", the same as Linux's"))"

# The flags, from the debug information: every compilation unit of ours and JUCE's in the VST3
# module and the render tool took part in the renders below, and each must have been compiled
# without contraction into fused multiply-adds and without fast-math; the plug-in's at -O3 (JUCE's
# window modules at -O1). MinGW-w64's own runtime, linked in statically (its start-up code, libgcc,
# libstdc++, winpthread), is Debian's build of it, as on Linux the shared runtime is.
check_flags() {
    x86_64-w64-mingw32-objdump --dwarf=info "$1" 2>/dev/null | awk '
        /DW_AT_producer/ { sub(/^[^:]*: /, ""); producer = $0 }
        /DW_AT_name/ && producer != "" { sub(/^[^:]*: (\([^)]*\): )?/, ""); print $0 "\t" producer; producer = "" }' |
        awk -F'\t' '$1 ~ /(source|tools|modules)\/.*\.(cpp|c)$/' | check_unit_flags "$1" "$2"
}
n=$(check_flags "$vst3_module" -O3)
step "flags: the Windows VST3 module's $n compilation units of ours and JUCE's have -ffp-contract=off and no fast-math; the audio path -O3, the window's JUCE modules -O1"
n=$(check_flags "$render" "")
step "flags: the Windows render tool's $n compilation units of ours and JUCE's have -ffp-contract=off, no fast-math"

# Every DLL a program imports must be one that Windows itself has: the C and C++ runtimes and
# winpthread are linked statically (cmake/x86_64-w64-mingw32.cmake), so no MinGW DLL is needed
# beside the programs. The list is Windows' own system DLLs that these programs use (all in
# System32 on Windows 10); any other fails.
windows_dlls="advapi32 comctl32 comdlg32 crypt32 dbghelp dcomp dwmapi gdi32 imm32 kernel32 msvcrt ole32 oleaut32 \
opengl32 rpcrt4 setupapi shell32 shlwapi user32 uuid version winmm wininet ws2_32 d2d1 d3d11 dxgi \
dwrite shcore uiautomationcore usp10 iphlpapi"
for f in "$render" "$snapshot" "$editor_host" "$standalone" "$vst3_module"; do
    imports=$(x86_64-w64-mingw32-objdump -p "$f" | awk '/DLL Name:/ {print tolower($3)}' | sort -u)
    [ -n "$imports" ] || fail "$f: no imports listed"
    for dll in $imports; do
        grep -qw "${dll%.dll}" <<<"$windows_dlls" || fail "$(basename "$f") imports $dll, which Windows does not have"
    done
    step "imports: $(basename "$f"): $(tr '\n' ' ' <<<"$imports")"
done

run_windows() {
    LC_ALL=C.UTF-8 "$launcher" "$prefix" "$@"
}

# libsndfile for Windows (scripts/build-mingw-libraries.sh), found through its pkg-config module
# sndfile as the Linux build finds the system's: a program linked with it writes a WAV file through
# a UTF-16 file name under Wine and reads it back.
sndfile_pc=""
for library_prefix in $("$here/scripts/build-mingw-libraries.sh"); do
    sndfile_pc+="$library_prefix/lib/pkgconfig:"
done
PKG_CONFIG_LIBDIR="$sndfile_pc" pkg-config --exists sndfile || fail "no sndfile.pc among the MinGW libraries"
mkdir -p "$build/windows-sndfile"
cat >"$build/windows-sndfile/probe.c" <<'C'
#define ENABLE_SNDFILE_WINDOWS_PROTOTYPES 1
#include <windows.h>
#include <sndfile.h>
#include <stdio.h>
int main (void)
{
    static const float samples[4] = { 0.0f, 0.25f, -0.5f, 1.0f };
    float back[4] = { 0 };
    SF_INFO info = { 0 };
    info.samplerate = 48000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    const wchar_t* name = L"probe-\u00e9\u03a9\u65e5.wav";
    SNDFILE* file = sf_wchar_open (name, SFM_WRITE, &info);
    if (file == NULL || sf_writef_float (file, samples, 4) != 4) { fprintf (stderr, "write: %s\n", sf_strerror (file)); return 1; }
    sf_close (file);
    SF_INFO readInfo = { 0 };
    file = sf_wchar_open (name, SFM_READ, &readInfo);
    if (file == NULL || sf_readf_float (file, back, 4) != 4) { fprintf (stderr, "read: %s\n", sf_strerror (file)); return 1; }
    sf_close (file);
    for (int i = 0; i < 4; ++i)
        if (back[i] != samples[i]) { fprintf (stderr, "sample %d differs\n", i); return 1; }
    printf ("%s\n", sf_version_string());
    return 0;
}
C
sndfile_flags=$(PKG_CONFIG_LIBDIR="$sndfile_pc" pkg-config --cflags --libs --static sndfile)
# shellcheck disable=SC2086
x86_64-w64-mingw32-gcc-posix -O2 -static "$build/windows-sndfile/probe.c" -o "$build/windows-sndfile/probe.exe" $sndfile_flags \
    || fail "a program cannot be linked with the Windows libsndfile through pkg-config (sndfile)"
sndfile_version=$(cd "$build/windows-sndfile" && rm -f probe-*.wav && run_windows "$build/windows-sndfile/probe.exe" </dev/null | tr -d '\r') \
    || fail "the Windows libsndfile failed to write and read back a WAV file under Wine"
step "libsndfile: $sndfile_version for Windows, static, found through pkg-config (sndfile): writes and reads back a float WAV through a UTF-16 file name under Wine"

# The maths digest program, built for Windows as check-arm64-maths.sh builds it for arm64.
digest_windows="$build/windows-maths/digest-windows.exe"
digest_native="$build/windows-maths/digest-native"
mkdir -p "$build/windows-maths"
maths_sources=("$here/tests/maths/MathsDigest.cpp" "$here"/source/maths/MathsBlock*.cpp "$here/scripts/build-maths-digest.sh")
# Compiled again only when a source or this script changed; the Windows program without a link
# time stamp, so that the same sources give the same bytes (and the same record key below).
stale() {
    local target="$1" f
    [ -f "$target" ] || return 0
    for f in "${maths_sources[@]}" "$here"/source/maths/*.h "$here"/tests/maths/*.h "$0"; do
        [ "$f" -nt "$target" ] && return 0
    done
    return 1
}
if stale "$digest_windows"; then
    "$here/scripts/build-maths-digest.sh" x86_64-w64-mingw32-g++-posix "$digest_windows" -static -Wl,--no-insert-timestamp
fi
if stale "$digest_native"; then
    "$here/scripts/build-maths-digest.sh" g++ "$digest_native"
fi

# The runs under Wine, each against the committed golden files or the native build.
native_render="$native/tools/render/brineflux-render"
native_snapshot="$native/tools/snapshot/brineflux-snapshot"
native_vst3="$native/Brineflux_artefacts/Release/VST3/Brineflux.vst3"

# An X server for the Windows programs' windows: Xvfb on a display of its own, from :100 up (never
# :0, which JUCE's X11 code opens where DISPLAY is unset, so that programs of other tests beside
# this check never use it). Xvfb writes the display's number once it is ready.
start_display() {
    local number ready="$build/windows-xvfb-display"
    for number in $(seq 100 199); do
        [ -e "/tmp/.X$number-lock" ] && continue
        rm -f "$ready"
        Xvfb ":$number" -nolisten tcp -screen 0 1024x768x24 -displayfd 3 3>"$ready" >/dev/null 2>&1 &
        xvfb_pid=$!
        for _ in $(seq 100); do
            [ -s "$ready" ] && break
            kill -0 "$xvfb_pid" 2>/dev/null || break
            sleep 0.1
        done
        if [ -s "$ready" ]; then
            DISPLAY=":$(tr -d '\n' <"$ready")"
            export DISPLAY
            return 0
        fi
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=""
    done
    fail "Xvfb did not start on any display from :100 to :199"
}

# JUCE under Wine draws its default fonts with the names it finds on Linux (Bitstream Vera Sans,
# Serif and Sans Mono; the editor's labels are in the monospaced one), from DirectWrite's list of
# the system's fonts. Wine 8 lists the fonts that fontconfig finds, the DejaVu fonts of
# fonts-dejavu-core here, but no Bitstream Vera; JUCE's fallback for a missing name (the font that
# GDI picks instead, looked up in DirectWrite's list by its face) finds nothing under Wine 8, so no
# text was drawn. Wine's font replacements, which its DirectWrite honours too, give those names
# the DejaVu fonts, which are Bitstream Vera's successors and what JUCE draws with on Linux.
wine_font_replacements() {
    local reg="$build/windows-font-replacements.reg"
    printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' '[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]' \
        '"Bitstream Vera Sans"="DejaVu Sans"' '"Bitstream Vera Serif"="DejaVu Serif"' \
        '"Bitstream Vera Sans Mono"="DejaVu Sans Mono"' >"$reg"
    # (regedit run directly: the launcher would take its /S for a Linux path)
    WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" /usr/lib/wine/wine64 regedit /S "Z:$reg" </dev/null \
        || fail "regedit could not set Wine's font replacements"
    WINEPREFIX="$prefix" timeout 60 /usr/lib/wine/wineserver -w || fail "Wine's registry was not written within a minute"
    grep -q '"Bitstream Vera Sans Mono"="DejaVu Sans Mono"' "$prefix/user.reg" || fail "Wine's font replacements are not in $prefix/user.reg"
}

# The editor under Wine: drawn to a PNG, and opened and closed in a host ten times.
check_editor() {
    wine_font_replacements
    "$native_snapshot" "$work/editor-linux.png" >/dev/null || fail "the native snapshot failed"
    run_windows "$snapshot" "$work/editor-windows.png" </dev/null >/dev/null || fail "the Windows snapshot failed"
    local image
    for image in linux windows; do
        ffmpeg -loglevel error -i "$work/editor-$image.png" -f rawvideo -pix_fmt gray "$work/editor-$image.gray" \
            || fail "ffmpeg could not read $work/editor-$image.png"
        ffprobe -loglevel error -select_streams v -show_entries stream=width,height -of csv=p=0 "$work/editor-$image.png" \
            >"$work/editor-$image.size"
    done
    cmp -s "$work/editor-linux.size" "$work/editor-windows.size" \
        || fail "editor: the Windows snapshot is $(cat "$work/editor-windows.size"), Linux's $(cat "$work/editor-linux.size")"
    # Cells of 16 x 16 pixels; a cell's ink is its pixels more than 48 grey levels away from its
    # most common one (its background). The fonts' shapes differ a little between Wine and Linux,
    # but a cell with ink on one must have at least a third as much on the other: a label or value
    # left undrawn empties its cells.
    local inked
    inked=$(python3 - "$work/editor-linux.gray" "$work/editor-windows.gray" "$(cat "$work/editor-linux.size")" <<'PYTHON'
import collections, sys
width, height = map(int, sys.argv[3].split(","))
def ink(path):
    pixels = open(path, "rb").read()
    cells = {}
    for top in range(0, height, 16):
        for left in range(0, width, 16):
            cell = [pixels[y * width + x] for y in range(top, min(top + 16, height)) for x in range(left, min(left + 16, width))]
            background = collections.Counter(cell).most_common(1)[0][0]
            cells[(left, top)] = sum(abs(p - background) > 48 for p in cell)
    return cells
linux, windows = ink(sys.argv[1]), ink(sys.argv[2])
missing = sorted(c for c in linux if linux[c] >= 4 and windows[c] < linux[c] / 3)
extra = sorted(c for c in windows if windows[c] >= 4 and linux[c] < windows[c] / 3)
for what, cells in (("no ink under Wine where Linux has it", missing), ("ink under Wine where Linux has none", extra)):
    if cells:
        print("editor:", len(cells), "cells of 16 x 16 pixels with", what + ", at (x, y):", cells[:12], file=sys.stderr)
if missing or extra:
    sys.exit(1)
print(sum(linux[c] >= 4 for c in linux))
PYTHON
    ) || fail "editor: the Windows snapshot under Wine is not drawn as Linux's ($work/editor-windows.png, $work/editor-linux.png)"
    step "editor: brineflux-snapshot.exe under Wine draws the editor at Linux's size ($(tr , x <"$work/editor-linux.size")) with its labels and values: ink in all $inked cells of 16 x 16 pixels where Linux's snapshot has it, and nowhere else"

    # A host that opens and closes the editor ten times, each within the time limit: a close that
    # hangs stops the check (and every Wine program with it).
    local cycles=10 limit=120 status=0
    timeout "$limit" "$launcher" "$prefix" "$editor_host" "$vst3" "$cycles" </dev/null >"$work/editor-host.txt" 2>&1 || status=$?
    if [ "$status" != 0 ]; then
        cat "$work/editor-host.txt" >&2
        stop_wine
        [ "$status" = 124 ] && fail "editor: the host under Wine did not open and close the editor $cycles times within $limit s (stopped)"
        fail "editor: the host under Wine failed (exit $status)"
    fi
    [ "$(grep -c ', closed' "$work/editor-host.txt")" = "$cycles" ] || { cat "$work/editor-host.txt" >&2; fail "editor: the host did not close the editor $cycles times"; }
    WINEPREFIX="$prefix" timeout 60 /usr/lib/wine/wineserver -w || { stop_wine; fail "editor: Wine's programs did not end within a minute of the host"; }
    step "editor: a host under Wine (brineflux-editor-host.exe, JUCE's VST3 hosting) opens the editor in a window, $(sed -n '1s/^cycle 1: opened \([0-9]* x [0-9]*\),.*/\1/p' "$work/editor-host.txt"), and closes it, $cycles times, each close returning; every Wine program ended after it"
}

wine_checks() {
    rm -rf "$work"
    mkdir -p "$work"
    # Every program under Wine from here on with the X server of this check: Wine's server of an
    # earlier run (the build's helper) goes first, so that none keeps another display.
    stop_wine
    start_display

    count=$(check_golden_renders run_windows Windows "$render" "$vst3" "$work")
    step "golden: all $count golden renders, rendered on Windows x64 (Wine), are the committed ones byte for byte"

    # The maths functions' digests.
    stride=1009
    "$digest_native" "$stride" >"$work/maths-native.txt"
    run_windows "$digest_windows" "$stride" </dev/null | tr -d '\r' >"$work/maths-windows.txt"
    diff -u "$work/maths-native.txt" "$work/maths-windows.txt" >&2 || fail "maths: Windows differs from $(uname -m) Linux"
    step "maths: Windows gives the same bits as Linux for every 1 in $stride floats of every function ($(wc -l <"$work/maths-native.txt") digests)"

    # A factory preset, rendered by both builds.
    check_preset_render run_windows Windows "$render" "$vst3" "$native_render" "$work"

    # A file name in UTF-8 with letters of three scripts: written under that name, the same bytes
    # as the first golden case.
    name=$(first_golden_case)
    name=${name%%|*}
    utf8_name="$work/Klänge-Ωμέγα-日本語.wav"
    run_windows "$render" --plugin "$vst3" --float --quiet -o "$utf8_name" </dev/null \
        || fail "the Windows render to a UTF-8 file name failed"
    [ -f "$utf8_name" ] || fail "the Windows render did not write $(basename "$utf8_name") under that name: $(ls "$work" | grep -v '\.raw$' | tr '\n' ' ')"
    wav_data "$utf8_name" "$(stat -c %s "$work/$name.golden.raw")" | cmp - "$work/$name.golden.raw" \
        || fail "the render to $(basename "$utf8_name") differs from the golden $name"
    step "UTF-8: a render to $(basename "$utf8_name") is written under that name, the golden $name byte for byte"

    # The module as a host scans it, and a state from Linux to Windows and back, with the knobs of
    # the golden state odd-values.
    if [ -x "$native_render" ]; then
        "$native_render" --plugin "$native_vst3" --describe --space 33.3 --grit 0.1 --drift 99.9 --melt 12.3 \
            --state-out "$work/linux.state" >"$work/describe-linux.txt" || fail "the native --describe failed"
        run_windows "$render" --plugin "$vst3" --describe --state-in "$work/linux.state" --state-out "$work/windows.state" </dev/null |
            tr -d '\r' >"$work/describe-windows.txt" || fail "the Windows --describe failed"
        diff -u "$work/describe-linux.txt" "$work/describe-windows.txt" >&2 || fail "the VST3 module under Wine is not described as on Linux"
        cmp "$work/linux.state" "$work/windows.state" || fail "the state saved under Wine differs from Linux's"
        "$native_render" --plugin "$native_vst3" --describe --state-in "$work/windows.state" | diff -u "$work/describe-linux.txt" - >&2 \
            || fail "the state saved under Wine does not restore the same knobs on Linux"
        step "host: $(sed -n 's/^format *//p' "$work/describe-windows.txt"), $(grep -c '^  ' "$work/describe-windows.txt") parameters, as on Linux; a state saved on Linux restored under Wine and saved again the same bytes, read back on Linux with the same knobs"
    else
        step "host: skipped, no native build in $native (BRINEFLUX_BUILD_DIR)"
    fi

    # The formats through libsndfile and its codecs: lossless files written on Linux by sox and
    # ffmpeg render under Wine to the bytes the native tool renders from them, and each lossless
    # format written under Wine decodes (sox) to the samples of the native tool's file of that
    # format; Ogg Vorbis, MP3 and Opus files decoded under Wine render as long as on Linux (their
    # decoders' floating point need not match Linux's bit for bit).
    if [ -x "$native_render" ]; then
        local formats="$work/formats" f name ext
        mkdir -p "$formats/in" "$formats/linux" "$formats/windows"
        synth=(-D -n -r 48000 -c 2)
        synth_end=(synth 0.4 sine 440 sine 660 gain -6)
        sox "${synth[@]}" -b 16 "$formats/in/flac16.flac" "${synth_end[@]}"
        sox "${synth[@]}" -b 24 "$formats/in/flac24.flac" "${synth_end[@]}"
        sox "${synth[@]}" -b 24 "$formats/in/w64.w64" "${synth_end[@]}"
        sox "${synth[@]}" -b 24 "$formats/in/caf.caf" "${synth_end[@]}"
        sox "${synth[@]}" -b 16 "$formats/in/aiff.aiff" "${synth_end[@]}"
        ffmpeg -loglevel error -i "$formats/in/w64.w64" -c:a pcm_s24le -rf64 always "$formats/in/rf64.wav"
        sox "${synth[@]}" "$formats/in/vorbis.ogg" "${synth_end[@]}"
        sox "${synth[@]}" "$formats/in/mp3.mp3" "${synth_end[@]}"
        ffmpeg -loglevel error -i "$formats/in/w64.w64" -c:a libopus "$formats/in/opus.opus"
        "$native_render" --plugin "$native_vst3" --quiet --jobs 1 -o "$formats/linux/" "$formats"/in/* \
            || fail "formats: the native render of the sox and ffmpeg files failed"
        run_windows "$render" --plugin "$vst3" --quiet --jobs 1 -o "$formats/windows/" "$formats"/in/* </dev/null \
            || fail "formats: the Windows render of the sox and ffmpeg files failed"
        for f in "$formats"/in/*; do
            name=$(basename "${f%.*}")-brineflux.wav
            if [[ $f == *.ogg || $f == *.mp3 || $f == *.opus ]]; then
                [ "$(soxi -s "$formats/linux/$name")" = "$(soxi -s "$formats/windows/$name")" ] \
                    || fail "formats: $(basename "$f") renders $(soxi -s "$formats/windows/$name") frames under Wine, $(soxi -s "$formats/linux/$name") on Linux"
            else
                cmp "$formats/linux/$name" "$formats/windows/$name" || fail "formats: $(basename "$f") renders other bytes under Wine than on Linux"
            fi
        done
        for ext in wav flac w64 caf aiff; do
            "$native_render" --plugin "$native_vst3" --quiet -o "$formats/linux/out.$ext" "$formats/in/flac24.flac" \
                || fail "formats: the native render to .$ext failed"
            run_windows "$render" --plugin "$vst3" --quiet -o "$formats/windows/out.$ext" "$formats/in/flac24.flac" </dev/null \
                || fail "formats: the Windows render to .$ext failed"
            cmp <(sox "$formats/linux/out.$ext" -t s32 -) <(sox "$formats/windows/out.$ext" -t s32 -) \
                || fail "formats: the .$ext written under Wine decodes (sox) to other samples than Linux's"
        done
        step "formats: FLAC 16/24, W64, RF64, CAF and AIFF files from sox and ffmpeg render under Wine to Linux's bytes; WAV, FLAC, W64, CAF and AIFF written under Wine decode (sox) to Linux's samples; Ogg Vorbis, MP3 and Opus inputs render as long as on Linux"
    fi

    if [ -x "$native_snapshot" ]; then
        check_editor
    else
        step "editor: skipped, no native build in $native (BRINEFLUX_BUILD_DIR)"
    fi

    "$here/scripts/make-windows-installer.sh" --test
}

# The runs under Wine are deterministic: their outcome is a function of the Windows and the native
# builds, the golden files, the sources the maths digests compile from, the scripts that run them
# and this machine's packages (the compilers, Wine). A pass is recorded in
# ~/.cache/brineflux/windows/ under the SHA-256 of all of these (scripts/record-key.sh), and a run
# with exactly that key says so on one line instead of running them again. BRINEFLUX_WINDOWS=always
# runs them regardless (and records their pass). Without a native build there is no record.
records="${BRINEFLUX_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/brineflux}/windows"
record=""
if [ -x "$native_render" ] && [ -d "$native_vst3" ]; then
    dpkg-query -W -f '${binary:Package} ${Version}\n' >"$build/windows-packages.txt"
    key=$("$here/scripts/record-key.sh" "$render" "$vst3" "$digest_windows" "$digest_native" \
        "$native_render" "$native_vst3" "$here/source" "$here/tests/maths" "$here/tests/golden" \
        "$here/scripts/check-windows.sh" "$here/scripts/cross-checks.sh" "$launcher" "$build/windows-packages.txt" \
        "$standalone" "$native/presets/vst3" "$here/LICENSE" "$here/scripts/make-windows-installer.sh" "$here/packaging/windows" \
        "$snapshot" "$editor_host" "$native_snapshot" "$here/scripts/third-party-licenses.sh")
    record="$records/$key"
fi
if [ -n "$record" ] && [ -f "$record" ] && [ "${BRINEFLUX_WINDOWS:-}" != always ]; then
    step "golden, maths, preset, UTF-8, host, formats, editor and installer runs hold from the record $key (they passed with these builds, sources and packages; BRINEFLUX_WINDOWS=always runs them again)"
    "$here/scripts/make-windows-installer.sh"
else
    wine_checks
    if [ -n "$record" ]; then
        mkdir -p "$records"
        echo "passed $(date -u +%FT%TZ)" >"$record.tmp.$$"
        mv "$record.tmp.$$" "$record"
    fi
fi

step "passed in $((SECONDS - start)) s (proven under Wine, not on Windows itself)"
