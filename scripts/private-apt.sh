# shellcheck shell=bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
# Sourced by the scripts that fetch Debian packages of another suite or kind than the system's apt
# reads (JUCE's source from trixie, trixie's MinGW-w64 headers, this release's library sources):
#
#   private_apt WORK TYPE SUITE SOURCE_OPTION [apt option ...]
#
# makes WORK a private apt configuration whose only source is "TYPE [signed-by=<Debian's keyring>
# SOURCE_OPTION] <the archive this machine's apt uses> SUITE main" (TYPE: deb or deb-src;
# SOURCE_OPTION such as arch=amd64, or "" for none), and sets the array apt_private to the options
# that make apt-get and apt-cache use it, with any further apt options given. apt checks everything it fetches there against Debian's signed index, as for the
# system's own sources, and the system's apt configuration is never touched. Returns non-zero, with
# the reason on stderr, when there is no keyring or no archive.
private_apt() {
    local work="$1" type="$2" suite="$3" source_option="$4" archive
    shift 4
    local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
    [ -f "$keyring" ] || { echo "$keyring is missing (apt-get install debian-archive-keyring)" >&2; return 1; }
    archive=$("$(dirname "${BASH_SOURCE[0]}")/debian-archive.sh") || return 1
    mkdir -p "$work/lists/partial" "$work/archives/partial" "$work/sources.list.d"
    echo "$type [signed-by=$keyring${source_option:+ $source_option}] $archive $suite main" >"$work/sources.list"
    # shellcheck disable=SC2034 # read by the script that sources this one
    apt_private=(
        -o "Dir::Etc::SourceList=$work/sources.list"
        -o "Dir::Etc::SourceParts=$work/sources.list.d"
        -o "Dir::State::Lists=$work/lists"
        -o "Dir::Cache::Archives=$work/archives"
        -o "Dir::Cache::pkgcache="
        -o "Dir::Cache::srcpkgcache="
        -o "APT::Sandbox::User=root"
        "$@"
    )
}
