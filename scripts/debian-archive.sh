#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
# Prints the Debian archive that this machine's apt already uses (the repository serving the main
# suite, not the security or updates ones), ending in a slash, so that scripts can reach the same
# archive without naming it. Exits 1 with a message when apt's configuration names none.
set -euo pipefail

archive=""
if out=$(apt-get indextargets --format '$(REPO_URI) $(SUITE) $(CODENAME)' 2>/dev/null); then
    archive=$(printf '%s\n' "$out" | awk '$3 !~ /-(security|updates|backports)$/ && $1 !~ /security/ {print $1; exit}')
fi
if [ -z "$archive" ]; then
    # No lists yet (fresh machine): read the URIs from the system's sources.
    archive=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null \
                | awk '$1 == "deb" && $0 !~ /security/ {for (i = 2; i <= NF; i++) if ($i ~ /^[a-z+]+:\/\//) {print $i; exit}}')
fi
if [ -z "$archive" ]; then
    archive=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null \
                | awk 'tolower($1) == "uris:" && $2 !~ /security/ {print $2; exit}')
fi
if [ -z "$archive" ]; then
    echo "debian-archive: could not find the Debian archive in apt's configuration" >&2
    echo "debian-archive: what to do: add a Debian archive to /etc/apt/sources.list(.d)" >&2
    exit 1
fi
echo "${archive%/}/"
