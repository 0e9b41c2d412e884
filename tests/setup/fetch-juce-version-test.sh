#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
# Which JUCE source package scripts/fetch-juce.sh takes from a suite's source index: the pinned
# 8.0.6+ds-2 while the suite carries it, else the newest Debian revision of upstream 8.0.6, and
# nothing (a refusal) when only other upstream versions are there. Each case is a fake index in the
# format apt-cache showsrc prints.
set -uo pipefail
fetch="$(cd "$(dirname "$0")/../.." && pwd)/scripts/fetch-juce.sh"

# Writes one stanza per "package=version" argument.
index() {
    local entry
    for entry in "$@"; do
        printf 'Package: %s\nBinary: lib%s-dev\nVersion: %s\nFormat: 3.0 (quilt)\n\n' "${entry%%=*}" "${entry%%=*}" "${entry#*=}"
    done
}

failures=0
# case name | expected choice ("refused" when none fits) | index entries
check() {
    local name="$1" expected="$2"
    shift 2
    local got
    if got=$(index "$@" | "$fetch" --choose-version 2>&1); then :; else got=refused; fi
    if [ "$got" = "$expected" ]; then
        echo "ok   $name: $got"
    else
        echo "FAIL $name: expected $expected, got $got"
        failures=$((failures + 1))
    fi
}

check "pinned present"                      8.0.6+ds-2   juce=8.0.6+ds-2
check "pinned present beside newer"         8.0.6+ds-2   juce=8.0.6+ds-3 juce=8.0.6+ds-2 juce=8.0.7+ds-1
check "pinned gone, newer revision"         8.0.6+ds-3   juce=8.0.6+ds-3
check "pinned gone, newest of several"      8.0.6+ds-10  juce=8.0.6+ds-9 juce=8.0.6+ds-10 juce=8.0.6+ds-3
check "pinned gone, new repack and epoch"   1:8.0.6+ds1-1 juce=8.0.6+ds-3 juce=1:8.0.6+ds1-1
check "pinned gone, other package ignored"  8.0.6+ds-3   juce=8.0.6+ds-3 juce-extras=8.0.6+ds-9
check "only another upstream version"       refused      juce=8.0.7+ds-1 juce=8.0.60+ds-1 juce=18.0.6+ds-1
check "empty index"                         refused

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
