#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
# Prints the key under which a deterministic run's pass is recorded (the exhaustive maths proofs,
# the fixed fuzz runs): 32 hex digits of the SHA-256 of everything the run's outcome depends on.
#
#   scripts/record-key.sh PROGRAM [INPUT ...]
#
# That is the program's bytes, every shared library the dynamic loader resolves for it (the
# proofs' reference values come from the C library and MPFR), the processor's vector extensions
# that the block functions choose between, and each INPUT: a file's bytes, or every file below a
# folder, by name and bytes. Any change to the code, the compiler or its flags changes the program
# and so the key.
set -euo pipefail

[ $# -ge 1 ] && [ -f "$1" ] || {
    echo "usage: scripts/record-key.sh PROGRAM [INPUT ...]" >&2
    exit 2
}
program="$1"
shift

libraries=$({ ldd "$program" 2>/dev/null || true; } | awk '$2 == "=>" && $3 ~ /^\// {print $3} $1 ~ /^\// {print $1}' | sort -u)
widths=$(grep -m1 -o -w -E 'sse2|avx2|avx512f|avx512dq|avx512vl|avx512bw' /proc/cpuinfo 2>/dev/null | sort -u | tr '\n' ' ' || true)
{
    # shellcheck disable=SC2086
    sha256sum "$program" $libraries | awk '{print $1}'
    echo "vector widths: $widths"
    for input in "$@"; do
        if [ -d "$input" ]; then
            (cd "$input" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 -r sha256sum)
        else
            sha256sum <"$input"
        fi
    done
} | sha256sum | cut -c1-32
