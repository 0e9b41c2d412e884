#!/bin/sh
# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
# Compiler launcher: ccache with the source tree as base directory, so build folders at the same
# depth (and fresh clones elsewhere) share cached objects. The sloppiness lets ccache cache the
# test programs' files, which use precompiled headers (ccache's manual, "Precompiled headers").
here=$(cd "$(dirname "$0")/.." && pwd)
CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}pch_defines,time_macros,include_file_mtime,include_file_ctime" exec ccache "$@"
