#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
# Runs one of the exhaustive maths proofs (ctest starts it as: proof-record.sh PROGRAM ARGS...), or
# answers from the record of an earlier pass when nothing it depends on has changed.
#
# A proof's outcome is a function of the proof program's bytes, the shared libraries it loads (its
# reference values come from the C library and MPFR) and the vector widths the processor offers
# (the block functions pick theirs when they are first used). The record's key is the SHA-256 of
# all of these; a passed proof leaves a record under ~/.cache/brineflux/proofs/KEY/, and a run that
# finds the record for exactly its key and test says so on one line and passes without running.
# Any change to the maths, the compiler or its flags changes the program and so the key. The records
# committed in proof-records.txt beside this script count too, so that a brand-new machine does not
# spend a quarter of an hour proving again what was proven for exactly its program and libraries.
# BRINEFLUX_PROOFS=always runs every proof regardless (and records its pass).
set -euo pipefail

program="$1"
shift

test_name=""
for arg in "$@"; do
    case "$arg" in
        --gtest_list_tests) exec "$program" "$@" ;;
        --gtest_filter=*) test_name="${arg#--gtest_filter=}" ;;
    esac
done
# Only a run of one named test is recorded.
case "$test_name" in
    "" | *[*?:-]*) exec "$program" "$@" ;;
esac

# The key: the program, every library the dynamic loader resolves for it, and the processor's
# vector extensions that the block functions can choose between.
key=$("$(dirname "$0")/../../scripts/record-key.sh" "$program")

records="${BRINEFLUX_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/brineflux}/proofs/$key"
record="$records/$test_name"

if [ "${BRINEFLUX_PROOFS:-}" != always ]; then
    if [ -f "$record" ]; then
        echo "proof holds from the record $key ($test_name passed with this program, these libraries and vector widths; BRINEFLUX_PROOFS=always runs it again)"
        exit 0
    fi
    # The records committed beside this script: passes of exactly this program with exactly these
    # libraries and vector widths, run by a developer before the commit (scripts/commit-proof-records.sh
    # writes them). A clone built by the same compiler on the same Debian release and processor family
    # makes the same program, byte for byte, and so needs not run it again.
    committed="${BRINEFLUX_COMMITTED_PROOFS:-$(dirname "$0")/proof-records.txt}"
    if [ -f "$committed" ] && grep -qxF "$key $test_name" "$committed"; then
        echo "proof holds from the committed record $key ($test_name passed with this program, these libraries and vector widths before it was committed; BRINEFLUX_PROOFS=always runs it again)"
        exit 0
    fi
fi

status=0
"$program" "$@" || status=$?
if [ "$status" -eq 0 ]; then
    mkdir -p "$records"
    {
        echo "passed: $(date -u +%Y-%m-%dT%H:%M:%SZ)"
        echo "program: $program"
    } >"$record.tmp.$$"
    mv "$record.tmp.$$" "$record"
fi
exit "$status"
