#!/usr/bin/env python3
# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
"""Turns brineflux_bench's JSON output into a table: CPU time per second of audio, realtime
factor, and the ratio to JUCE's unpatched reverb alone on the same buffers, measured in the same
run (for the chain, the chain at four lanes, the patched reverb and Debian's LV2 peers); the ratio
that the reverb and the chain's per-sample maths functions reach together; what a sample costs in
32-sample blocks against 512-sample ones; what a mono channel costs against a stereo one; and the
block-time percentiles of blockTimes. With --benchmark_repetitions, the medians are used."""
import json
import sys


def per_audio_second(run):
    args = dict(p.split(":") for p in run["run_name"].split("/") if ":" in p)
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[run["time_unit"]]
    block_seconds = int(args["block"]) / int(args["rate"])
    key = (int(args["rate"]), int(args["ch"]), int(args["block"]))
    return key, run["cpu_time"] * scale / block_seconds


def main(path):
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
    if any(r.get("run_type") == "aggregate" for r in runs):
        runs = [r for r in runs if r.get("aggregate_name") == "median"]

    batch = [r for r in runs if r["run_name"].startswith("batchRender/")]
    runs = [r for r in runs if not r["run_name"].startswith("batchRender/")]

    floor, calls, rows = {}, {}, []
    for r in runs:
        if r.get("error_occurred"):
            print(f"(skipped: {r['run_name']}: {r.get('error_message', '')})")
            continue
        parts = r["run_name"].split("/")
        kind = parts[0]
        if len(parts) > 1 and ":" not in parts[1]:
            # Captures: processor/defaults is "defaults"; lv2Peers/calf_delay keeps both parts.
            kind = parts[1] if parts[0] in ("processor", "processorAtWidth") else parts[0] + "/" + parts[1]
        key, t = per_audio_second(r)
        if kind == "reverbUnpatched":
            floor[key] = t
        elif kind in ("mathsCalls", "libmCalls"):
            calls[key] = t
        else:
            rows.append((kind, key, t))

    # The last column: what the reverb and the per-sample maths functions cost together.
    if rows:
        print("| what | rate / channels / block | ms per s of audio | realtime factor | × unpatched reverb | reverb + maths calls, × unpatched reverb |")
        print("|---|---|---|---|---|---|")
    order = ["defaults", "all_full", "defaults_four_lanes", "all_full_four_lanes", "reverbPatched"]
    rows.sort(key=lambda row: (order.index(row[0]) if row[0] in order else len(order), row[0], row[1]))
    nan = float("nan")
    for kind, key, t in rows:
        ratio = t / floor[key] if floor.get(key) else nan
        least = (floor[key] + calls[key]) / floor[key] if floor.get(key) and key in calls else nan
        print(f"| {kind} | {key[0]} / {key[1]} / {key[2]} | {t * 1e3:.2f} | {1.0 / t:.0f} | {ratio:.2f} | {least:.2f} |")

    # What a sample costs in 32-sample blocks against 512-sample ones, same rate and channels.
    times = {(kind, key): t for kind, key, t in rows}
    short = sorted((kind, key) for kind, key in times if key[2] == 32 and (kind, (key[0], key[1], 512)) in times)
    if short:
        print()
        print("| what | rate / channels | per sample, 32-sample blocks / 512-sample blocks |")
        print("|---|---|---|")
        for kind, key in short:
            print(f"| {kind} | {key[0]} / {key[1]} | {times[(kind, key)] / times[(kind, (key[0], key[1], 512))]:.3f} |")

    # What a channel of a mono signal costs against a channel of a stereo one, same knobs, rate and
    # block: the stereo time is halved.
    times = {(kind, key): t for kind, key, t in rows}
    pairs = sorted((kind, key) for kind, key in times if key[1] == 1 and (kind, (key[0], 2, key[2])) in times)
    if pairs:
        print()
        print("| knobs | rate / block | mono per channel / stereo per channel |")
        print("|---|---|---|")
        for kind, key in pairs:
            mono, stereo = times[(kind, key)], times[(kind, (key[0], 2, key[2]))] / 2
            print(f"| {kind} | {key[0]} / {key[2]} | {mono / stereo:.3f} |")

    # Block times (blockTimes): percentiles of single blocks, and the longest against its deadline.
    timed = [r for r in runs if "p50_us" in r]
    if timed:
        print()
        print("| rate / channels / block | median µs | p99 µs | p99.9 µs | max µs | max / block duration |")
        print("|---|---|---|---|---|---|")
        for r in timed:
            key, _ = per_audio_second(r)
            print(f"| {key[0]} / {key[1]} / {key[2]} | {r['p50_us']:.1f} | {r['p99_us']:.1f} | {r['p99.9_us']:.1f} "
                  f"| {r['max_us']:.1f} | {r['max_of_block']:.3f} |")

    # brineflux-render on a folder of 64 files: throughput per job count, and against one job.
    if batch:
        print()
        print("| brineflux-render, 64 files of 10 s | wall time s | s of audio per s | × one job |")
        print("|---|---|---|---|")
        def jobs_of(run):
            return run["run_name"].split("jobs:")[1].split("/")[0]

        one = next((r["audio_seconds"] for r in batch if jobs_of(r) == "1"), None)
        for r in batch:
            jobs = jobs_of(r)
            ratio = r["audio_seconds"] / one if one else float("nan")
            print(f"| --jobs {jobs} | {r['real_time']:.2f} | {r['audio_seconds']:.1f} | {ratio:.2f} |")


if __name__ == "__main__":
    main(sys.argv[1])
