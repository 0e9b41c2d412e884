#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
# Writes THIRD-PARTY-LICENSES.txt, which the Windows installer and zip carry beside LICENSE.txt:
# the licence terms of the third-party code that the Windows programs link in statically, as
# Debian ships them, each taken from the package the build took that code from:
#
#   MinGW-w64's runtime and winpthread   /usr/share/doc/mingw-w64-x86-64-dev/copyright
#   GCC's libstdc++ and libgcc           /usr/share/doc/gcc-mingw-w64-base/copyright (GPL 3 with
#                                        the GCC Runtime Library Exception, whose text it holds)
#   libsndfile, FLAC, libogg, libvorbis, opus, mpg123, LAME, libpng, expat
#                                        debian/copyright of each source package, kept in its
#                                        prefix by scripts/build-mingw-libraries.sh
#   zlib                                 /usr/share/doc/libz-mingw-w64-dev/copyright
#   JUCE                                 debian/copyright of Debian's juce source package, in the
#                                        tree that scripts/fetch-juce.sh unpacked
#
# followed by the full text of every licence in /usr/share/common-licenses that those files name
# but do not quote (a Windows user has no such folder). Nothing is fetched from anywhere else.
# The same packages give the same bytes; lines end in CR LF, as Windows' Notepad wants them.
#
#   scripts/third-party-licenses.sh OUTPUT
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

fail() {
    echo "third-party-licenses: $*" >&2
    exit 1
}
[ $# -eq 1 ] || { echo "usage: scripts/third-party-licenses.sh OUTPUT" >&2; exit 2; }
output="$1"

# The prefix of a library that scripts/build-mingw-libraries.sh built.
prefixes=$("$here/scripts/build-mingw-libraries.sh" 2>/dev/null) || fail "scripts/build-mingw-libraries.sh failed"
prefix_of() {
    grep "/mingw-$1-[^/]*\$" <<<"$prefixes" | head -n 1
}
juce_tree=$("$here/scripts/fetch-juce.sh" --windows 2>/dev/null | tail -n 1) || fail "scripts/fetch-juce.sh --windows failed"
package_version() {
    dpkg-query -W -f '${Version}' "$1" 2>/dev/null || fail "the Debian package $1 is not installed (scripts/setup.sh --windows)"
}

# name | what of it the programs hold | where it comes from | its copyright file
components=(
    "MinGW-w64 runtime and winpthread|the start-up code, C runtime glue and POSIX threads of every program|Debian package mingw-w64-x86-64-dev $(package_version mingw-w64-x86-64-dev)|/usr/share/doc/mingw-w64-x86-64-dev/copyright"
    "GCC runtime (libstdc++, libgcc)|the C++ standard library and the compiler's support code, under the GCC Runtime Library Exception|Debian package gcc-mingw-w64-base $(package_version gcc-mingw-w64-base)|/usr/share/doc/gcc-mingw-w64-base/copyright"
)
for library in "libsndfile|libsndfile|reading and writing audio files (brineflux-render)" \
    "flac|FLAC|the FLAC codec (brineflux-render)" "libogg|libogg|the Ogg container (brineflux-render)" \
    "libvorbis|libvorbis|the Vorbis codec (brineflux-render)" "opus|opus|the Opus codec (brineflux-render)" \
    "mpg123|mpg123|the MP3 decoder (brineflux-render)" "lame|LAME|the MP3 encoder (brineflux-render)" \
    "libpng1.6|libpng|PNG images (brineflux-render's plots)" "expat|expat|the check of a saved state (the plug-in)"; do
    IFS='|' read -r package name role <<<"$library"
    prefix=$(prefix_of "$package")
    [ -n "$prefix" ] || fail "no prefix of $package among scripts/build-mingw-libraries.sh's"
    version=${prefix##*/mingw-"$package"-}
    version=${version%-*}
    components+=("$name|$role|Debian source package $package $version, built for Windows by scripts/build-mingw-libraries.sh|$prefix/debian-copyright")
done
components+=(
    "zlib|compression, for libpng|Debian package libz-mingw-w64-dev $(package_version libz-mingw-w64-dev)|/usr/share/doc/libz-mingw-w64-dev/copyright"
    "JUCE|the framework of the plug-in and the programs; its VST3 SDK and its other bundled code|Debian source package juce $(basename "$juce_tree" | sed -n 's/^juce-\([^-]*-[^-]*\)-.*/\1/p')|$juce_tree/debian/copyright"
)

rule="================================================================================"
tmp="$output.tmp.$$"
trap 'rm -f "$tmp"' EXIT
{
    echo "Third-party software in Brineflux for Windows"
    echo
    echo "Brineflux itself is under the GNU Affero General Public License, version 3 or"
    echo "later (LICENSE.txt). Its Windows programs (Brineflux.exe, brineflux-render.exe"
    echo "and Brineflux.vst3) link in the third-party code below. Each part's licence terms"
    echo "follow as Debian ships them, in the copyright file of the Debian package that the"
    echo "build took the code from; after them, the full text of each licence that those"
    echo "files name."
    echo
    for component in "${components[@]}"; do
        IFS='|' read -r name role source _ <<<"$component"
        echo "  - $name: $role"
    done
    for component in "${components[@]}"; do
        IFS='|' read -r name role source file <<<"$component"
        [ -s "$file" ] || fail "no copyright file for $name at $file"
        echo
        echo "$rule"
        echo "$name"
        echo "From: $source"
        echo "$rule"
        echo
        cat "$file"
    done
} >"$tmp"

# The licences of /usr/share/common-licenses that the files name, once each (GPL and LGPL are
# Debian's links to GPL-3 and LGPL-3).
licences=$(grep -o '/usr/share/common-licenses/[A-Za-z0-9.+_-]*[A-Za-z0-9+]' "$tmp" | sort -u |
    while read -r path; do [ -f "$path" ] && basename "$(readlink -f "$path")"; done | sort -u)
[ -n "$licences" ] || fail "the copyright files name no licence in /usr/share/common-licenses"
{
    echo
    echo "$rule"
    echo "The licences named above (Debian's /usr/share/common-licenses):"
    sed 's/^/  - /' <<<"$licences"
    echo "$rule"
    for licence in $licences; do
        echo
        echo "$rule"
        echo "$licence"
        echo "$rule"
        echo
        cat "/usr/share/common-licenses/$licence"
    done
} >>"$tmp"
sed -i 's/\r*$/\r/' "$tmp"
mv "$tmp" "$output"
trap - EXIT
