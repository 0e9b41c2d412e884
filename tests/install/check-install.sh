#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
# Checks how Brineflux installs, on the built tree:
#
#   check-install.sh tree BUILD STAGE     cmake --install into STAGE/root (DESTDIR, prefix /usr): the
#                                         bundles, programs and documents land where Linux hosts,
#                                         desktops and users look for them, and nothing else is
#                                         installed; the installed brineflux-render loads the
#                                         installed VST3 module; the installed programs answer
#                                         --help and --version without a display and refuse a bad
#                                         argument.
#   check-install.sh docs BUILD STAGE     on that tree: the manual pages (compressed as Debian
#                                         compresses them, rendering cleanly, every option of
#                                         brineflux-render on its page), the desktop entry and
#                                         AppStream metadata (Debian's validators), the copyright
#                                         file (machine-readable) and the changelog.
#   check-install.sh deb BUILD STAGE      CPack's .deb holds the same files, its control fields
#                                         (maintainer, description) read right, the
#                                         dependencies it computed from the binaries resolve on
#                                         this system, and JACK is suggested, not depended
#                                         on. Leaves the .deb and the .ddeb in STAGE/package.
#   check-install.sh lintian BUILD STAGE  lintian finds no error and no warning in that .deb, and
#                                         overrides nothing but what packaging/lintian-overrides
#                                         ships, if it exists (it does not: nothing needs one).
#   check-install.sh symbols BUILD STAGE  the .deb's binaries are stripped and the .ddeb holds
#                                         their debug information under their build IDs; the
#                                         plug-in's code in it was compiled at -O3; the packaged
#                                         (stripped) render tool and VST3 module render the golden
#                                         demo bit for bit.
#
# STAGE/root is left in place: the DAW tests load the plug-in from it.
set -euo pipefail

usage="usage: check-install.sh tree|docs|deb|lintian|symbols BUILD STAGE"
mode="${1:?$usage}"
build="${2:?$usage}"
stage="${3:?$usage}"
mkdir -p "$stage"
stage="$(cd "$stage" && pwd)"
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"

fail() {
    echo "check-install: $*" >&2
    exit 1
}

# The VST3 module's folder is named for the machine it was built for (x86_64-linux,
# aarch64-linux): the one the build made.
vst3_arch=$(cd "$build/Brineflux_artefacts/Release/VST3/Brineflux.vst3/Contents" 2>/dev/null && ls -d -- *-linux | head -n 1) || true
[ -n "$vst3_arch" ] || vst3_arch="$(uname -m)-linux"

# What an install holds, relative to the root: every file, sorted.
expected_files="usr/bin/brineflux
usr/bin/brineflux-render
usr/lib/lv2/Brineflux-presets.lv2/bitcrushed-hall.ttl
usr/lib/lv2/Brineflux-presets.lv2/broken-radio.ttl
usr/lib/lv2/Brineflux-presets.lv2/dub-siren-echo.ttl
usr/lib/lv2/Brineflux-presets.lv2/endless-wash.ttl
usr/lib/lv2/Brineflux-presets.lv2/faint-room.ttl
usr/lib/lv2/Brineflux-presets.lv2/manifest.ttl
usr/lib/lv2/Brineflux-presets.lv2/pumping-pad.ttl
usr/lib/lv2/Brineflux-presets.lv2/tape-wobble.ttl
usr/lib/lv2/Brineflux-presets.lv2/vocal-throw.ttl
usr/lib/lv2/Brineflux.lv2/dsp.ttl
usr/lib/lv2/Brineflux.lv2/libBrineflux.so
usr/lib/lv2/Brineflux.lv2/manifest.ttl
usr/lib/lv2/Brineflux.lv2/ui.ttl
usr/lib/vst3/Brineflux.vst3/Contents/Resources/moduleinfo.json
usr/lib/vst3/Brineflux.vst3/Contents/$vst3_arch/Brineflux.so
usr/share/applications/audio.varno.Brineflux.desktop
usr/share/doc/brineflux/changelog.gz
usr/share/doc/brineflux/copyright
usr/share/icons/hicolor/scalable/apps/audio.varno.Brineflux.svg
usr/share/man/man1/brineflux-render.1.gz
usr/share/man/man1/brineflux.1.gz
usr/share/metainfo/audio.varno.Brineflux.metainfo.xml
usr/share/vst3/presets/Varno/Brineflux/Bitcrushed Hall.vstpreset
usr/share/vst3/presets/Varno/Brineflux/Broken Radio.vstpreset
usr/share/vst3/presets/Varno/Brineflux/Dub Siren Echo.vstpreset
usr/share/vst3/presets/Varno/Brineflux/Endless Wash.vstpreset
usr/share/vst3/presets/Varno/Brineflux/Faint Room.vstpreset
usr/share/vst3/presets/Varno/Brineflux/Pumping Pad.vstpreset
usr/share/vst3/presets/Varno/Brineflux/Tape Wobble.vstpreset
usr/share/vst3/presets/Varno/Brineflux/Vocal Throw.vstpreset"

