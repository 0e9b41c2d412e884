#!/usr/bin/env bash
# The sanitizer and fuzzing stages of the test command. Each builds only what it runs, in a build
# folder of its own beside build/:
#
#   asan  build-asan: AddressSanitizer and UBSan (gcc) over everything that ships and everything
#         that tests it: the VST3 module, the LV2 and Standalone builds, brineflux-render and the
#         hosting kit are all built sanitised, and the whole ctest suite runs there, the host-level
#         tests loading the sanitised VST3 bundle and the render tests running the sanitised
#         brineflux-render. Only the install and DAW tests are left out: they check packaging and
#         Ardour, which is not built with a sanitizer and cannot load a sanitised module.
#   tsan  build-tsan: ThreadSanitizer (gcc), the concurrency test (the real editor opened and
#         closed while audio and state threads run) and the stress tests
#   fuzz  build-fuzz: libFuzzer with ASan and UBSan (clang), each fuzz target for a fixed number
#         of inputs from a fixed seed, so that every run, here or in CI, tries the same inputs
#
# Usage: scripts/sanitizers.sh [asan] [tsan] [fuzz]     (all three when none is named)
# BRINEFLUX_FUZZ_RUNS_STATE and BRINEFLUX_FUZZ_RUNS_TEXT set how many inputs the state and the
# parameter-text fuzzers try (defaults 20000 and 600000, about a minute each).
# Any failure stops the script with a non-zero status.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
state_runs="${BRINEFLUX_FUZZ_RUNS_STATE:-20000}"
text_runs="${BRINEFLUX_FUZZ_RUNS_TEXT:-600000}"

stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=(asan tsan fuzz)

# The test and fuzz programs carry their own sanitizer settings (they stop at the first report;
# UBSan reads tests/support/ubsan.supp): see tests/support/SanitizerDefaults.cpp.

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
    cmake -S "$here" -B "$here/$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
}

run_asan() {
    begin "AddressSanitizer + UBSan: the whole ctest suite on sanitised builds of everything (build-asan)"
    configure build-asan -DBRINEFLUX_SANITIZER=address -DBRINEFLUX_BUILD_TOOLS=ON
    # JUCE's LV2 helper (not sanitised) loads the sanitised LV2 plug-in after linking to write its
    # manifest: the sanitiser runtime then arrives as the plug-in's dependency rather than first.
    ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 cmake --build "$here/build-asan" --target all brineflux_test_programs
    (cd "$here/build-asan" && ctest --output-on-failure -j2 -E '^(install|daw)\.')
    finish asan
}

run_tsan() {
    begin "ThreadSanitizer: concurrency and stress tests (build-tsan)"
    configure build-tsan -DBRINEFLUX_SANITIZER=thread -DBRINEFLUX_BUILD_TOOLS=OFF
    cmake --build "$here/build-tsan" --target brineflux_tests
    "$here/build-tsan/tests/brineflux_tests" --gtest_brief=1 --gtest_filter='ConcurrentUse.*:Stress.*:ParameterStep.*'
    finish tsan
}

run_fuzz() {
    begin "libFuzzer + ASan + UBSan: state (${state_runs} inputs) and parameter text (${text_runs} inputs) (build-fuzz)"
    command -v clang++ >/dev/null || { echo "sanitizers: clang++ not found (scripts/setup.sh installs it)" >&2; exit 1; }
    configure build-fuzz -DBRINEFLUX_BUILD_TESTS=OFF -DBRINEFLUX_BUILD_TOOLS=OFF -DBRINEFLUX_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
    cmake --build "$here/build-fuzz" --target brineflux_fuzz_state brineflux_fuzz_parameter_text

    local name seeds runs work log
    for name in state parameter_text; do
        case "$name" in
            state) seeds="$here/fuzz/corpus/state" runs="$state_runs" ;;
            parameter_text) seeds="$here/fuzz/corpus/text" runs="$text_runs" ;;
        esac
        # New inputs go to a scratch corpus inside the build folder, emptied first so that each
        # run starts from the seeds alone, as in a fresh clone; the seeds stay as they are.
        work="$here/build-fuzz/corpus/$name"
        log="$here/build-fuzz/fuzz-$name.log"
        rm -rf "$work"
        mkdir -p "$work" "$here/build-fuzz/artifacts"
        echo "fuzzing $name (log: $log)"
        if ! "$here/build-fuzz/fuzz/brineflux_fuzz_$name" -runs="$runs" -seed=1 -rss_limit_mb=2048 -timeout=10 \
            -print_final_stats=1 -artifact_prefix="$here/build-fuzz/artifacts/$name-" "$work" "$seeds" >"$log" 2>&1; then
            tail -n 80 "$log"
            echo "sanitizers: the $name fuzzer failed; the input is in $here/build-fuzz/artifacts/" >&2
            exit 1
        fi
        grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb)|^Done" "$log" || true
    done
    finish fuzz
}

for stage in "${stages[@]}"; do
    case "$stage" in
        asan) run_asan ;;
        tsan) run_tsan ;;
        fuzz) run_fuzz ;;
        *)
            echo "sanitizers: unknown stage '$stage' (asan, tsan or fuzz)" >&2
            exit 2
            ;;
    esac
done
echo "=== sanitizers: all stages passed in $((SECONDS - started)) s"
