#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
# The README's commands on a brand-new machine: a fresh Debian root of this machine's release
# (debootstrap --variant=minbase, from the archive this machine's apt uses), a clone of this
# checkout's HEAD in it, and there, as root in a chroot:
#
#   1. scripts/build.sh, the README's build command, which must install every package it needs,
#      fetch JUCE, build, and leave the demo WAV and its PNG; brineflux-render --version must run;
#   2. the test command's set-up, scripts/setup.sh --tests --arm64 --windows (the packages of the
#      test suite and of the arm64 and Windows stages), without fetching JUCE again or building,
#      so that a test package that cannot be installed on a fresh machine shows too. Warm, it only
#      resolves the installation of the test packages (--simulate: seconds, where installing the
#      five hundred packages of a DAW, clang and lintian takes minutes); --cold installs them.
#
# A machine that already has the packages, or a clone that finds JUCE in its cache, hides a missing
# install step; this root has nothing but Debian's minimal base, with the updates of the suites this
# machine reads, as a new machine has. The pristine root is kept as a tarball in ~/.cache/brineflux/
# (made again after a week, unpacked in seconds otherwise). The compiler cache and
# apt's downloaded packages are shared with the root (bind mounts), so a second run compiles and
# downloads little; --cold gives the root empty ones instead, as a new machine has.
#
#   scripts/check-fresh-machine.sh [--cold] [--installed] [--test-command] [--keep]
#
#   --cold        empty compiler cache and package downloads: the time a new user waits
#   --test-command
#                 after the build command, the README's test command (scripts/test.sh, every
#                 stage) in the root with empty caches: what CI's run on a brand-new machine costs.
#                 The root is then kept on disk rather than in memory (the test command's build
#                 folders, packages and nested fresh root come to some twenty gigabytes)
#   --installed   then also install the .deb that the build makes into the root, and run the build
#                 command again from a new build folder beside the installed Brineflux (a user who
#                 installed the package and builds from source to change something)
#   --keep        leave the root in place afterwards (its path is printed), for a look inside
#
# Needs root (debootstrap, chroot and mounts); the test command's set-up installs debootstrap.
# Prints the wall time of each step. The mounts are undone and the root removed however it ends.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

cold=0
installed=0
test_command=0
keep=0
for arg in "$@"; do
    case "$arg" in
        --cold) cold=1 ;;
        --installed) installed=1 ;;
        --test-command) test_command=1 cold=1 ;;
        --keep) keep=1 ;;
        *)
            echo "usage: scripts/check-fresh-machine.sh [--cold] [--installed] [--test-command] [--keep]" >&2
            exit 2
            ;;
    esac
done

fail() {
    echo "fresh-machine: $1" >&2
    exit 1
}

[ "$(id -u)" -eq 0 ] || fail "needs root (debootstrap, chroot and mounts): run it as root or with sudo"
command -v debootstrap >/dev/null || fail "debootstrap not found (scripts/setup.sh --tests installs it)"
command -v git >/dev/null || fail "git not found"

. /etc/os-release
release="${VERSION_CODENAME:?/etc/os-release names no release}"
arch=$(dpkg --print-architecture)
archive=$("$here/scripts/debian-archive.sh")

cache_root="${BRINEFLUX_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/brineflux}"
pristine="$cache_root/fresh-root-$release-$arch.tar.gz"
apt_downloads="$cache_root/fresh-root-apt-archives"
ccache_dir="${CCACHE_DIR:-$(ccache -k cache_dir 2>/dev/null || echo "$HOME/.cache/ccache")}"
mkdir -p "$cache_root"

# The root lives in memory: a build leaves a couple of gigabytes of small files, which a disk takes
# over a minute to delete again, and a tmpfs drops at once.
work=$(mktemp -d "${TMPDIR:-/var/tmp}/brineflux-fresh.XXXXXX")
if [ "$test_command" = 1 ]; then
    # Too large for memory: a folder on disk, removed at the end.
    chmod 0755 "$work"
else
    mount -t tmpfs -o size=12g,mode=0755 brineflux-fresh "$work" || { rmdir "$work"; fail "cannot mount a tmpfs on $work"; }
fi
root="$work/root"
mounted=()

