#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
# What a Windows user downloads, made from the Windows build (BRINEFLUX_WINDOWS_BUILD_DIR, default
# build-windows/) and the native build's factory presets (BRINEFLUX_BUILD_DIR, default build/; the
# saved state is the same bytes on both), into <windows build>/packages/:
#
#   Brineflux-<version>-windows-x64-setup.exe   the installer (Debian's NSIS, packaging/windows/
#                                               Brineflux.nsi): see docs/packaging.md for its files
#   Brineflux-<version>-windows-x64.zip         the same files, for those who install by hand
#
# The programs in both are stripped. Both are reproducible: the same builds make the same bytes (no
# file times in either).
#
#   scripts/make-windows-installer.sh          make them
#   scripts/make-windows-installer.sh --test   make them, then, under Wine in the Windows build's
#                                              own prefix: install silently, check every file where
#                                              it belongs, render a golden case with the installed
#                                              render tool and VST3 bundle, uninstall silently and
#                                              check that nothing of it is left
#
# scripts/check-windows.sh runs it; it prints one line per check and exits non-zero at the first
# fault.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BRINEFLUX_WINDOWS_BUILD_DIR:-$here/build-windows}"
native="${BRINEFLUX_BUILD_DIR:-$here/build}"
out="$build/packages"
stage="$out/stage"

fail() {
    echo "check-windows: $*" >&2
    exit 1
}
step() {
    echo "check-windows: $*"
}
# The golden render cases and WAV samples, as the cross builds' checks read them.
source "$here/scripts/cross-checks.sh"

test_it=0
case "${1:-}" in
    "") ;;
    --test) test_it=1 ;;
    *) echo "usage: scripts/make-windows-installer.sh [--test]" >&2; exit 2 ;;
esac

