#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
# Builds and runs the benchmarks (Release), then prints the table of ratios to the reverb floor and
# brineflux-render's batch throughput with one and two jobs (the tools are built for it).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BRINEFLUX_BENCH_BUILD_DIR:-$here/build-bench}"

"$here/scripts/setup.sh" --bench
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRINEFLUX_BUILD_BENCHMARKS=ON \
    -DBRINEFLUX_BUILD_TESTS=OFF -DBRINEFLUX_BUILD_TOOLS=ON
cmake --build "$build" --target brineflux_bench
"$build/bench/brineflux_bench" --benchmark_min_time=0.2 --benchmark_format=json --benchmark_out="$build/bench.json" \
    --benchmark_out_format=json "$@" >/dev/null
python3 "$here/bench/report.py" "$build/bench.json"
