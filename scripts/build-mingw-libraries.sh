#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
# The C libraries that the Windows cross build links and Debian has no MinGW package of, built from
# Debian's own source packages with the MinGW-w64 cross compiler, static, into one prefix in the
# cache (~/.cache/brineflux/), with their CMake packages and pkg-config files, where
# cmake/x86_64-w64-mingw32.cmake finds them as the Linux build finds the system's:
#
#   expat        the saved state is checked with expat before JUCE reads it (source/StateDocument.h)
#   libpng1.6    JUCE's PNG writer (brineflux-snapshot's picture, brineflux-render's --plot): Debian's
#                JUCE is repacked without its bundled copy, and reads the system's libpng instead
#
# Each source package is the one this machine's Debian release carries (its deb-src index, read
# through a private apt configuration: the system's apt setup is not touched; apt checks the files
# against the archive's signed index), unpacked with dpkg-source -x (Debian's patches applied), and
# compiled like the plug-in's code: no fast-math, no contraction into fused multiply-adds.
#
#   scripts/build-mingw-libraries.sh    build (or find in the cache); print the prefix's path
#
# Prints the path on its last line of standard output.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

libraries=(expat libpng1.6)

fail() {
    echo "build-mingw-libraries: $1" >&2
    [ $# -gt 1 ] && echo "build-mingw-libraries: what to do: $2" >&2
    exit 1
}
[ $# -eq 0 ] || { echo "usage: scripts/build-mingw-libraries.sh" >&2; exit 2; }
command -v x86_64-w64-mingw32-gcc-posix >/dev/null || fail "the MinGW-w64 cross compiler is missing" "scripts/setup.sh --windows"

cache_root="${BRINEFLUX_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/brineflux}"
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
[ -n "$codename" ] || fail "no release code name in /etc/os-release"

mkdir -p "$cache_root"
exec 9>"$cache_root/.build-mingw-libraries.lock"
flock 9

# The private apt configuration: this release's source index.
work="$cache_root/apt-$codename-src"
apt_private=(
    -o "Dir::Etc::SourceList=$work/sources.list"
    -o "Dir::Etc::SourceParts=$work/sources.list.d"
    -o "Dir::State::Lists=$work/lists"
    -o "Dir::Cache::Archives=$work/archives"
    -o "Dir::Cache::pkgcache="
    -o "Dir::Cache::srcpkgcache="
    -o "APT::Sandbox::User=root"
)
index_read=0
read_index() {
    [ "$index_read" = 0 ] || return 0
    local archive keyring=/usr/share/keyrings/debian-archive-keyring.gpg
    archive=$("$here/scripts/debian-archive.sh") || fail "no Debian archive to fetch sources from" "add one to apt's sources"
    mkdir -p "$work/lists/partial" "$work/archives/partial" "$work/sources.list.d"
    echo "deb-src [signed-by=$keyring] $archive $codename main" >"$work/sources.list"
    echo "build-mingw-libraries: reading the $codename source index" >&2
    apt-get "${apt_private[@]}" -qq update >&2 || fail "apt-get update of the private $codename deb-src list failed"
    index_read=1
}

# The version of each source package: the one recorded in the cache by an earlier run, or the
# index's. The prefix is named after the versions and this script, so that any change builds anew.
versions_file="$cache_root/mingw-libraries-versions-$codename.txt"
if [ ! -f "$versions_file" ] || [ "$(cut -d' ' -f1 "$versions_file" | tr '\n' ' ')" != "${libraries[*]} " ]; then
    read_index
    for library in "${libraries[@]}"; do
        version=$(apt-cache "${apt_private[@]}" showsrc "$library" 2>/dev/null | awk '/^Version:/ {print $2}' | sort -V | tail -n 1)
        [ -n "$version" ] || fail "$codename carries no source package $library"
        echo "$library $version"
    done >"$versions_file"
fi
digest=$(cat "$versions_file" "$0" | sha256sum | cut -c1-12)
prefix="$cache_root/mingw-libraries-$digest"
if [ -f "$prefix/.brineflux-ok" ]; then
    echo "$prefix"
    exit 0
fi

flags="-O2 -fno-fast-math -ffp-contract=off"
cross_cmake=(
    -G Ninja
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_SYSTEM_NAME=Windows
    -DCMAKE_SYSTEM_PROCESSOR=x86_64
    -DCMAKE_C_COMPILER=x86_64-w64-mingw32-gcc-posix
    -DCMAKE_CXX_COMPILER=x86_64-w64-mingw32-g++-posix
    -DCMAKE_RC_COMPILER=x86_64-w64-mingw32-windres
    -DCMAKE_FIND_ROOT_PATH="/usr/x86_64-w64-mingw32;$prefix.tmp"
    -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER
    -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY
    -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY
    -DCMAKE_C_FLAGS_RELEASE="$flags"
    -DCMAKE_CXX_FLAGS_RELEASE="$flags"
    -DCMAKE_INSTALL_PREFIX="$prefix.tmp"
    -DBUILD_SHARED_LIBS=OFF
)

rm -rf "$prefix.tmp"
mkdir -p "$prefix.tmp"
for line in $(tr ' ' '=' <"$versions_file"); do
    library="${line%%=*}"
    version="${line#*=}"
    read_index
    source_dir="$cache_root/mingw-build/$library-$version"
    rm -rf "$cache_root/mingw-build"
    mkdir -p "$cache_root/mingw-build/download"
    echo "build-mingw-libraries: downloading $library $version" >&2
    (cd "$cache_root/mingw-build/download" && apt-get "${apt_private[@]}" -qq source --download-only "$library=$version" >&2) \
        || fail "apt-get source $library=$version failed" "rm $versions_file and rerun to take the index's version"
    dpkg-source --no-check -x "$cache_root"/mingw-build/download/*.dsc "$source_dir" >&2 \
        || fail "dpkg-source -x of $library failed"
    log="$cache_root/mingw-build/$library.log"
    echo "build-mingw-libraries: building $library $version for Windows x64" >&2
    case "$library" in
        expat)
            # Debian builds expat with its configure script, whose configuration header defines
            # XML_DTD as 1, and Debian's patches test XML_DTD == 1; the CMake build's header defines
            # it empty, so it is given the value the patches expect.
            options=(-DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF
                     -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_FUZZERS=OFF)
            { cmake -S "$source_dir/expat" -B "$source_dir-build" "${cross_cmake[@]}" "${options[@]}" \
                && sed -i 's/^#define XML_DTD$/#define XML_DTD 1/' "$source_dir-build/expat_config.h" \
                && grep -qx '#define XML_DTD 1' "$source_dir-build/expat_config.h" \
                && cmake --build "$source_dir-build" && cmake --install "$source_dir-build"; } >"$log" 2>&1 \
                || { tail -n 30 "$log" >&2; fail "building $library for Windows failed"; }
            ;;
        libpng1.6)
            # Against MinGW's zlib (libz-mingw-w64-dev); the static library alone.
            options=(-DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_FRAMEWORK=OFF
                     -DZLIB_ROOT=/usr/x86_64-w64-mingw32 -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=OFF)
            { cmake -S "$source_dir" -B "$source_dir-build" "${cross_cmake[@]}" "${options[@]}" \
                && cmake --build "$source_dir-build" && cmake --install "$source_dir-build"; } >"$log" 2>&1 \
                || { tail -n 30 "$log" >&2; fail "building $library for Windows failed"; }
            ;;
        *) fail "no build recipe for $library" ;;
    esac
done
rm -rf "$cache_root/mingw-build"
# The .pc files name the prefix they were installed into.
find "$prefix.tmp" -name '*.pc' -exec sed -i "s|$prefix.tmp|$prefix|g" {} +
find "$prefix.tmp" -name '*.cmake' -exec sed -i "s|$prefix.tmp|$prefix|g" {} +
rm -rf "$prefix"
mv "$prefix.tmp" "$prefix"
cp "$versions_file" "$prefix/versions.txt"
touch "$prefix/.brineflux-ok"
echo "$prefix"