cleanup() {
    local status=$? i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount -R "${mounted[i]}" 2>/dev/null || umount -R -l "${mounted[i]}" 2>/dev/null || true
    done
    if [ "$keep" = 1 ]; then
        echo "fresh-machine: the root is kept at $root$([ "$test_command" = 1 ] || echo " (in memory: umount $work when done)")"
    elif grep -q " $work/" /proc/self/mounts; then
        # Nothing is removed while anything is still mounted inside the root.
        echo "fresh-machine: mounts remain under $work; it is left in place" >&2
    elif [ "$test_command" = 1 ]; then
        rm -rf --one-file-system "$work"
    else
        umount "$work" && rmdir "$work"
    fi
    exit $status
}
trap cleanup EXIT
trap 'exit 130' INT TERM

step_start=$SECONDS
timings=()
finish_step() {
    timings+=("$(printf "%-52s %5d s" "$1" $((SECONDS - step_start)))")
    step_start=$SECONDS
}

# The pristine root: made with debootstrap, then unpacked from its tarball. A new machine of this
# release is a current one: it reads the same suites as this machine (the release, its updates and
# its security updates) and has their updates installed. So the root gets this machine's apt sources
# and is upgraded before it is packed, and it is made again when it is over a week old.
if [ -f "$pristine" ] && [ -n "$(find "$pristine" -mtime +7)" ]; then
    echo "fresh-machine: the pristine root is over a week old; making it again"
    rm -f "$pristine"
