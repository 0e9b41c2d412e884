#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
# The differential fuzz target's seeds (fuzz/corpus/differential/*.bin) are what
# fuzz/make-differential-seeds.py writes from their descriptions, byte for byte, and no more: a
# change to a seed, to the descriptions or to the generator's byte format shows here.
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
corpus="$here/fuzz/corpus/differential"
written="$(mktemp -d)"
trap 'rm -rf "$written"' EXIT

python3 "$here/fuzz/make-differential-seeds.py" "$written"

failures=0
for seed in "$corpus"/*.bin; do
    name="$(basename "$seed")"
    if cmp "$seed" "$written/$name"; then
        echo "ok   $name"
    else
        echo "FAIL $name: not what the generator writes"
        failures=$((failures + 1))
    fi
done
for seed in "$written"/*.bin; do
    name="$(basename "$seed")"
    if [ ! -e "$corpus/$name" ]; then
        echo "FAIL $name: written by the generator, not in fuzz/corpus/differential"
        failures=$((failures + 1))
    fi
done

[ "$failures" -eq 0 ] || { echo "$failures seed(s) differ"; exit 1; }
