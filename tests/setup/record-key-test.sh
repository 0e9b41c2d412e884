#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
# The key under which a deterministic run's pass is recorded (scripts/record-key.sh) changes with
# anything the outcome depends on, and only with that: the same program and inputs give the same
# key; another program, a changed input file, a file added to an input folder or renamed in it
# give another. A missing program is refused.
set -uo pipefail
key="$(cd "$(dirname "$0")/../.." && pwd)/scripts/record-key.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp /bin/true "$work/program"
mkdir -p "$work/seeds"
echo one >"$work/seeds/a"
echo two >"$work/seeds/b"
echo options >"$work/options"

failures=0
# case name | "same" or "differs" against the first key | what to change before taking the key
base=$("$key" "$work/program" "$work/seeds" "$work/options")
check() {
    local name="$1" expected="$2"
    eval "$3"
    local now got
    now=$("$key" "$work/program" "$work/seeds" "$work/options")
    [ "$now" = "$base" ] && got=same || got=differs
    if [ "$got" = "$expected" ] && [[ "$now" =~ ^[0-9a-f]{32}$ ]]; then
        echo "ok   $name: $got"
    else
        echo "FAIL $name: expected $expected, got $got ($now)"
        failures=$((failures + 1))
    fi
    base=$now
}
check "nothing changed" same ":"
check "the folder's files touched, not changed" same "touch $work/seeds/a $work/seeds/b"
check "another program" differs "cp /bin/false $work/program"
check "an input file changed" differs "echo other >$work/options"
check "a seed changed" differs "echo three >$work/seeds/b"
check "a seed added" differs "echo four >$work/seeds/c"
check "a seed renamed" differs "mv $work/seeds/c $work/seeds/d"

if "$key" "$work/missing" >/dev/null 2>&1; then
    echo "FAIL a missing program: accepted"
    failures=$((failures + 1))
else
    echo "ok   a missing program: refused"
fi
[ "$failures" -eq 0 ]