# The ELF files among them: what ships stripped, with its debug information in the .ddeb.
binaries="usr/bin/brineflux
usr/bin/brineflux-render
usr/lib/lv2/Brineflux.lv2/libBrineflux.so
usr/lib/vst3/Brineflux.vst3/Contents/$vst3_arch/Brineflux.so"

root="$stage/root"
package_dir="$stage/package"

the_deb() {
    local debs=("$package_dir"/*.deb)
    [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb in $package_dir (install.deb makes it), found: ${debs[*]}"
    echo "${debs[0]}"
}

the_ddeb() {
    local ddebs=("$package_dir"/*.ddeb)
    [ ${#ddebs[@]} -eq 1 ] && [ -f "${ddebs[0]}" ] || fail "expected one .ddeb in $package_dir (install.deb makes it), found: ${ddebs[*]}"
    echo "${ddebs[0]}"
}

# The options that `PROGRAM --help` lists: every -x or --word at the start of an option line or
# after a comma there.
help_options() {
    "$1" --help | grep -E '^ +-' | grep -oE '(^|[ ,])--?[a-z][a-z-]*' | sed 's/^[ ,]*//' | LC_ALL=C sort -u
}

check_tree() {
    rm -rf "$root"
    mkdir -p "$stage"
    DESTDIR="$root" cmake --install "$build" --prefix /usr >"$stage/install.log" || {
        cat "$stage/install.log" >&2
        fail "cmake --install failed"
    }

    local installed
    installed=$(cd "$root" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
    [ "$installed" = "$expected_files" ] || fail "installed files differ from the layout:
$(diff <(echo "$expected_files") <(echo "$installed") || true)"

    for program in usr/bin/brineflux usr/bin/brineflux-render; do
        [ -x "$root/$program" ] || fail "$program is not executable"
    done

    # Installed, the render tool loads the module installed beside it, not the build's.
    local summary
    summary=$("$root/usr/bin/brineflux-render" -o "$stage/demo.wav" 2>&1) || fail "the installed brineflux-render failed:
$summary"
    grep -qF "plug-in   $root/usr/lib/vst3/Brineflux.vst3" <<<"$summary" || fail "the installed brineflux-render did not load the installed module:
$summary"

    # The command lines that the manual pages are made from. The standalone application answers
    # without a display (none is set here), and a bad argument gets one line and status 2, before
    # any window or audio device could be opened.
    local program out status
    for program in brineflux brineflux-render; do
        out=$(env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$root/usr/bin/$program" --version) || fail "$program --version failed"
        [ "$out" = "$program 1.0.0" ] || fail "$program --version printed \"$out\", not \"$program 1.0.0\""
        out=$(env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$root/usr/bin/$program" --help) || fail "$program --help failed"
        grep -q "^Usage: $program " <<<"$out" || fail "$program --help does not start with its usage:
$out"
    done
    for arguments in "--no-such-option" "--help extra" "--version --help" "some-file.wav"; do
        status=0
        # shellcheck disable=SC2086 # the arguments are meant to split
        out=$(env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$root/usr/bin/brineflux" $arguments 2>&1) || status=$?
        [ "$status" -eq 2 ] || fail "brineflux $arguments exited with $status, not 2:
$out"
        [ "$(wc -l <<<"$out")" -eq 1 ] && grep -qE '^brineflux: (unknown option|unexpected argument) .* \(see --help\)$' <<<"$out" \
            || fail "brineflux $arguments did not print one clear error line:
$out"
    done
    echo "installed tree: $(wc -l <<<"$installed") files in $root"
}

check_docs() {
    [ -d "$root/usr" ] || fail "no installed tree in $root (install.tree makes it)"
    local man1="$root/usr/share/man/man1" page program

    for program in brineflux brineflux-render; do
        page="$man1/$program.1.gz"
        gzip -t "$page" || fail "$page is not a valid gzip file"
        # gzip -9n: no file name (flag bit 3 clear), no time stamp, "maximum compression" set.
        local header
        header=$(od -An -tu1 -N9 "$page" | tr -s ' ' | sed 's/^ //')
        read -r -a bytes <<<"$header"
        [ $((bytes[3] & 8)) -eq 0 ] || fail "$page keeps the original file name (compress it with gzip -n)"
        [ "${bytes[4]}${bytes[5]}${bytes[6]}${bytes[7]}" = 0000 ] || fail "$page has a time stamp (compress it with gzip -n)"
        [ "${bytes[8]}" -eq 2 ] || fail "$page is not compressed with gzip -9"

        # man renders it without a warning from groff, and its NAME line gives a what-is entry.
        local warnings whatis
        warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
        [ -z "$warnings" ] || fail "man warns about $page:
$warnings"
        whatis=$(lexgrog "$page" 2>&1) || fail "lexgrog finds no what-is entry in $page: $whatis"
        grep -qF "\"$program - " <<<"$whatis" || fail "$page's what-is entry does not name $program: $whatis"

        # Every option that the program's --help lists appears on its rendered page.
        local rendered option missing=()
        rendered=$(LC_ALL=C MANWIDTH=200 man -l "$page" 2>/dev/null | col -b)
        while read -r option; do
            grep -qE -- "(^|[^a-z-])$option([^a-z-]|\$)" <<<"$rendered" || missing+=("$option")
        done < <(help_options "$root/usr/bin/$program")
        [ ${#missing[@]} -eq 0 ] || fail "$page does not show ${missing[*]}:
$rendered"
        [ "$(help_options "$root/usr/bin/$program" | wc -l)" -ge 2 ] || fail "found no options in $program --help"
    done
    # The render tool's page has its knobs, not only the generic options.
    grep -qE -- '--melt' <(LC_ALL=C man -l "$man1/brineflux-render.1.gz" 2>/dev/null | col -b) || fail "brineflux-render's page lacks --melt"

    # The desktop entry, its icon and the AppStream metadata, as Debian's validators read them.
    local app_id=audio.varno.Brineflux out
    local desktop="$root/usr/share/applications/$app_id.desktop"
    out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate rejects $desktop:
$out"
    [ -z "$out" ] || fail "desktop-file-validate warns about $desktop:
$out"
    grep -qx "Exec=brineflux" "$desktop" || fail "$desktop does not start brineflux"
    [ -x "$root/usr/bin/brineflux" ] || fail "the desktop entry's program is not installed"
    grep -qx "Icon=$app_id" "$desktop" || fail "$desktop does not name the icon $app_id"
    [ -f "$root/usr/share/icons/hicolor/scalable/apps/$app_id.svg" ] || fail "the icon $app_id.svg is not installed"
    local metainfo="$root/usr/share/metainfo/$app_id.metainfo.xml"
    out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli rejects $metainfo:
$out"
    if grep -qE '^[EW]: ' <<<"$out"; then
        fail "appstreamcli warns about $metainfo:
$out"
    fi
    grep -qF "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" || fail "$metainfo does not launch $app_id.desktop"

    # The copyright file, parsed as Debian's machine-readable format (python3-debian, for Debian's
    # own python3, whatever else PATH offers); the changelog, as dpkg reads it.
    local doc="$root/usr/share/doc/brineflux"
    /usr/bin/python3 - "$doc/copyright" <<'PYTHON' || fail "$doc/copyright is not a machine-readable copyright file (see above)"
import sys
from debian.copyright import Copyright, License

with open(sys.argv[1], encoding="utf-8") as f:
    c = Copyright(f, strict=True)

def fault(message):
    sys.exit(f"copyright: {message}")

if c.header.format != "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/":
    fault(f"Format is {c.header.format!r}")
if c.header.upstream_name != "Brineflux":
    fault(f"Upstream-Name is {c.header.upstream_name!r}")
ours = c.find_files_paragraph("source/PluginProcessor.cpp")
if ours is None or ours.license.synopsis != "AGPL-3.0-or-later" or "Varno" not in " ".join(ours.copyright.splitlines()):
    fault("the package's own files are not AGPL-3.0-or-later, Varno")
expected = {
    "juce/modules/juce_core/juce_core.cpp": "AGPL-3.0-only",
    "juce/modules/juce_audio_processors/format_types/VST3_SDK/pluginterfaces/base/funknown.h": "GPL-3.0-only",
    "juce/modules/juce_audio_processors/format_types/VST3_SDK/base/source/fobject.cpp": "BSD-3-Clause",
    "juce/modules/juce_graphics/fonts/harfbuzz/harfbuzz.cc": "MIT-Modern-Variant",
    "juce/modules/juce_graphics/unicode/sheenbidi/Source/SheenBidi.c": "Apache-2.0",
    "juce/modules/juce_audio_processors/format_types/LV2_SDK/lilv/src/world.c": "ISC",
}
for path, licence in expected.items():
    p = c.find_files_paragraph(path)
    if p is None or p.license.synopsis != licence:
        fault(f"{path} is not under {licence}")
# Every licence that a Files paragraph names has its text in a paragraph of its own.
texts = {p.license.synopsis: p.license.text for p in c.all_license_paragraphs()}
for p in c.all_files_paragraphs():
    if not p.license.text and not texts.get(p.license.synopsis):
        fault(f"no text for the licence {p.license.synopsis}")
if "GNU AFFERO GENERAL PUBLIC LICENSE" not in texts.get("AGPL-3.0-or-later", ""):
    fault("the AGPL-3.0-or-later paragraph lacks the licence's text")
PYTHON

    local entry
    gzip -dc "$doc/changelog.gz" >"$stage/changelog"
    entry=$(dpkg-parsechangelog -l "$stage/changelog" -S Version)
    [ "$entry" = 1.0.0 ] || fail "changelog.gz's latest entry is $entry, not 1.0.0"
    echo "documents: manual pages, desktop entry, AppStream metadata, copyright and changelog check out"
}

check_deb() {
    rm -rf "$package_dir"
    mkdir -p "$package_dir"
    cpack --config "$build/CPackConfig.cmake" -B "$package_dir" >"$stage/cpack.log" 2>&1 || {
        cat "$stage/cpack.log" >&2
        fail "cpack failed"
    }

    local deb
    deb=$(the_deb)

    local contents
    contents=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./||' | LC_ALL=C sort)
    [ "$contents" = "$expected_files" ] || fail "the package's files differ from the layout:
$(diff <(echo "$expected_files") <(echo "$contents") || true)"

    [ "$(dpkg-deb -f "$deb" Package)" = brineflux ] || fail "package name is not brineflux"
    [ "$(dpkg-deb -f "$deb" Version)" = 1.0.0 ] || fail "package version is not 1.0.0"
    [ "$(dpkg-deb -f "$deb" Maintainer)" = "Varno <packages@varno.audio>" ] || fail "the maintainer is $(dpkg-deb -f "$deb" Maintainer)"

    # The description as apt show prints it: a synopsis, then indented lines of at most 80
    # columns in two paragraphs, nothing of a CMake list in it.
    local description synopsis
    description=$(dpkg-deb -f "$deb" Description)
    synopsis=$(head -n 1 <<<"$description")
    [ "$synopsis" = "ducked, tempo-synced, reverberant wash effect (VST3, LV2, standalone)" ] || fail "the synopsis is \"$synopsis\""
    ! grep -q ';' <<<"$description" || fail "the description has a ';' in it:
$description"
    local long_lines
    long_lines=$(awk 'length > 80' <<<"$description")
    [ -z "$long_lines" ] || fail "description lines longer than 80 columns:
$long_lines"
    local odd_lines
    odd_lines=$(tail -n +2 <<<"$description" | grep -vxE ' \.| [^ ].*' || true)
    [ -z "$odd_lines" ] || fail "the extended description has lines that are neither text nor a paragraph break:
$odd_lines"
    [ "$(grep -cx ' \.' <<<"$description")" -eq 1 ] || fail "the extended description is not two paragraphs:
$description"
    grep -qF 'Space, Grit, Drift and Melt' <<<"$description" || fail "the description does not name the knobs:
$description"

    local depends
    depends=$(dpkg-deb -f "$deb" Depends)
    for library in libc6 libstdc++6 libfreetype6 libfontconfig1 libsndfile1; do
        case ", $depends," in
            *", $library "* | *", $library,"*) ;;
            *) fail "Depends lacks $library (computed from the binaries): $depends" ;;
        esac
    done

    # Every dependency, with its version bound, is satisfied here: apt would install the package
    # without fetching anything.
    local simulation
    simulation=$(apt-get install --simulate --no-install-recommends "$deb" 2>&1) || fail "the package's dependencies do not resolve:
$simulation"
    grep -qE '^Inst ' <<<"$simulation" || fail "apt would not install the package:
$simulation"
    if grep -E '^Inst ' <<<"$simulation" | grep -vqE '^Inst brineflux(:[a-z0-9]+)? '; then
        fail "installing the package would pull in more than is here:
$simulation"
    fi
    # JACK is loaded when the Standalone runs, where there is one: the package suggests a JACK
    # server and depends on no JACK library.
    case "$depends" in
        *jack*) fail "Depends names a JACK library; the Standalone loads one only where there is one: $depends" ;;
    esac
    [ "$(dpkg-deb -f "$deb" Suggests)" = "jackd2 | pipewire-jack" ] \
        || fail "Suggests is not \"jackd2 | pipewire-jack\": $(dpkg-deb -f "$deb" Suggests)"
    echo "package: $(basename "$deb"), Depends: $depends; Suggests: $(dpkg-deb -f "$deb" Suggests)"
}

check_lintian() {
    local deb report
    deb=$(the_deb)
    # Overridden tags show as O: lines; unused or mismatched overrides show as their own tags.
    report=$(lintian --show-overrides --tag-display-limit 0 "$deb" 2>&1) || true
    echo "$report"
    if grep -qE '^[EW]: ' <<<"$report"; then
        fail "lintian reports errors or warnings for $(basename "$deb")"
    fi
    if grep -qE '^[A-Z]: [^ ]+: (unused-override|mismatched-override) ' <<<"$report"; then
        fail "the package ships overrides that lintian did not use"
    fi
    # The only overrides are the package's own, as shipped: packaging/lintian-overrides, if there
    # is one (there is none while lintian finds nothing to override).
    local shipped="" own=""
    shipped=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/lintian/overrides/brineflux 2>/dev/null) || true
    [ ! -f "$source_dir/packaging/lintian-overrides" ] || own=$(cat "$source_dir/packaging/lintian-overrides")
    [ "$shipped" = "$own" ] || fail "the package's lintian overrides are not packaging/lintian-overrides"
    if [ -z "$own" ] && grep -q '^O: ' <<<"$report"; then
        fail "lintian overrode tags although the package ships no overrides"
    fi
    echo "lintian: no errors or warnings; $(grep -c '^O: ' <<<"$report" || true) overridden"
}

check_symbols() {
    local deb ddeb
    deb=$(the_deb)
    ddeb=$(the_ddeb)
    local unpacked="$stage/unpacked"
    rm -rf "$unpacked"
    mkdir -p "$unpacked/deb" "$unpacked/ddeb"
    dpkg-deb -x "$deb" "$unpacked/deb"
    dpkg-deb -x "$ddeb" "$unpacked/ddeb"

    [ "$(dpkg-deb -f "$ddeb" Package)" = brineflux-dbgsym ] || fail "the .ddeb is not brineflux-dbgsym"
    [ "$(dpkg-deb -f "$ddeb" Depends)" = "brineflux (= 1.0.0)" ] || fail "brineflux-dbgsym does not depend on brineflux (= 1.0.0)"

    local binary file_type build_id debug_file sections debug_sections
    local debug_files=()
    while read -r binary; do
        local shipped="$unpacked/deb/$binary"
        file_type=$(file -b "$shipped")
        grep -q ', stripped' <<<"$file_type" || fail "$binary is not stripped: $file_type"
        sections=$(readelf -SW "$shipped")
        ! grep -qE ' \.(debug_info|symtab) ' <<<"$sections" || fail "$binary still has .debug_info or .symtab"

        build_id=$(readelf -n "$shipped" | sed -n 's/^ *Build ID: *//p')
        [ ${#build_id} -ge 16 ] || fail "$binary has no build ID"
        debug_file="$unpacked/ddeb/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug"
        [ -f "$debug_file" ] || fail "brineflux-dbgsym has no debug file for $binary (build ID $build_id)"
        [ "$(readelf -n "$debug_file" 2>/dev/null | sed -n 's/^ *Build ID: *//p')" = "$build_id" ] || fail "the debug file for $binary has another build ID"
        readelf -p .gnu_debuglink "$shipped" 2>/dev/null | grep -qF "${build_id:2}.debug" || fail "$binary does not link its debug file"

        # The debug file holds the debug information and the symbol table that the binary lost.
        debug_sections=$(readelf -SW "$debug_file" 2>/dev/null)
        grep -E ' \.debug_info ' <<<"$debug_sections" | grep -q PROGBITS || fail "the debug file for $binary has no .debug_info"
        grep -qE ' \.symtab ' <<<"$debug_sections" || fail "the debug file for $binary has no symbol table"
        debug_files+=("$binary=$debug_file")
    done <<<"$binaries"

    # The plug-in's code in each of its three formats was compiled at -O3, without fast-math
    # contraction: the optimisation the golden renders were made with. Debug information records
    # each compilation's options; the last -O counts.
    local entry
    for entry in "${debug_files[@]}"; do
        binary="${entry%%=*}"
        debug_file="${entry#*=}"
        [ "$binary" = usr/bin/brineflux-render ] && continue
        local producer level
        # (awk stops reading at the first match, which ends readelf with SIGPIPE.)
        producer=$(readelf --debug-dump=info --dwarf-depth=1 "$debug_file" 2>/dev/null | awk '
            /DW_AT_producer/ { sub(/.*\): /, ""); producer = $0 }
            /DW_AT_name/ && /source\/PluginProcessor\.cpp/ { print producer; exit }') || true
        [ -n "$producer" ] || fail "no compilation of source/PluginProcessor.cpp in the debug information of $binary"
        level=$(grep -oE '(^| )-O[0-3s]' <<<"$producer" | tail -n 1 | tr -d ' ')
        [ "$level" = -O3 ] || fail "$binary's plug-in code was compiled at ${level:-no -O}, not -O3: $producer"
        grep -q -- '-ffp-contract=off' <<<"$producer" || fail "$binary's plug-in code was compiled without -ffp-contract=off: $producer"
    done

    # The packaged render tool, with the packaged (stripped) module beside it, renders the demo as
    # this release rendered it: the first second of tests/golden/renders/demo-defaults.wav.
    local golden="$source_dir/tests/golden/renders/demo-defaults.wav" rendered="$stage/packaged-demo.wav" summary
    summary=$("$unpacked/deb/usr/bin/brineflux-render" --float -o "$rendered" 2>&1) || fail "the packaged brineflux-render failed:
$summary"
    grep -qF "plug-in   $unpacked/deb/usr/lib/vst3/Brineflux.vst3" <<<"$summary" || fail "the packaged brineflux-render did not load the packaged module:
$summary"
    python3 - "$golden" "$rendered" <<'PYTHON' || fail "the packaged binaries do not render the golden demo bit for bit"
import struct
import sys

def chunks(path):
    blob = open(path, "rb").read()
    found, pos = {}, 12
    while pos + 8 <= len(blob):
        tag, size = blob[pos : pos + 4], struct.unpack("<I", blob[pos + 4 : pos + 8])[0]
        found.setdefault(tag, blob[pos + 8 : pos + 8 + size])
        pos += 8 + size + (size & 1)
    return found

golden, rendered = chunks(sys.argv[1]), chunks(sys.argv[2])
if golden[b"fmt "][:16] != rendered[b"fmt "][:16]:
    sys.exit("the render's format differs from the golden file's")
want, got = golden[b"data"], rendered[b"data"]
if got[: len(want)] != want:
    first = next(i for i in range(0, len(want), 4) if got[i : i + 4] != want[i : i + 4])
    sys.exit(f"first difference at sample {first // 4} (interleaved)")
PYTHON
    echo "debug symbols: $(wc -l <<<"$binaries") stripped binaries, each with its debug file in $(basename "$ddeb"); -O3; golden demo bit for bit"
}

case "$mode" in
    tree) check_tree ;;
    docs) check_docs ;;
    deb) check_deb ;;
    lintian) check_lintian ;;
    symbols) check_symbols ;;
    *) fail "unknown mode $mode ($usage)" ;;
esac