version=$(sed -n 's/^project(Brineflux VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")
[ -n "$version" ] || fail "no version in CMakeLists.txt's project()"
name="Brineflux-$version-windows-x64"
installer="$out/$name-setup.exe"
zipfile="$out/$name.zip"

vst3="$build/Brineflux_artefacts/Release/VST3/Brineflux.vst3"
presets="$native/presets/vst3"
sources=("$build/Brineflux_artefacts/Release/Standalone/Brineflux.exe" "$build/tools/render/brineflux-render.exe"
    "$vst3/Contents/x86_64-win/Brineflux.vst3" "$vst3/Contents/Resources/moduleinfo.json" "$here/LICENSE")
for f in "${sources[@]}"; do
    [ -f "$f" ] || fail "no $f: build for Windows first (scripts/check-windows.sh)"
done
compgen -G "$presets/*.vstpreset" >/dev/null || fail "no factory presets in $presets: build natively first (scripts/configure-and-build.sh)"

# The staged tree, laid out as the zip has it.
rm -rf "$stage"
mkdir -p "$stage/Brineflux.vst3/Contents/x86_64-win" "$stage/Brineflux.vst3/Contents/Resources" "$stage/Presets"
cp "${sources[0]}" "${sources[1]}" "$stage/"
cp "${sources[2]}" "$stage/Brineflux.vst3/Contents/x86_64-win/"
cp "${sources[3]}" "$stage/Brineflux.vst3/Contents/Resources/"
cp "$here/LICENSE" "$stage/LICENSE.txt"
# The licences of the third-party code linked into the programs, from Debian's copyright files.
"$here/scripts/third-party-licenses.sh" "$stage/THIRD-PARTY-LICENSES.txt"
# The programs without their debug information (which stays in the build), as the .deb ships them;
# with a PE time stamp of 0 rather than the time of stripping.
for f in "$stage/Brineflux.exe" "$stage/brineflux-render.exe" "$stage/Brineflux.vst3/Contents/x86_64-win/Brineflux.vst3"; do
    SOURCE_DATE_EPOCH=0 x86_64-w64-mingw32-strip --strip-unneeded "$f"
done
cp "$presets"/*.vstpreset "$stage/Presets/"
cat >"$stage/README.txt" <<TEXT
Brineflux $version for Windows x64, to install by hand (the installer
$name-setup.exe does the same for you):

  Brineflux.vst3          to C:\\Program Files\\Common Files\\VST3\\
  Brineflux.exe           the Standalone, and brineflux-render.exe, the render
                          tool, anywhere (the installer uses C:\\Program Files\\Brineflux\\)
  Presets\\*.vstpreset     to C:\\ProgramData\\VST3 Presets\\Varno\\Brineflux\\

Then rescan plug-ins in your DAW: Brineflux appears as BRINEFLUX by Varno.
brineflux-render.exe --help says how to render files; it loads the Brineflux.vst3
beside it, or else the one in C:\\Program Files\\Common Files\\VST3\\ (or any
other given with --plugin).
LICENSE.txt: GNU Affero General Public License, version 3 or later.
THIRD-PARTY-LICENSES.txt: the licences of the libraries built into the programs.
TEXT
sed -i 's/$/\r/' "$stage/README.txt"

# The preset files by name, for the installer to install and the uninstaller to remove.
{
    echo "!macro BRINEFLUX_INSTALL_PRESETS"
    for f in "$stage"/Presets/*.vstpreset; do echo "  File \"\${STAGE}\\Presets\\$(basename "$f")\""; done
    echo "!macroend"
    echo "!macro BRINEFLUX_REMOVE_PRESETS"
    for f in "$stage"/Presets/*.vstpreset; do echo "  Delete \"\${PRESETS_ROOT}\\Varno\\Brineflux\\$(basename "$f")\""; done
    echo "!macroend"
} >"$out/files.nsh"
size_kb=$(du -sk --apparent-size "$stage" | cut -f1)

# Made again only when a staged file, the .nsi, this script or NSIS changed: the same inputs make
# the same bytes, and compressing them takes most of this script's time.
inputs=$(
    cd "$stage" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum
    cat "$here/packaging/windows/Brineflux.nsi" "$out/files.nsh" "$here/scripts/make-windows-installer.sh" | sha256sum
    makensis -VERSION
    python3 --version
)
stamp="$out/inputs.sha256"
if [ -f "$installer" ] && [ -f "$zipfile" ] && [ -f "$stamp" ] && [ "$(sha256sum <<<"$inputs")" = "$(cat "$stamp")" ]; then
    made="the same files as before"
else
    rm -f "$stamp"
    makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$stage" -DFILES="$out/files.nsh" -DSIZE_KB="$size_kb" \
        -DOUTFILE="$installer.tmp" "$here/packaging/windows/Brineflux.nsi" >"$out/makensis.log" 2>&1 \
        || { cat "$out/makensis.log" >&2; fail "makensis failed"; }
    mv "$installer.tmp" "$installer"

    # The zip: one folder, the files in name order, every time stamp 1980-01-01.
    python3 - "$stage" "$zipfile.tmp" "$name" <<'PYTHON'
import os, sys, zipfile
stage, target, top = sys.argv[1:]
paths = sorted(os.path.relpath(os.path.join(d, f), stage) for d, _, files in os.walk(stage) for f in files)
with zipfile.ZipFile(target, "w") as archive:
    for path in paths:
        info = zipfile.ZipInfo(top + "/" + path.replace(os.sep, "/"), (1980, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        info.external_attr = 0o644 << 16
        with open(os.path.join(stage, path), "rb") as f:
            archive.writestr(info, f.read(), compresslevel=9)
PYTHON
    mv "$zipfile.tmp" "$zipfile"
    sha256sum <<<"$inputs" >"$stamp"
    made="made"
fi
step "installer: $(basename "$installer") ($(($(stat -c %s "$installer") / 1024)) KiB) and $(basename "$zipfile") ($(($(stat -c %s "$zipfile") / 1024)) KiB), $(find "$stage" -type f | wc -l) files each, $made"

# The licences beside the programs in both: Brineflux's, and the Debian copyright file of each
# piece of third-party code that they link in (the installer's copy is checked once installed).
listing=$(python3 -m zipfile -l "$zipfile")
for f in LICENSE.txt THIRD-PARTY-LICENSES.txt; do
    grep -qF "$name/$f " <<<"$listing" || fail "$(basename "$zipfile") has no $name/$f"
done
licences="$stage/THIRD-PARTY-LICENSES.txt"
for part in "MinGW-w64 runtime and winpthread" "GCC runtime (libstdc++, libgcc)" libsndfile FLAC libogg libvorbis opus mpg123 \
    LAME libpng expat zlib JUCE; do
    # Its section: a rule, its name, where it comes from, a rule, an empty line, its copyright file.
    awk -v part="$part" '
        { sub(/\r$/, "") }
        /^====/ { if (section == 4) { section = 5; next } }
        section == 5 { if ($0 == "") { section = 6; next } }
        section == 6 { found = ($0 != ""); exit }
        /^From: / && section == 2 { section = 4; next }
        { section = ($0 == part && previous ~ /^====/) ? 2 : 0; previous = $0 }
        END { exit !found }' "$licences" || fail "THIRD-PARTY-LICENSES.txt has no copyright file of $part"
done
grep -q "GCC RUNTIME LIBRARY EXCEPTION" "$licences" || fail "THIRD-PARTY-LICENSES.txt lacks the GCC Runtime Library Exception"
step "licences: LICENSE.txt and THIRD-PARTY-LICENSES.txt ($(($(stat -c %s "$licences") / 1024)) KiB: the Debian copyright files of winpthread, GCC's runtime, libsndfile, FLAC, libogg, libvorbis, opus, mpg123, LAME, libpng, expat, zlib and JUCE, and the $(grep -c '^  - ' <(sed -n '/^The licences named above/,$p' "$licences" | tr -d '\r')) licences they name) in both"

[ "$test_it" = 1 ] || exit 0

# Under Wine, in the Windows build's own prefix (that of scripts/check-windows.sh), as
# cmake/wine-launcher.sh runs programs, and without Wine's menu builder, which would copy the
# Start-menu entry into this machine's desktop menus.
prefix="$build/wine-prefix"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64)
[ -f "$prefix/.prefix-ready" ] || "$here/cmake/wine-launcher.sh" "$prefix" cmd /c exit >/dev/null 2>&1 || true
drive_c="$prefix/drive_c"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Brineflux'
app="$drive_c/Program Files/Brineflux"
bundle="$drive_c/Program Files/Common Files/VST3/Brineflux.vst3"
preset_dir="$drive_c/ProgramData/VST3 Presets/Varno/Brineflux"
shortcut="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Brineflux.lnk"
# Wait for every program in the prefix to end (an NSIS uninstaller runs on from a copy of itself).
wait_wine() {
    timeout 300 /usr/lib/wine/wineserver -w || fail "Wine's programs did not end within 5 minutes"
}

# What an earlier, failed run may have left.
rm -rf "$app" "$bundle" "$drive_c/ProgramData/VST3 Presets/Varno" "$shortcut"
rmdir "$drive_c/Program Files/Common Files/VST3" "$drive_c/ProgramData/VST3 Presets" 2>/dev/null || true
"$wine" reg delete "$key" /f >/dev/null 2>&1 || true
# The shared folders that were there before (the uninstaller removes them only when it made them).
had_vst3=0 had_presets=0
[ -d "$drive_c/Program Files/Common Files/VST3" ] && had_vst3=1
[ -d "$drive_c/ProgramData/VST3 Presets" ] && had_presets=1

"$wine" "$installer" /S </dev/null || fail "the silent install failed (exit $?)"
wait_wine

# Every file where it belongs, the same bytes as the staged ones, and nothing else in its folders.
expected=$(
    for f in Brineflux.exe brineflux-render.exe LICENSE.txt THIRD-PARTY-LICENSES.txt Uninstall.exe; do echo "$app/$f"; done
    echo "$bundle/Contents/x86_64-win/Brineflux.vst3"
    echo "$bundle/Contents/Resources/moduleinfo.json"
    for f in "$stage"/Presets/*.vstpreset; do echo "$preset_dir/$(basename "$f")"; done
    echo "$shortcut"
)
found=$(find "$app" "$bundle" "$preset_dir" -type f 2>/dev/null; [ -f "$shortcut" ] && echo "$shortcut")
diff <(sort <<<"$expected") <(sort <<<"$found") >&2 || fail "the installed files are not the expected ones (< missing, > extra)"
for pair in "Brineflux.exe|$app/Brineflux.exe" "brineflux-render.exe|$app/brineflux-render.exe" "LICENSE.txt|$app/LICENSE.txt" \
    "THIRD-PARTY-LICENSES.txt|$app/THIRD-PARTY-LICENSES.txt" \
    "Brineflux.vst3/Contents/x86_64-win/Brineflux.vst3|$bundle/Contents/x86_64-win/Brineflux.vst3" \
    "Brineflux.vst3/Contents/Resources/moduleinfo.json|$bundle/Contents/Resources/moduleinfo.json"; do
    cmp "$stage/${pair%%|*}" "${pair#*|}" || fail "${pair#*|} differs from the build's"
done
for f in "$stage"/Presets/*.vstpreset; do
    cmp "$f" "$preset_dir/$(basename "$f")" || fail "the installed preset $(basename "$f") differs from the build's"
done
uninstall=$("$wine" reg query "$key" /v UninstallString 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_SZ *//p')
[ "$uninstall" = '"C:\Program Files\Brineflux\Uninstall.exe"' ] || fail "no uninstaller under Add/Remove Programs ($key UninstallString: '$uninstall')"
step "installer: a silent install puts the $(wc -l <<<"$expected") files where they belong (Program Files\\Brineflux, Common Files\\VST3, ProgramData\\VST3 Presets\\Varno\\Brineflux, the Start menu), the build's bytes, and registers its uninstaller"

# The installed render tool renders the first golden case with the VST3 bundle it finds by itself:
# the one installed in Common Files\VST3, where VST3 hosts look.
case_line=$(first_golden_case)
golden_name=${case_line%%|*}
read -r -a args <<<"${case_line#*|}"
rendered="$out/installed-$golden_name.wav"
rm -f "$rendered"
"$wine" 'C:\Program Files\Brineflux\brineflux-render.exe' --float --quiet -o "Z:$rendered" "${args[@]}" </dev/null \
    || fail "the installed render tool failed"
wav_data "$here/tests/golden/renders/$golden_name.wav" >"$out/installed-$golden_name.golden.raw"
wav_data "$rendered" "$(stat -c %s "$out/installed-$golden_name.golden.raw")" | cmp - "$out/installed-$golden_name.golden.raw" \
    || fail "the installed render tool's $golden_name differs from tests/golden/renders/$golden_name.wav"
step "installer: the installed brineflux-render.exe, finding the installed VST3 bundle by itself, renders the golden $golden_name byte for byte"

# The uninstaller as Add/Remove Programs runs it, silently: nothing of it is left.
"$wine" 'C:\Program Files\Brineflux\Uninstall.exe' /S </dev/null || fail "the silent uninstall failed (exit $?)"
wait_wine
left=$(find "$app" "$bundle" "$drive_c/ProgramData/VST3 Presets/Varno" "$shortcut" 2>/dev/null || true)
[ "$had_vst3" = 1 ] || [ ! -d "$drive_c/Program Files/Common Files/VST3" ] || left+=$'\n'"$drive_c/Program Files/Common Files/VST3"
[ "$had_presets" = 1 ] || [ ! -d "$drive_c/ProgramData/VST3 Presets" ] || left+=$'\n'"$drive_c/ProgramData/VST3 Presets"
[ -z "$left" ] || fail "the uninstaller left: $left"
"$wine" reg query "$key" >/dev/null 2>&1 && fail "the uninstaller left the registry key $key"
step "installer: the silent uninstall removes every file, folder and the registry key it made"
