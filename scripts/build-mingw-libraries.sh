#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
# The C libraries that the Windows cross build links and Debian has no MinGW package of, built from
# Debian's own source packages with the MinGW-w64 cross compiler, static, each into a prefix of its
# own in the cache (~/.cache/brineflux/mingw-<package>-<version>-<digest>/), with their CMake
# packages and pkg-config files, where cmake/x86_64-w64-mingw32.cmake finds them as the Linux build
# finds the system's:
#
#   expat        the saved state is checked with expat before JUCE reads it (source/StateDocument.h)
#   libpng1.6    JUCE's PNG writer (brineflux-snapshot's picture, brineflux-render's --plot): Debian's
#                JUCE is repacked without its bundled copy, and reads the system's libpng instead
#   libogg, flac, libvorbis, opus, mpg123, lame
#                the codecs that libsndfile reads and writes FLAC, Ogg Vorbis, Opus and MP3 with
#   libsndfile   reading and writing audio files (pkg-config module sndfile, as on Linux); WAV, AIFF,
#                W64, RF64, CAF and its other own formats, and through the codecs above FLAC, Ogg
#                Vorbis, Opus and MP3, as Debian's libsndfile does
#
# Each prefix keeps its source package's Debian copyright file (debian-copyright), from which
# scripts/third-party-licenses.sh writes the licences that the Windows packages carry.
#
# A library built against others (the codecs, libsndfile) finds them in their prefixes, and its
# prefix's name covers theirs, so it is built again when one of them is.
#
# Each source package is the one this machine's Debian release carries (its deb-src index, read
# through a private apt configuration: the system's apt setup is not touched; apt checks the files
# against the archive's signed index), unpacked with dpkg-source -x (Debian's patches applied), and
# compiled like the plug-in's code: no fast-math, no contraction into fused multiply-adds. A prefix
# is named after its package's version and its own recipe below, so a library is built again only
# when one of them changes.
#
#   scripts/build-mingw-libraries.sh    build what is missing; print the prefixes, one a line
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

libraries=(expat libpng1.6 libogg flac libvorbis opus mpg123 lame libsndfile)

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

# The private apt configuration: this release's source index, read once when first needed.
. "$here/scripts/private-apt.sh"
index_read=0
read_index() {
    [ "$index_read" = 0 ] || return 0
    private_apt "$cache_root/apt-$codename-src" deb-src "$codename" "" || fail "no Debian archive to fetch sources from" "add one to apt's sources"
    echo "build-mingw-libraries: reading the $codename source index" >&2
    apt-get "${apt_private[@]}" -qq update >&2 || fail "apt-get update of the private $codename deb-src list failed"
    index_read=1
}

# The version of each source package: the one recorded in the cache by an earlier run, or else the
# index's (recorded then), so that later runs neither read the index nor build anew.
versions_file="$cache_root/mingw-libraries-versions-$codename.txt"
touch "$versions_file"
version_of() {
    local library="$1" version
    version=$(awk -v l="$library" '$1 == l {print $2}' "$versions_file")
    if [ -z "$version" ]; then
        read_index
        version=$(apt-cache "${apt_private[@]}" showsrc "$library" 2>/dev/null | awk '/^Version:/ {print $2}' | sort -V | tail -n 1)
        [ -n "$version" ] || fail "$codename carries no source package $library"
        echo "$library $version" >>"$versions_file"
    fi
    echo "$version"
}

flags="-O2 -fno-fast-math -ffp-contract=off"
# The cross build's CMake options, installing into PREFIX, in the array `cross`.
set_cross() {
    cross=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR=x86_64
        -DCMAKE_C_COMPILER=x86_64-w64-mingw32-gcc-posix -DCMAKE_CXX_COMPILER=x86_64-w64-mingw32-g++-posix
        -DCMAKE_RC_COMPILER=x86_64-w64-mingw32-windres -DCMAKE_FIND_ROOT_PATH=/usr/x86_64-w64-mingw32
        -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY
        -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY -DCMAKE_INSTALL_PREFIX="$1" -DBUILD_SHARED_LIBS=OFF
        -DCMAKE_C_FLAGS_RELEASE="$flags")
}

