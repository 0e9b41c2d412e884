#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
# Fetches Debian's juce source package (8.0.6+ds-2, trixie) with apt and unpacks it with
# dpkg-source -x, which applies Debian's patches. The unpacked tree lives in a cache outside
# the clone, so later builds and CI runs reuse it.
#
# When trixie does not carry 8.0.6+ds-2, the newest Debian revision of upstream 8.0.6 that it
# does carry is taken instead, with one line saying so (the golden renders, the proofs and the null
# tests then tell whether the sound changed). Another upstream version is refused.
#
#   scripts/fetch-juce.sh                    fetch (or find in the cache); print the tree's path
#   scripts/fetch-juce.sh --windows          the tree for the Windows cross build: the same patches,
#                                            then those of scripts/juce-patches/windows/, in a tree
#                                            of its own (Linux trees stay as they are)
#   scripts/fetch-juce.sh --choose-version   read a Sources index on standard input and print the
#                                            version that a fetch would take (exit 1: none fits)
#
# The archive address is taken from this machine's own apt configuration: the script looks for
# the Debian archive that apt already uses and adds a deb-src entry for trixie in a private apt
# configuration (its own sources and lists), leaving the system's apt setup untouched.
#
# Our own patches to JUCE (scripts/juce-patches/*.patch, in name order) are then applied to a copy
# of Debian's tree, after Debian's patches: that copy, not Debian's tree, is what the build uses.
# Its folder name carries a digest of the patches, so a clone whose patches changed gets a fresh
# copy and never builds against a tree patched differently; the unpatched tree stays in the cache
# beside it, so a change of patches does not download JUCE again. Each tree is marked complete
# (.brineflux-ok) only when everything in it is done, so an interrupted run starts that tree over.
# Nothing in a tree is changed after that, by hand or by this script. Each patch says in its header
# what it mends and why (lv2-option-sizes.patch, for one, so that JUCE's LV2 client instantiates
# in hosts such as Audacity 3.2 that pass the block length as an Int of 8 bytes).
#
# Prints the path of the patched tree on its last line of standard output.
set -euo pipefail

JUCE_PACKAGE=juce
JUCE_DEBIAN_VERSION="8.0.6+ds-2"
JUCE_UPSTREAM_VERSION="8.0.6"
JUCE_SUITE=trixie
VST3_SDK_VERSION="VST 3.7.12"

