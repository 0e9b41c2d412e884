#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
# The signal path's maths give the same bits on arm64 as here: tests/maths/MathsDigest.cpp, built
# natively and cross-built for arm64 (Debian's g++-aarch64-linux-gnu, static), run under qemu-user
# over every Nth float of each function's domain (N = 1009 unless given), must print the same
# digests. The arm64 build has no AVX2, so its blocks run on two NEON lanes.
#
#   scripts/check-arm64-maths.sh [N]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
stride="${1:-1009}"
work="${BRINEFLUX_BUILD_DIR:-$here/build}/arm64-maths"
mkdir -p "$work"

missing=()
command -v aarch64-linux-gnu-g++ >/dev/null || missing+=(g++-aarch64-linux-gnu)
command -v qemu-aarch64 >/dev/null || missing+=(qemu-user)
if [ ${#missing[@]} -gt 0 ]; then
    echo "check-arm64-maths: installing ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

"$here/scripts/build-maths-digest.sh" g++ "$work/digest-native"
"$here/scripts/build-maths-digest.sh" aarch64-linux-gnu-g++ "$work/digest-arm64" -static

"$work/digest-native" "$stride" >"$work/native.txt"
qemu-aarch64 "$work/digest-arm64" "$stride" >"$work/arm64.txt"
if diff -u "$work/native.txt" "$work/arm64.txt"; then
    echo "check-arm64-maths: arm64 gives the same bits as $(uname -m) for every 1 in $stride floats of every function"
else
    echo "check-arm64-maths: arm64 differs from $(uname -m)" >&2
    exit 1
fi