# One recipe per library: configure, build and install SOURCE into PREFIX (the log is standard output).
recipe_expat() {
    local source="$1" prefix="$2"
    # Debian builds expat with its configure script, whose configuration header defines XML_DTD as
    # 1, and Debian's patches test XML_DTD == 1; the CMake build's header defines it empty, so it is
    # given the value the patches expect.
    set_cross "$prefix"
    cmake -S "$source/expat" -B "$source-build" "${cross[@]}" \
        -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF \
        -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_FUZZERS=OFF &&
        sed -i 's/^#define XML_DTD$/#define XML_DTD 1/' "$source-build/expat_config.h" &&
        grep -qx '#define XML_DTD 1' "$source-build/expat_config.h" &&
        cmake --build "$source-build" && cmake --install "$source-build"
}
recipe_libpng1.6() {
    local source="$1" prefix="$2"
    # Against MinGW's zlib (libz-mingw-w64-dev); the static library alone.
    set_cross "$prefix"
    cmake -S "$source" -B "$source-build" "${cross[@]}" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_FRAMEWORK=OFF \
        -DZLIB_ROOT=/usr/x86_64-w64-mingw32 -DSKIP_INSTALL_PROGRAMS=ON &&
        cmake --build "$source-build" && cmake --install "$source-build"
}
# The prefixes of the libraries already built, that the later recipes find theirs in.
built=()
with_built() {
    local joined
    joined=$(IFS=';'; echo "${built[*]}")
    cross+=(-DCMAKE_FIND_ROOT_PATH="/usr/x86_64-w64-mingw32;$joined")
    export PKG_CONFIG_LIBDIR
    PKG_CONFIG_LIBDIR=$(printf '%s/lib/pkgconfig:' "${built[@]}")/usr/x86_64-w64-mingw32/lib/pkgconfig
}
recipe_libogg() {
    set_cross "$2"
    cmake -S "$1" -B "$1-build" "${cross[@]}" -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF &&
        cmake --build "$1-build" && cmake --install "$1-build"
}
recipe_flac() {
    # The C library alone, with Ogg FLAC; no stack protector (MinGW's needs libssp).
    set_cross "$2"; with_built
    cmake -S "$1" -B "$1-build" "${cross[@]}" -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF \
        -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF \
        -DWITH_OGG=ON -DWITH_STACK_PROTECTOR=OFF &&
        cmake --build "$1-build" && cmake --install "$1-build"
}
recipe_libvorbis() {
    set_cross "$2"; with_built
    cmake -S "$1" -B "$1-build" "${cross[@]}" -DBUILD_TESTING=OFF &&
        cmake --build "$1-build" && cmake --install "$1-build"
}
recipe_opus() {
    # Floating point as Debian builds it; its release carries no complete CMake build, so its
    # configure script, cross; no stack protector or fortified sources (MinGW's need libssp).
    (cd "$1" && CC=x86_64-w64-mingw32-gcc-posix CFLAGS="$flags -D_FORTIFY_SOURCE=0" ./configure --host=x86_64-w64-mingw32 \
        --prefix="$2" --disable-shared --enable-static --disable-doc --disable-extra-programs \
        --disable-stack-protector && make -j2 && make install)
}
recipe_mpg123() {
    # libmpg123 alone (the decoder), through its CMake build in ports/cmake.
    set_cross "$2"
    # Its pkg-config module omits the Windows library it calls (shlwapi) that a static link needs.
    cmake -S "$1/ports/cmake" -B "$1-build" "${cross[@]}" -DBUILD_PROGRAMS=OFF -DBUILD_LIBOUT123=OFF &&
        cmake --build "$1-build" && cmake --install "$1-build" &&
        sed -i 's/^Libs.private:.*/& -lshlwapi/' "$2/lib/pkgconfig/libmpg123.pc"
}
recipe_lame() {
    # libmp3lame alone (the encoder): lame has no CMake build, so its configure script, cross.
    (cd "$1" && CC=x86_64-w64-mingw32-gcc-posix CFLAGS="$flags" ./configure --host=x86_64-w64-mingw32 \
        --prefix="$2" --disable-shared --enable-static --disable-frontend --disable-decoder &&
        make -j2 && make install)
}
recipe_libsndfile() {
    local source="$1" prefix="$2"
    # With the codecs above (FLAC, Ogg, Vorbis, Opus, MPEG) as Debian's, FLAC's static library
    # (FLAC__NO_DLL); no programs.
    set_cross "$prefix"; with_built
    cmake -S "$source" -B "$source-build" "${cross[@]}" -DCMAKE_C_FLAGS=-DFLAC__NO_DLL \
        -DENABLE_EXTERNAL_LIBS=ON -DENABLE_MPEG=ON -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF \
        -DBUILD_TESTING=OFF -DBUILD_REGTEST=OFF -DENABLE_CPACK=OFF -DINSTALL_PKGCONFIG_MODULE=ON \
        -DENABLE_PACKAGE_CONFIG=ON &&
        grep -q '^ENABLE_EXTERNAL_LIBS:BOOL=ON' "$source-build/CMakeCache.txt" &&
        grep -q '^ENABLE_MPEG:BOOL=ON' "$source-build/CMakeCache.txt" &&
        cmake --build "$source-build" && cmake --install "$source-build" &&
        # LAME installs no pkg-config module: sndfile's names the folder of its library.
        sed -i "s|^Libs.private: -lmp3lame|Libs.private: -L$(printf '%s\n' "${built[@]}" | grep /mingw-lame-)/lib -lmp3lame|" \
            "$prefix/lib/pkgconfig/sndfile.pc" && grep -q '^Libs.private: -L/.*mingw-lame' "$prefix/lib/pkgconfig/sndfile.pc"
}