fail() {
    echo "fetch-juce: $1" >&2
    [ $# -gt 1 ] && echo "fetch-juce: what to do: $2" >&2
    exit 1
}

# Reads the juce stanzas of a Sources index (as apt-cache showsrc prints them) and prints the
# version to fetch: the pinned one when it is there, otherwise the newest Debian revision of the
# same upstream version (an epoch, and a +ds repack suffix, allowed), otherwise nothing.
choose_version() {
    local versions pinned_there=0 best="" v upstream_re
    upstream_re=$(printf '%s' "$JUCE_UPSTREAM_VERSION" | sed 's/\./\\./g')
    # Upstream 8.0.6, possibly repacked (+ds, +ds1, ...), with an epoch or not, any Debian revision.
    local same_upstream="^([0-9]+:)?${upstream_re}(\\+ds[0-9]*)?-[0-9A-Za-z.+~]+\$"
    versions=$(awk -v pkg="$JUCE_PACKAGE" '
        /^Package:/ { current = $2 }
        /^Version:/ && current == pkg { print $2 }' | sort -u)
    while IFS= read -r v; do
        [ -n "$v" ] || continue
        [ "$v" = "$JUCE_DEBIAN_VERSION" ] && pinned_there=1
        [[ "$v" =~ $same_upstream ]] || continue
        if [ -z "$best" ] || dpkg --compare-versions "$v" gt "$best"; then best="$v"; fi
    done <<<"$versions"
    if [ "$pinned_there" = 1 ]; then
        echo "$JUCE_DEBIAN_VERSION"
    elif [ -n "$best" ]; then
        echo "$best"
    else
        return 1
    fi
}

if [ "${1:-}" = --choose-version ]; then
    choose_version
    exit
fi
windows=0
if [ "${1:-}" = --windows ]; then
    windows=1
    shift
fi
[ $# -eq 0 ] || { echo "usage: scripts/fetch-juce.sh [--windows | --choose-version]" >&2; exit 2; }

cache_root="${BRINEFLUX_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/brineflux}"
debian_tree="$cache_root/juce-$JUCE_DEBIAN_VERSION"

patch_dir="$(cd "$(dirname "$0")" && pwd)/juce-patches"
patches=()
for p in "$patch_dir"/*.patch; do
    [ -f "$p" ] && patches+=("$p")
done
# The Windows tree: the common patches first, then the Windows ones, which only that tree has.
flavour=""
if [ "$windows" = 1 ]; then
    for p in "$patch_dir"/windows/*.patch; do
        [ -f "$p" ] && patches+=("$p")
    done
    flavour="-windows"
fi
if [ ${#patches[@]} -gt 0 ]; then
    patch_digest=$(cat "${patches[@]}" | sha256sum | cut -c1-12)
else
    patch_digest=none
fi
tree="$debian_tree$flavour-patched-$patch_digest"

# One run at a time per cache: builds in several folders may configure at once.
mkdir -p "$cache_root"
exec 9>"$cache_root/.fetch-juce.lock"
flock 9

check_tree() {
    local dir="$1"
    grep -q "project(JUCE VERSION $JUCE_UPSTREAM_VERSION" "$dir/CMakeLists.txt" 2>/dev/null \
        || return 1
    grep -rqs "\"$VST3_SDK_VERSION\"" \
        "$dir/modules/juce_audio_processors/format_types/VST3_SDK/pluginterfaces/base/fplatform.h" \
        "$dir/modules/juce_audio_processors/format_types/VST3_SDK/pluginterfaces/vst/vsttypes.h" \
        || return 1
    return 0
}

# Copies Debian's tree and applies our patches to the copy.
make_patched_tree() {
    command -v patch >/dev/null || fail "patch not found" "apt-get install patch"
    rm -rf "$tree" "$tree.tmp"
    cp -a "$debian_tree" "$tree.tmp"
    rm -f "$tree.tmp/.brineflux-ok"
    for p in "${patches[@]}"; do
        echo "fetch-juce: applying $(basename "$p")" >&2
        patch -d "$tree.tmp" -p1 --forward --batch --quiet < "$p" >&2 \
            || fail "$(basename "$p") does not apply to $(basename "$debian_tree")" "fix the patch in $patch_dir"
    done
    mv "$tree.tmp" "$tree"
    printf '%s\n' "${patches[@]##*/}" > "$tree/.brineflux-ok"
}

if [ -f "$tree/.brineflux-ok" ] && check_tree "$tree"; then
    echo "$tree"
    exit 0
fi

if [ -f "$debian_tree/.brineflux-ok" ] && check_tree "$debian_tree"; then
    make_patched_tree
    echo "$tree"
    exit 0
fi

command -v apt-get >/dev/null || fail "apt-get not found" "run this on Debian, or pass -DBRINEFLUX_JUCE_DIR=/path/to/JUCE to CMake"
command -v dpkg-source >/dev/null || fail "dpkg-source not found" "apt-get install dpkg-dev"

# A private apt configuration reading trixie's source index from the archive this machine's apt uses.
. "$(dirname "$0")/private-apt.sh"
mkdir -p "$cache_root"
private_apt "$cache_root/apt" deb-src "$JUCE_SUITE" "" \
    || fail "no Debian archive to fetch JUCE from" "add one to apt's sources, or pass -DBRINEFLUX_JUCE_DIR=/path/to/JUCE to CMake"

echo "fetch-juce: reading the $JUCE_SUITE source index" >&2
apt-get "${apt_private[@]}" -qq update >&2 \
    || fail "apt-get update of the private $JUCE_SUITE deb-src list failed" "check that this machine reaches its Debian archive"

version=$(apt-cache "${apt_private[@]}" showsrc "$JUCE_PACKAGE" 2>/dev/null | choose_version) \
    || fail "$JUCE_SUITE carries no $JUCE_PACKAGE $JUCE_UPSTREAM_VERSION (only: $(apt-cache "${apt_private[@]}" showsrc "$JUCE_PACKAGE" 2>/dev/null | awk '/^Version:/ {printf "%s ", $2}'))" \
            "build against JUCE $JUCE_UPSTREAM_VERSION of your own: -DBRINEFLUX_JUCE_DIR=/path/to/JUCE"
if [ "$version" != "$JUCE_DEBIAN_VERSION" ]; then
    echo "fetch-juce: $JUCE_SUITE no longer carries $JUCE_PACKAGE $JUCE_DEBIAN_VERSION; taking $version, its newest revision of $JUCE_UPSTREAM_VERSION" >&2
    debian_tree="$cache_root/juce-$version"
    tree="$debian_tree$flavour-patched-$patch_digest"
    if [ -f "$tree/.brineflux-ok" ] && check_tree "$tree"; then
        echo "$tree"
        exit 0
    fi
fi

download="$cache_root/download"
rm -rf "$download"
mkdir -p "$download"
echo "fetch-juce: downloading $JUCE_PACKAGE $version" >&2
(cd "$download" && apt-get "${apt_private[@]}" -qq source --download-only "$JUCE_PACKAGE=$version" >&2) \
    || fail "apt-get source $JUCE_PACKAGE=$version failed" "check that $JUCE_SUITE still carries that version (apt-cache showsrc $JUCE_PACKAGE)"

dsc=$(ls "$download"/*.dsc 2>/dev/null | head -n 1)
[ -n "$dsc" ] || fail "no .dsc arrived" "rerun; if it persists, look at $download"

rm -rf "$debian_tree" "$debian_tree.tmp"
echo "fetch-juce: unpacking with dpkg-source -x (applies Debian's patches)" >&2
dpkg-source --no-check -x "$dsc" "$debian_tree.tmp" >&2 || fail "dpkg-source -x failed" "apt-get install dpkg-dev xz-utils, then rerun"
check_tree "$debian_tree.tmp" || fail "the unpacked tree is not JUCE $JUCE_UPSTREAM_VERSION with its $VST3_SDK_VERSION SDK" "look at $debian_tree.tmp"
mv "$debian_tree.tmp" "$debian_tree"
touch "$debian_tree/.brineflux-ok"
rm -rf "$download"

make_patched_tree
echo "$tree"
