#!/bin/sh
# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
# Runs a Windows program of the Windows cross build under Debian's wine64, in a Wine prefix of the
# build's own, with Wine's own messages off:
#
#   cmake/wine-launcher.sh PREFIX PROGRAM.exe [ARGUMENT ...]
#
# The build runs JUCE's VST3 helper through it (cmake/x86_64-w64-mingw32.cmake names it as the
# emulator), and scripts/check-windows.sh runs the tools through it. An argument that is an absolute
# Linux path (/work/...) is handed over as the same file on Wine's drive Z: (Z:/work/...), which
# maps the Linux root: a Windows program reads /work/... as a path relative to its drive. The
# separators stay forward slashes, as CMake hands paths to programs on Windows itself (the VST3
# SDK's module-info tool takes the module's name from after the last forward slash).
set -eu
[ $# -ge 2 ] || { echo "usage: wine-launcher.sh PREFIX PROGRAM [ARGUMENT ...]" >&2; exit 2; }
WINEPREFIX="$1"
shift
case "$WINEPREFIX" in
    /*) ;;
    *) WINEPREFIX="$PWD/$WINEPREFIX" ;;
esac
export WINEPREFIX
export WINEDEBUG=-all
# No prompts to install Wine's .NET and HTML engines into a new prefix.
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64) || { echo "wine-launcher: wine64 not found (scripts/setup.sh --windows)" >&2; exit 1; }
wineserver="$(dirname "$wine")/wineserver"
[ -x "$wineserver" ] || wineserver=$(command -v wineserver) || { echo "wine-launcher: wineserver not found (scripts/setup.sh --windows)" >&2; exit 1; }

# The prefix is made once, by the first program run in it, and counts as made only when Wine's
# start-up has finished in it (every program of its boot ended, the registry written) and its
# system folder holds kernel32.dll: a prefix that a boot left half-made (killed, or failed) would
# fail every program later with "could not load kernel32.dll". A lock keeps two programs started
# at once (by a parallel build) from making it together; a prefix without the mark, such as one
# left by an interrupted boot, is made again from nothing, once more if the first boot fails, and
# the boot's own messages are shown if that fails too.
ready="$WINEPREFIX/.prefix-ready"
make_prefix() {
    "$wineserver" -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    WINEDEBUG=fixme-all "$wine" wineboot --init >"$boot_log" 2>&1 </dev/null \
        && timeout 120 "$wineserver" -w \
        && [ -f "$WINEPREFIX/drive_c/windows/system32/kernel32.dll" ] \
        && touch "$ready"
}
if [ ! -f "$ready" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    boot_log="$WINEPREFIX.boot.log"
    exec 9>"$WINEPREFIX.lock"
    flock 9
    if [ ! -f "$ready" ]; then
        make_prefix || make_prefix || {
            echo "wine-launcher: Wine could not make its prefix in $WINEPREFIX; what its boot printed:" >&2
            cat "$boot_log" >&2
            exit 1
        }
    fi
    exec 9>&-
fi

program="$1"
shift
for argument in "$@"; do
    case "$argument" in
        /*) argument="Z:$argument" ;;
    esac
    set -- "$@" "$argument"
    shift
done
exec "$wine" "$program" "$@"
