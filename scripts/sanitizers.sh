#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
# The sanitizer and fuzzing stages of the test command, each in a build folder of its own beside
# build/, compiled with clang at -O1 (cmake/BrinefluxCompilerFlags.cmake):
#
#   asan  build-asan: AddressSanitizer and UBSan over everything that ships and everything that
#         tests it: the VST3 module, the LV2 and Standalone builds, brineflux-render and the
#         hosting kit are all built sanitised, and the whole ctest suite runs there, the host-level
#         tests loading the sanitised VST3 bundle and the render tests running the sanitised
#         brineflux-render. Only the install and DAW tests are left out: they check packaging and
#         Ardour, which is not built with a sanitizer and cannot load a sanitised module. The same
#         build carries libFuzzer's coverage instrumentation, for the fuzz stage.
#   tsan  build-tsan: ThreadSanitizer over the concurrency test (the real editor opened and closed
#         while audio and state threads run) and the stress tests, the only program it builds
#   fuzz  build-asan again: the state, parameter-text and differential fuzz targets (libFuzzer
#         with ASan and UBSan; the differential one runs the processor against the test suite's
#         re-derivation of the engine), each for a fixed number of inputs from a fixed seed, so
#         that every run, here or in CI, tries the same inputs (under a minute each). A fixed
#         run that passed is recorded under ~/.cache/brineflux/fuzz/, keyed by the fuzz program,
#         its libraries, its seeds and this script (scripts/record-key.sh); with exactly these
#         it is not run again, and says so on one line (BRINEFLUX_FUZZ=always runs it regardless)
#
# Usage: scripts/sanitizers.sh [asan] [tsan] [fuzz]     (all three when none is named)
#        scripts/sanitizers.sh fuzz --time SECONDS       each fuzz target for that long, from a
#                                                        random seed, keeping what it finds
# BRINEFLUX_FUZZ_RUNS_STATE, BRINEFLUX_FUZZ_RUNS_TEXT and BRINEFLUX_FUZZ_RUNS_DIFFERENTIAL set how
# many inputs the fixed runs try.
# Any failure stops the script with a non-zero status.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
state_runs="${BRINEFLUX_FUZZ_RUNS_STATE:-120000}"
text_runs="${BRINEFLUX_FUZZ_RUNS_TEXT:-600000}"
differential_runs="${BRINEFLUX_FUZZ_RUNS_DIFFERENTIAL:-600}"

usage() {
    echo "usage: scripts/sanitizers.sh [asan] [tsan] [fuzz] | scripts/sanitizers.sh fuzz --time SECONDS" >&2
    exit 2
}

stages=()
fuzz_seconds=""
while [ $# -gt 0 ]; do
    case "$1" in
        asan | tsan | fuzz) stages+=("$1") ;;
        --time)
            [ $# -ge 2 ] && [[ "$2" =~ ^[1-9][0-9]*$ ]] || usage
            fuzz_seconds="$2"
            shift
            ;;
        *) usage ;;
    esac
    shift