for library in "${libraries[@]}"; do
    version=$(version_of "$library")
    depends=""
    case "$library" in flac | libvorbis | libsndfile) depends="${built[*]} $(declare -f with_built)" ;; esac
    digest=$( { echo "$version $flags"; declare -f set_cross "recipe_$library"; [ -z "$depends" ] || echo "$depends"; } | sha256sum | cut -c1-12)
    prefix="$cache_root/mingw-$library-$version-$digest"
    if [ ! -f "$prefix/.brineflux-ok" ]; then
        read_index
        build_root="$cache_root/mingw-build-$library"
        rm -rf "$build_root" "$prefix" "$prefix.tmp"
        mkdir -p "$build_root/download"
        echo "build-mingw-libraries: downloading $library $version" >&2
        # The archive may lack an upstream tarball's signature (.asc); dpkg-source checks every
        # other file against the .dsc, which apt checked against the signed index.
        (cd "$build_root/download" && { apt-get "${apt_private[@]}" -qq source --download-only "$library=$version" >&2 ||
            { ls ./*.dsc >/dev/null 2>&1 && ! awk '/^Files:/ {f = 1; next} /^[^ ]/ {f = 0} f {print $3}' ./*.dsc |
                grep -v '\.asc$' | while read -r name; do [ -f "$name" ] || echo "$name"; done | grep -q .; }; }) \
            || fail "apt-get source $library=$version failed" "remove the line of $library from $versions_file and rerun, to take the index's version"
        dpkg-source --no-check -x "$build_root"/download/*.dsc "$build_root/source" >/dev/null \
            || fail "dpkg-source -x of $library failed"
        echo "build-mingw-libraries: building $library $version for Windows x64" >&2
        "recipe_$library" "$build_root/source" "$prefix.tmp" >"$build_root.log" 2>&1 \
            || { tail -n 30 "$build_root.log" >&2; fail "building $library for Windows failed (the whole log: $build_root.log)"; }
        # The .pc and CMake files name the prefix they were installed into.
        find "$prefix.tmp" \( -name '*.pc' -o -name '*.cmake' \) -exec sed -i "s|$prefix.tmp|$prefix|g" {} +
        rm -rf "$prefix.tmp/share/doc"
        # The source package's Debian copyright file, whose licence terms the Windows installer and
        # zip carry (scripts/third-party-licenses.sh).
        cp "$build_root/source/debian/copyright" "$prefix.tmp/debian-copyright"
        rm -rf "$build_root" "$build_root.log"
        mv "$prefix.tmp" "$prefix"
        touch "$prefix/.brineflux-ok"
    fi
    if [ ! -f "$prefix/debian-copyright" ]; then
        # A prefix built before the copyright file was kept in it: the file from the source
        # package's Debian tarball, fetched again as above.
        read_index
        build_root="$cache_root/mingw-copyright-$library"
        rm -rf "$build_root"
        mkdir -p "$build_root"
        # (apt may fail on a missing upstream signature, as above; the Debian tarball is what counts)
        (cd "$build_root" && { apt-get "${apt_private[@]}" -qq source --download-only "$library=$version" >&2 || true; })
        debian_tarball=$(find "$build_root" -maxdepth 1 -name '*.debian.tar.*' | head -n 1)
        if [ -z "$debian_tarball" ] || ! tar -xOf "$debian_tarball" --wildcards '*debian/copyright' >"$prefix/debian-copyright.tmp" 2>/dev/null ||
            [ ! -s "$prefix/debian-copyright.tmp" ]; then
            rm -f "$prefix/debian-copyright.tmp"
            fail "no debian/copyright in the source package of $library $version"
        fi
        mv "$prefix/debian-copyright.tmp" "$prefix/debian-copyright"
        rm -rf "$build_root"
    fi
    built+=("$prefix")
    echo "$prefix"
done