fi
if [ ! -f "$pristine" ]; then
    echo "fresh-machine: making a minimal $release root from $archive (kept in $pristine)"
    debootstrap --variant=minbase --arch="$arch" "$release" "$work/bootstrap" "$archive" >"$work/debootstrap.log" 2>&1 \
        || { tail -n 20 "$work/debootstrap.log" >&2; fail "debootstrap failed (log above)"; }
    host_sources=()
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
        [ -s "$f" ] && host_sources+=("$f")
    done
    if [ ${#host_sources[@]} -gt 0 ]; then
        rm -f "$work/bootstrap/etc/apt/sources.list"
        for f in "${host_sources[@]}"; do cp "$f" "$work/bootstrap$f"; done
    fi
    cp /etc/resolv.conf "$work/bootstrap/etc/resolv.conf" 2>/dev/null || true
    mount -t proc proc "$work/bootstrap/proc" && mounted+=("$work/bootstrap/proc")
    chroot "$work/bootstrap" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive \
        sh -c "apt-get -qq update && apt-get -qq -y upgrade" >>"$work/debootstrap.log" 2>&1 \
        || { umount "$work/bootstrap/proc"; tail -n 20 "$work/debootstrap.log" >&2; fail "updating the new root failed (log above)"; }
    umount "$work/bootstrap/proc"
    # Downloaded packages and package lists are not part of a new machine.
    rm -f "$work/bootstrap/var/cache/apt/archives/"*.deb
    rm -rf "$work/bootstrap/var/lib/apt/lists/"*
    mkdir -p "$work/bootstrap/var/lib/apt/lists/partial"
    tar --numeric-owner -C "$work/bootstrap" -czf "$pristine.tmp" .
    mv "$pristine.tmp" "$pristine"
    rm -rf "$work/bootstrap"
    finish_step "make the pristine root (debootstrap, updates)"
fi

mkdir -p "$root"
tar --numeric-owner -C "$root" -xzf "$pristine"
finish_step "unpack the pristine root"

# The checkout as a user gets it: a clone of the committed HEAD, nothing uncommitted.
git clone -q --no-hardlinks "$here" "$root/root/brineflux"
git -C "$root/root/brineflux" checkout -q "$(git -C "$here" rev-parse HEAD)"

bind() {
    mkdir -p "$2"
    mount --bind "$1" "$2"
    mounted+=("$2")
}
# /dev and /sys with everything mounted below them; as slaves, so that nothing mounted or unmounted
# inside the root reaches the host's own mounts.
rbind() {
    mount --rbind "$1" "$2"
    mount --make-rslave "$2"
    mounted+=("$2")
}
mount -t proc proc "$root/proc" && mounted+=("$root/proc")
rbind /sys "$root/sys"
rbind /dev "$root/dev"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true

if [ "$cold" = 1 ]; then
    mkdir -p "$work/ccache" "$work/apt-archives"
    bind "$work/ccache" "$root/root/.cache/ccache"
    bind "$work/apt-archives" "$root/var/cache/apt/archives"
else
    mkdir -p "$ccache_dir" "$apt_downloads/partial"
    bind "$ccache_dir" "$root/root/.cache/ccache"
    bind "$apt_downloads" "$root/var/cache/apt/archives"
fi
# A throwaway root: dpkg need not wait for the disk after every file.
echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/brineflux-fresh-root"

in_root() {
    chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin CCACHE_DIR=/root/.cache/ccache \
        bash -c "cd /root/brineflux && $1"
}

# Each step's output, every line stamped with the seconds since the step began, is kept in
# ~/.cache/brineflux/fresh-root-logs/ (the root itself is removed), to see where the time went.
logs="$cache_root/fresh-root-logs"
mkdir -p "$logs"
stamped() { # $1: log file
    local start=$SECONDS line
    while IFS= read -r line; do printf '%4d %s\n' $((SECONDS - start)) "$line"; done >"$1"
}

echo "fresh-machine: scripts/build.sh in a fresh $release root ($([ "$cold" = 1 ] && echo "empty caches" || echo "shared compiler cache"))"
in_root "scripts/build.sh" 2>&1 | stamped "$logs/build.log" || {
    tail -n 40 "$logs/build.log" >&2
    fail "the build command failed on a fresh machine (the end of its output is above)"
}
finish_step "build command (scripts/build.sh)"

demo="$root/root/brineflux/build/demo"
for f in "$demo/brineflux-demo.wav" "$demo/brineflux-demo.png"; do
    [ -s "$f" ] || fail "the build command left no ${f#"$root"}"
done
version=$(in_root "build/tools/render/brineflux-render --version" 2>&1) \
    || fail "brineflux-render --version failed on a fresh machine: $version"
echo "fresh-machine: the demo WAV and PNG are there; brineflux-render --version says: $version"

# The test command's packages, installed (cold) or resolved (warm); with --test-command, the test
# command installs them itself, and its time includes that.
if [ "$test_command" = 0 ]; then
    test_setup="scripts/setup.sh --tests --arm64 --windows --no-juce"
    [ "$cold" = 1 ] || test_setup="scripts/setup.sh --tests --arm64 --windows --simulate"
    in_root "$test_setup" 2>&1 | stamped "$logs/setup-tests.log" || {
        tail -n 40 "$logs/setup-tests.log" >&2
        fail "the test command's set-up failed on a fresh machine (the end of its output is above)"
    }
    finish_step "test command's set-up (${test_setup#scripts/})"
fi

if [ "$installed" = 1 ]; then
    in_root "cmake --build build --target package && apt-get install -y -qq ./build/brineflux_1.0.0_${arch}.deb \
             && mv build build-first" 2>&1 | stamped "$logs/install-package.log" || {
        tail -n 40 "$logs/install-package.log" >&2
        fail "making or installing the .deb failed (the end of its output is above)"
    }
    finish_step "make and install the .deb"
    in_root "scripts/build.sh" 2>&1 | stamped "$logs/build-beside-package.log" || {
        tail -n 40 "$logs/build-beside-package.log" >&2
        fail "the build command failed beside the installed package (the end of its output is above)"
    }
    cmp -s "$root/root/brineflux/build-first/demo/brineflux-demo.wav" "$root/root/brineflux/build/demo/brineflux-demo.wav" \
        || fail "beside the installed package, the build command rendered another demo"
    diff -r -x presets.stamp "$root/root/brineflux/build-first/presets" "$root/root/brineflux/build/presets" >/dev/null \
        || fail "beside the installed package, the build command wrote other presets"
    finish_step "build command beside the installed .deb"
fi

if [ "$test_command" = 1 ]; then
    echo "fresh-machine: the test command (scripts/test.sh) in the fresh root"
    in_root "scripts/test.sh" 2>&1 | stamped "$logs/test-command.log" || {
        tail -n 60 "$logs/test-command.log" >&2
        fail "the test command failed on a fresh machine (the end of its output is above)"
    }
    finish_step "test command (scripts/test.sh)"
    sed -n '/=== test command: wall time by stage/,$p' "$logs/test-command.log"
fi

echo "fresh-machine: passed"
for line in "${timings[@]}"; do echo "    $line"; done