done
[ ${#stages[@]} -gt 0 ] || stages=(asan tsan fuzz)
if [ -n "$fuzz_seconds" ] && [ "${stages[*]}" != fuzz ]; then usage; fi

# The test and fuzz programs carry their own sanitizer settings (they stop at the first report;
# UBSan reads tests/support/ubsan.supp): see tests/support/SanitizerDefaults.cpp.

command -v clang++ >/dev/null || { echo "sanitizers: clang++ not found (scripts/setup.sh installs it)" >&2; exit 1; }

started=$SECONDS
stage_start=$SECONDS
begin() {
    stage_start=$SECONDS
    echo
    echo "=== sanitizers: $1"
}
finish() { echo "=== sanitizers: $1 passed in $((SECONDS - stage_start)) s"; }

configure() {
    local dir="$1"
    shift
    cmake -S "$here" -B "$here/$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DBRINEFLUX_BUILD_TESTS=ON "$@" >/dev/null
}

# JUCE's LV2 helper (not sanitised) loads the sanitised LV2 plug-in after linking to write its
# manifest: the sanitiser runtime then arrives as the plug-in's dependency rather than first.
build_asan() {
    configure build-asan -DBRINEFLUX_SANITIZER=address -DBRINEFLUX_BUILD_TOOLS=ON
    ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 cmake --build "$here/build-asan" --target "$@"
}

run_asan() {
    begin "AddressSanitizer + UBSan: the whole ctest suite on sanitised builds of everything (build-asan)"
    build_asan all brineflux_test_programs brineflux_fuzz_targets
    # Every program the suite starts (brineflux-render too) stops at its first unsuppressed report.
    (cd "$here/build-asan" &&
        UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$here/tests/support/ubsan.supp" \
            ctest --output-on-failure -j2 -E '^(install|daw)\.')
    finish asan
}

run_tsan() {
    begin "ThreadSanitizer: concurrency and stress tests (build-tsan)"
    configure build-tsan -DBRINEFLUX_SANITIZER=thread -DBRINEFLUX_BUILD_TOOLS=OFF
    cmake --build "$here/build-tsan" --target brineflux_concurrency_tests
    "$here/build-tsan/tests/brineflux_concurrency_tests" --gtest_brief=1
    finish tsan
}

# One fuzz target: a fixed run from a fixed seed, or a long one by hand. Its output goes to a log.
fuzz_one() {
    local name="$1" seeds="$2" runs="$3" work log limits key record
    local program="$here/build-asan/fuzz/brineflux_fuzz_$name"
    local records="${BRINEFLUX_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/brineflux}/fuzz"
    work="$here/build-asan/corpus/$name"
    log="$here/build-asan/fuzz-$name.log"
    if [ -n "$fuzz_seconds" ]; then
        # A long run by hand: a random seed, and the corpus of earlier long runs kept.
        limits=(-max_total_time="$fuzz_seconds")
        work="$here/build-asan/corpus-long/$name"
    else
        # New inputs go to a scratch corpus, emptied first so that each run starts from the seeds
        # alone, as in a fresh clone; the seeds stay as they are.
        limits=(-runs="$runs" -seed=1)
        rm -rf "$work"
        # A fixed run tries the same inputs every time: its outcome is a function of the fuzz
        # program, its libraries and its seeds, so a pass with exactly these is not run again.
        key=$("$here/scripts/record-key.sh" "$program" "$seeds" "$here/scripts/sanitizers.sh")
        record="$records/$key/$name-$runs"
        if [ "${BRINEFLUX_FUZZ:-}" != always ] && [ -f "$record" ]; then
            echo "fuzz run holds from the record $key ($name passed $runs inputs from seed 1 with this program, these libraries and seeds; BRINEFLUX_FUZZ=always runs it again)" >"$log"
            return 0
        fi
    fi
    mkdir -p "$work" "$here/build-asan/artifacts"
    # Only a pass is recorded: a failed run returns here, whether or not errexit is in force.
    "$program" "${limits[@]}" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$here/build-asan/artifacts/$name-" "$work" "$seeds" >"$log" 2>&1 || return 1
    if [ -z "$fuzz_seconds" ]; then
        mkdir -p "$records/$key"
        echo "passed: $(date -u +%Y-%m-%dT%H:%M:%SZ)" >"$record.tmp.$$"
        mv "$record.tmp.$$" "$record"
    fi
}

# Runs fuzz targets (name:seeds:runs each) side by side and reports each; fails if any failed.
fuzz_batch() {
    local pids=() names=() entry name seeds runs i failed=0
    for entry in "$@"; do
        IFS=: read -r name seeds runs <<<"$entry"
        fuzz_one "$name" "$seeds" "$runs" &
        pids+=($!)
        names+=("$name")
    done
    for i in "${!names[@]}"; do
        name="${names[$i]}"
        echo "fuzzing $name (log: $here/build-asan/fuzz-$name.log)"
        if ! wait "${pids[$i]}"; then
            tail -n 80 "$here/build-asan/fuzz-$name.log"
            echo "sanitizers: the $name fuzzer failed; the input is in $here/build-asan/artifacts/" >&2
            failed=1
        fi
        grep -E "^(stat::number_of_executed_units|stat::average_exec_per_sec|stat::peak_rss_mb)|^Done|^fuzz run holds" "$here/build-asan/fuzz-$name.log" || true
    done
    return $failed
}

run_fuzz() {
    if [ -n "$fuzz_seconds" ]; then
        begin "libFuzzer + ASan + UBSan: state, parameter text and differential, $fuzz_seconds s each, random seeds (build-asan)"
    else
        begin "libFuzzer + ASan + UBSan: state (${state_runs} inputs), parameter text (${text_runs}) and differential (${differential_runs}) (build-asan)"
    fi
    build_asan brineflux_fuzz_targets

    # Two at a time, one on each core: the state and differential targets side by side, then the
    # parameter-text target (the fastest) with the other core free. Three at once on two cores
    # would stretch each fixed run past a minute.
    # A long run by hand runs all three together.
    local failed=0
    local state=state:"$here/fuzz/corpus/state":"$state_runs"
    local differential=differential:"$here/fuzz/corpus/differential":"$differential_runs"
    local text=parameter_text:"$here/fuzz/corpus/text":"$text_runs"
    if [ -n "$fuzz_seconds" ]; then
        fuzz_batch "$state" "$differential" "$text" || failed=1
    else
        fuzz_batch "$state" "$differential" || failed=1
        fuzz_batch "$text" || failed=1
    fi
    [ "$failed" = 0 ] || exit 1
    finish fuzz
}

for stage in "${stages[@]}"; do
    case "$stage" in
        asan) run_asan ;;
        tsan) run_tsan ;;
        fuzz) run_fuzz ;;
    esac
done
echo "=== sanitizers: all stages passed in $((SECONDS - started)) s"
