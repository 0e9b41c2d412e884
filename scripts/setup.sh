#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
# Installs what the build needs on a fresh Debian machine (only what is missing), then fetches
# JUCE into the cache. Safe to run again.
#
#   scripts/setup.sh          what the build of the plug-in and its tools needs, and nothing else
#   scripts/setup.sh --tests  also what only the test suite uses (GoogleTest, MPFR, lilv, a DAW, ...)
#   scripts/setup.sh --bench  also Google Benchmark and Debian's LV2 peers (Calf, Dragonfly) with lilv,
#                             for scripts/bench.sh
#   scripts/setup.sh --arm64  also the arm64 cross build (scripts/check-arm64.sh): Debian's cross
#                             compiler, qemu-user and the arm64 (multiarch) development packages
#   scripts/setup.sh --windows  also the Windows x64 cross build (scripts/check-windows.sh): Debian's
#                             MinGW-w64 cross compiler (GCC, POSIX threads), zlib for MinGW, Wine
#                             to run the Windows programs, NSIS for the installer, Xvfb and the
#                             DejaVu fonts for the editor under Wine; and the Windows
#                             headers that Debian 12's MinGW-w64 lacks (scripts/fetch-mingw-w64.sh)
#   --no-juce                 install packages only; do not fetch JUCE
#   --simulate                install nothing and fetch nothing: only resolve the installation of
#                             what is missing (apt-get --simulate), failing if any of it cannot be had
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config dpkg-dev patch xz-utils debian-archive-keyring file help2man
    libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev libxinerama-dev
    libxcursor-dev libxext-dev libxcomposite-dev libpng-dev libjpeg-dev zlib1g-dev libexpat1-dev
    libjack-jackd2-dev libsndfile1-dev
)

# The test programs (GoogleTest), the sanitised builds and fuzz targets (clang), an X server for the
# editor and Standalone tests, lilv and its tools for the LV2 host tests; Ardour 7 hosts the installed
# plug-in headless (ardour7-lua, Dummy backend) in the DAW tests; the install tests judge the package
# and its documents with Debian's own tools; MPFR gives the proofs of the signal path's maths their
# exact reference values; debootstrap makes the fresh Debian root of the fresh-machine check; jackd2
# is the JACK server (dummy driver) that the Standalone plays through in the JACK test; sox (with
# every format) and ffmpeg write and read the render tool's audio files as programs other than
# libsndfile do.
test_packages=(
    libgtest-dev clang libclang-rt-14-dev xvfb xauth fonts-dejavu-core jackd2
    lilv-utils lv2-dev liblilv-dev
    ardour lintian desktop-file-utils appstream man-db python3-debian libmpfr-dev
    debootstrap git sox libsox-fmt-all ffmpeg
)
bench_packages=(libbenchmark-dev liblilv-dev lv2-dev calf-plugins dragonfly-reverb-lv2)
# MinGW-w64's GCC with POSIX threads (std::thread, std::mutex, which JUCE uses), its tools (widl
# and the rest), zlib for MinGW, Wine to run the Windows programs (the build runs JUCE's VST3 helper
# under it), NSIS for the installer, an X server for the Windows programs that open a window, the
# DejaVu fonts that the editor's text is drawn with under Wine, ffmpeg, which reads the editor's
# snapshots for the check, and sox and libsox-fmt-all, which write and read the audio files of the
# format checks under Wine.
windows_packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev
    wine64 nsis xvfb xauth fonts-dejavu-core ffmpeg sox libsox-fmt-all)
# The same development packages for arm64, beside the host's through multiarch.
arm64_packages=(g++-aarch64-linux-gnu qemu-user)
# pkgconf brings the cross pkg-config; libstdc++6 the C++ library the arm64 programs run on.
for p in libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev libxinerama-dev \
    libxcursor-dev libxext-dev libxcomposite-dev libpng-dev libjpeg-dev zlib1g-dev libexpat1-dev \
    libsndfile1-dev pkgconf libstdc++6; do
    arm64_packages+=("$p:arm64")
done

fetch_juce=1
simulate=0
arm64=0
windows=0
for arg in "$@"; do
    case "$arg" in
        --tests) packages+=("${test_packages[@]}") ;;
        --bench) packages+=("${bench_packages[@]}") ;;
        --arm64) packages+=("${arm64_packages[@]}") arm64=1 ;;
        --windows) packages+=("${windows_packages[@]}") windows=1 ;;
        --no-juce) fetch_juce=0 ;;
        --simulate) simulate=1 fetch_juce=0 ;;
        *)
            echo "usage: scripts/setup.sh [--tests] [--bench] [--arm64] [--windows] [--no-juce] [--simulate]" >&2
            exit 2
            ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    if [ "$arm64" = 1 ] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
        "${sudo_cmd[@]}" dpkg --add-architecture arm64
    fi
    "${sudo_cmd[@]}" apt-get update -qq || { echo "setup: apt-get update failed; check this machine's Debian archive" >&2; exit 1; }
    if [ "$simulate" = 1 ]; then
        echo "setup: resolving the installation of ${missing[*]}"
        apt-get install -s -qq --no-install-recommends "${missing[@]}" >/dev/null \
            || { echo "setup: ${missing[*]} could not all be installed (apt-get's reasons are above)" >&2; exit 1; }
        echo "setup: every package can be installed (${#missing[@]} missing here)"
        exit 0
    fi
    echo "setup: installing ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=600 "${missing[@]}" \
        || { echo "setup: could not install ${missing[*]}" >&2; exit 1; }
fi

[ "$fetch_juce" = 0 ] || "$(dirname "$0")/fetch-juce.sh" >/dev/null
if [ "$fetch_juce" = 1 ] && [ "$windows" = 1 ]; then
    "$(dirname "$0")/fetch-juce.sh" --windows >/dev/null
    "$(dirname "$0")/fetch-mingw-w64.sh" >/dev/null
fi
