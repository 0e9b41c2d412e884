#!/bin/sh
# Compiler launcher: ccache with the source tree as base directory, so build folders at the same
# depth (and fresh clones elsewhere) share cached objects.
here=$(cd "$(dirname "$0")/.." && pwd)
CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=1 exec ccache "$@"
