#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
# proof-record.sh runs a proof once and then answers from its record, but only for exactly the same
# program and test; a changed program, another test, a failure or BRINEFLUX_PROOFS=always runs it.
# A committed record counts only for exactly its key and test. A stand-in proof program counts its
# runs in a file and passes or fails as told.
set -uo pipefail
record_script="$(cd "$(dirname "$0")" && pwd)/proof-record.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export BRINEFLUX_CACHE_DIR="$work/cache"
export BRINEFLUX_COMMITTED_PROOFS="$work/committed"
unset BRINEFLUX_PROOFS

make_program() { # $1: exit status; $2: a comment that changes the program's bytes
    printf '#!/bin/sh\n# %s\necho run >>"%s/runs"\nexit %s\n' "$2" "$work" "$1" >"$work/proof"
    chmod +x "$work/proof"
}
runs() { wc -l <"$work/runs" 2>/dev/null || echo 0; }

failures=0
# case | what to run | expected exit status | expected number of runs of the program so far
check() {
    local name="$1" expected_status="$2" expected_runs="$3"
    shift 3
    local status=0
    "$@" >"$work/out" 2>&1 || status=$?
    if [ "$status" = "$expected_status" ] && [ "$(runs)" = "$expected_runs" ]; then
        echo "ok   $name"
    else
        echo "FAIL $name: status $status (expected $expected_status), runs $(runs) (expected $expected_runs)"
        sed 's/^/     /' "$work/out"
        failures=$((failures + 1))
    fi
}

make_program 0 "first"
check "first run of a proof runs it"             0 1 "$record_script" "$work/proof" --gtest_filter=Proof.Sin
check "the same proof again is answered"          0 1 "$record_script" "$work/proof" --gtest_filter=Proof.Sin
grep -q "proof holds from the record" "$work/out" || { echo "FAIL no line saying the record holds"; failures=$((failures + 1)); }
check "another test of the program runs"          0 2 "$record_script" "$work/proof" --gtest_filter=Proof.Tanh
check "BRINEFLUX_PROOFS=always runs it"           0 3 env BRINEFLUX_PROOFS=always "$record_script" "$work/proof" --gtest_filter=Proof.Sin
check "listing the tests always runs"             0 4 "$record_script" "$work/proof" --gtest_list_tests
make_program 0 "changed"
check "a changed program runs again"              0 5 "$record_script" "$work/proof" --gtest_filter=Proof.Sin
make_program 1 "failing"
check "a failing proof fails"                     1 6 "$record_script" "$work/proof" --gtest_filter=Proof.Sin
check "and leaves no record: it runs again"       1 7 "$record_script" "$work/proof" --gtest_filter=Proof.Sin

make_program 0 "committed"
key=$("$(dirname "$record_script")/../../scripts/record-key.sh" "$work/proof")
echo "$key Proof.Sin" >"$work/committed"
check "a committed record answers a new machine"  0 7 "$record_script" "$work/proof" --gtest_filter=Proof.Sin
grep -q "proof holds from the committed record" "$work/out" || { echo "FAIL no line saying the committed record holds"; failures=$((failures + 1)); }
check "but not for another test"                  0 8 "$record_script" "$work/proof" --gtest_filter=Proof.Tanh
check "nor with BRINEFLUX_PROOFS=always"          0 9 env BRINEFLUX_PROOFS=always "$record_script" "$work/proof" --gtest_filter=Proof.Sin
make_program 0 "changed after the commit"
rm -rf "$work/cache"
check "nor for a changed program"                 0 10 "$record_script" "$work/proof" --gtest_filter=Proof.Sin

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
