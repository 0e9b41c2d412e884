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
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    "$wine" wineboot --init >/dev/null 2>&1 || true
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
