#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
# The Windows headers that Debian 12's MinGW-w64 (10.0.0) lacks, for the Windows cross build
# (cmake/x86_64-w64-mingw32.cmake). JUCE 8's Windows code draws with Direct2D 1.2 and 1.3 and
# answers screen readers through UI Automation's provider interfaces: MinGW-w64 10 has no
# d2d1_2.h, d2d1_3.h, d2d1effects_1.h, d2d1effects_2.h nor d2d1svg.h, and its uiautomationcore.h
# and uiautomationclient.h predate the provider interfaces and event identifiers that JUCE uses.
#
# Debian 13's MinGW-w64 12.0.0 declares all of them. Its two architecture-independent packages
# (mingw-w64-common, which holds the headers, and mingw-w64-x86-64-dev) are fetched with apt
# through a private apt configuration for trixie (the system's apt setup is not touched; apt checks
# each package against the archive's signed index), unpacked with dpkg-deb -x into the cache
# (~/.cache/brineflux/), never installed. From them, a folder of headers is made with
#
#   - every header that the system's MinGW-w64 does not have at all, and
#   - the newer copies of the few headers named in `newer` below, which it has in an older form;
#
# and nothing else: the C library, the C++ library and the import libraries stay the system's. The
# toolchain file puts that folder before the system's headers (-isystem), so that the newer copies
# win; for the rest, which the system lacks, the order does not matter.
#
#   scripts/fetch-mingw-w64.sh    fetch (or find in the cache); print the headers folder's path
#
# Prints the path on its last line of standard output.
set -euo pipefail

MINGW_VERSION="12.0.0-5"
MINGW_UPSTREAM_VERSION="12.0.0"
MINGW_SUITE=trixie
MINGW_PACKAGES=(mingw-w64-common mingw-w64-x86-64-dev)

# Headers that MinGW-w64 10 has in an older form and JUCE needs in the newer one.
newer=(uiautomationcore.h uiautomationclient.h uiautomationcoreapi.h)

fail() {
    echo "fetch-mingw-w64: $1" >&2
    [ $# -gt 1 ] && echo "fetch-mingw-w64: what to do: $2" >&2
    exit 1
}
[ $# -eq 0 ] || { echo "usage: scripts/fetch-mingw-w64.sh" >&2; exit 2; }

system_include=/usr/x86_64-w64-mingw32/include
[ -f "$system_include/windows.h" ] || fail "no MinGW-w64 headers in $system_include" "scripts/setup.sh --windows"
system_version=$(dpkg-query -W -f '${Version}' mingw-w64-x86-64-dev 2>/dev/null) || system_version=unknown

cache_root="${BRINEFLUX_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/brineflux}"
unpacked="$cache_root/mingw-w64-$MINGW_VERSION"
# The folder depends on the newer package, on the system's headers (which decide what is missing)
# and on the list above.
digest=$( { echo "$system_version"; printf '%s\n' "${newer[@]}"; } | sha256sum | cut -c1-12)
overlay="$unpacked-headers-$digest"

mkdir -p "$cache_root"
exec 9>"$cache_root/.fetch-mingw-w64.lock"
flock 9

if [ -f "$overlay/.brineflux-ok" ]; then
    echo "$overlay/include"
    exit 0
fi

if [ ! -f "$unpacked/.brineflux-ok" ]; then
    # A private apt configuration reading trixie's binary index (the packages are "all", listed
    # there too) and knowing no installed package.
    . "$(dirname "$0")/private-apt.sh"
    private_apt "$cache_root/apt-$MINGW_SUITE-binary" deb "$MINGW_SUITE" arch=amd64 \
        -o "Dir::State::status=/dev/null" -o "Acquire::IndexTargets::deb::Contents-deb::DefaultEnabled=false" \
        || fail "no Debian archive to fetch MinGW-w64 from" "add one to apt's sources"
    echo "fetch-mingw-w64: reading the $MINGW_SUITE package index" >&2
    apt-get "${apt_private[@]}" -qq update >&2 \
        || fail "apt-get update of the private $MINGW_SUITE list failed" "check that this machine reaches its Debian archive"

    # The pinned version, or else the newest Debian revision of the same upstream version.
    version=$(apt-cache "${apt_private[@]}" madison "${MINGW_PACKAGES[0]}" 2>/dev/null | awk '{print $3}' |
        grep -E "^${MINGW_UPSTREAM_VERSION//./\\.}-" | sort -V | tail -n 1) || true
    apt-cache "${apt_private[@]}" madison "${MINGW_PACKAGES[0]}" 2>/dev/null | awk '{print $3}' | grep -qx "$MINGW_VERSION" \
        && version="$MINGW_VERSION"
    [ -n "$version" ] || fail "$MINGW_SUITE carries no MinGW-w64 $MINGW_UPSTREAM_VERSION" "update MINGW_VERSION in this script"
    [ "$version" = "$MINGW_VERSION" ] \
        || echo "fetch-mingw-w64: $MINGW_SUITE no longer carries MinGW-w64 $MINGW_VERSION; taking $version" >&2

    download="$cache_root/download-mingw-w64"
    rm -rf "$download" "$unpacked.tmp"
    mkdir -p "$download" "$unpacked.tmp"
    echo "fetch-mingw-w64: downloading ${MINGW_PACKAGES[*]} $version" >&2
    # apt-get download checks each file against the index, whose signature apt checked.
    (cd "$download" && apt-get "${apt_private[@]}" -qq download "${MINGW_PACKAGES[@]/%/=$version}" >&2) \
        || fail "apt-get download of ${MINGW_PACKAGES[*]} $version failed"
    for deb in "$download"/*.deb; do
        dpkg-deb -x "$deb" "$unpacked.tmp"
    done
    [ -f "$unpacked.tmp/usr/share/mingw-w64/include/d2d1_3.h" ] || fail "the unpacked packages have no d2d1_3.h" "look at $unpacked.tmp"
    rm -rf "$unpacked" "$download"
    mv "$unpacked.tmp" "$unpacked"
    touch "$unpacked/.brineflux-ok"
fi

# The folder of headers: those the system lacks (files and folders below the include folder), and
# the newer copies of the named ones.
new_include="$unpacked/usr/x86_64-w64-mingw32/include"
rm -rf "$overlay" "$overlay.tmp"
mkdir -p "$overlay.tmp/include"
(cd "$new_include" && find . \( -type f -o -type l \) -print) | LC_ALL=C sort | while IFS= read -r header; do
    header="${header#./}"
    [ -e "$system_include/$header" ] && continue
    mkdir -p "$overlay.tmp/include/$(dirname "$header")"
    cp -L "$new_include/$header" "$overlay.tmp/include/$header"
done
for header in "${newer[@]}"; do
    [ -f "$new_include/$header" ] || fail "MinGW-w64 $MINGW_UPSTREAM_VERSION has no $header"
    cp -L "$new_include/$header" "$overlay.tmp/include/$header"
done
mv "$overlay.tmp" "$overlay"
touch "$overlay/.brineflux-ok"
echo "$overlay/include"
