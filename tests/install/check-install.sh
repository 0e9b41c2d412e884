#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
# Checks how Brineflux installs, on the built tree:
#
#   check-install.sh tree BUILD STAGE   cmake --install into STAGE/root (DESTDIR, prefix /usr): the
#                                       bundles and programs land where Linux hosts and users look
#                                       for them, and nothing else is installed; the installed
#                                       brineflux-render loads the installed VST3 module.
#   check-install.sh deb BUILD STAGE    CPack's .deb holds the same files, and the dependencies it
#                                       computed from the binaries resolve on this system.
#
# STAGE/root is left in place: the DAW tests load the plug-in from it.
set -euo pipefail

mode="${1:?usage: check-install.sh tree|deb BUILD STAGE}"
build="${2:?usage: check-install.sh tree|deb BUILD STAGE}"
stage="${3:?usage: check-install.sh tree|deb BUILD STAGE}"

fail() {
    echo "check-install: $*" >&2
    exit 1
}

# What an install holds, relative to the root: every file, sorted.
expected_files="usr/bin/brineflux
usr/bin/brineflux-render
usr/lib/lv2/Brineflux.lv2/dsp.ttl
usr/lib/lv2/Brineflux.lv2/libBrineflux.so
usr/lib/lv2/Brineflux.lv2/manifest.ttl
usr/lib/lv2/Brineflux.lv2/ui.ttl
usr/lib/vst3/Brineflux.vst3/Contents/Resources/moduleinfo.json
usr/lib/vst3/Brineflux.vst3/Contents/x86_64-linux/Brineflux.so"

check_tree() {
    rm -rf "$stage/root"
    mkdir -p "$stage"
    DESTDIR="$stage/root" cmake --install "$build" --prefix /usr >"$stage/install.log" || {
        cat "$stage/install.log" >&2
        fail "cmake --install failed"
    }

    local installed
    installed=$(cd "$stage/root" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
    [ "$installed" = "$expected_files" ] || fail "installed files differ from the layout:
$(diff <(echo "$expected_files") <(echo "$installed") || true)"

    for program in usr/bin/brineflux usr/bin/brineflux-render; do
        [ -x "$stage/root/$program" ] || fail "$program is not executable"
    done

    # Installed, the render tool loads the module installed beside it, not the build's.
    local summary
    summary=$("$stage/root/usr/bin/brineflux-render" -o "$stage/demo.wav" 2>&1) || fail "the installed brineflux-render failed:
$summary"
    grep -qF "plug-in   $stage/root/usr/lib/vst3/Brineflux.vst3" <<<"$summary" || fail "the installed brineflux-render did not load the installed module:
$summary"
    echo "installed tree: $(wc -l <<<"$installed") files in $stage/root"
}

check_deb() {
    rm -rf "$stage/package"
    mkdir -p "$stage/package"
    cpack --config "$build/CPackConfig.cmake" -B "$stage/package" >"$stage/cpack.log" 2>&1 || {
        cat "$stage/cpack.log" >&2
        fail "cpack failed"
    }

    local debs deb
    debs=("$stage"/package/*.deb)
    [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb in $stage/package, found: ${debs[*]}"
    deb="${debs[0]}"

    local contents
    contents=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./||' | LC_ALL=C sort)
    [ "$contents" = "$expected_files" ] || fail "the package's files differ from the layout:
$(diff <(echo "$expected_files") <(echo "$contents") || true)"

    [ "$(dpkg-deb -f "$deb" Package)" = brineflux ] || fail "package name is not brineflux"
    [ "$(dpkg-deb -f "$deb" Version)" = 1.0.0 ] || fail "package version is not 1.0.0"

    local depends
    depends=$(dpkg-deb -f "$deb" Depends)
    for library in libc6 libstdc++6 libfreetype6 libfontconfig1; do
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
    if grep -E '^Inst ' <<<"$simulation" | grep -vqE '^Inst brineflux '; then
        fail "installing the package would pull in more than is here:
$simulation"
    fi
    echo "package: $(basename "$deb"), Depends: $depends"
}

case "$mode" in
    tree) check_tree ;;
    deb) check_deb ;;
    *) fail "unknown mode $mode (tree or deb)" ;;
esac
