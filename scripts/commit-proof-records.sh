#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
# Writes tests/maths/proof-records.txt, the committed records of the exhaustive maths proofs, from
# this machine's records of the proof program in the build folder: one line per proof that passed
# with exactly that program, its libraries and this processor's vector widths (the key of
# scripts/record-key.sh). Run it after the proofs have passed (ctest -L proof) and commit the file
# with the change that made the program: a fresh clone built by the same compiler on the same Debian
# release then finds the same key and passes those proofs from the record, while any other program,
# library or processor runs them.
#
#   scripts/commit-proof-records.sh        (BRINEFLUX_BUILD_DIR, default build/)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BRINEFLUX_BUILD_DIR:-$here/build}"
program="$build/tests/brineflux_maths_proof"
out="$here/tests/maths/proof-records.txt"

[ -x "$program" ] || { echo "commit-proof-records: no proof program in $build (build the test programs and run ctest -L proof)" >&2; exit 1; }
key=$("$here/scripts/record-key.sh" "$program")
records="${BRINEFLUX_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/brineflux}/proofs/$key"
tests=$("$program" --gtest_list_tests | awk '/^[^ ]/ {suite = $1} /^  / {print suite $1}')
missing=()
for test in $tests; do
    [ -f "$records/$test" ] || missing+=("$test")
done
[ ${#missing[@]} -eq 0 ] || { echo "commit-proof-records: no pass recorded here for ${missing[*]} with key $key (run ctest -L proof first)" >&2; exit 1; }
{
    echo "# Exhaustive maths proofs that passed, by the key of the program, its libraries and the"
    echo "# processor's vector widths (scripts/record-key.sh); written by scripts/commit-proof-records.sh."
    for test in $tests; do echo "$key $test"; done
} >"$out"
echo "commit-proof-records: $(echo "$tests" | wc -w) proofs recorded under $key in ${out#"$here"/}"
