#!/usr/bin/env python3
# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
"""brineflux-render streams: an hour of audio takes no more memory than ten seconds.

sox generates an hour of mono pink noise at 8 kHz (58 MB) and ten seconds of the same; the
render tool renders each, and the peak resident memory of each run (getrusage of the child) must
stay under BOUND_KB. The bound is set from a measurement: 14.8 MB for both lengths (Debian 12,
x86-64, the VST3 module), so 32 MB leaves room for a different allocator or library and still
fails a tool that held the input or the output (an hour is 115 MB as floats) in memory.

    render_memory_test.py RENDER_TOOL WORK_FOLDER
"""
import resource
import shutil
import subprocess
import sys
from pathlib import Path

BOUND_KB = 32 * 1024


def peak_kb_of(command):
    """Runs the command in a child of a fresh interpreter, whose RUSAGE_CHILDREN is that run alone."""
    probe = ("import resource, subprocess, sys\n"
             "code = subprocess.run(sys.argv[1:]).returncode\n"
             "print(code, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)\n")
    result = subprocess.run([sys.executable, "-c", probe, *command], capture_output=True, text=True, check=True)
    code, peak = result.stdout.split()
    if code != "0":
        sys.exit(f"render_memory_test: {' '.join(command)} failed (exit {code}): {result.stderr}")
    return int(peak)


def main():
    render, work = sys.argv[1], Path(sys.argv[2])
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    try:
        peaks = {}
        for name, seconds in (("ten-seconds", 10), ("an-hour", 3600)):
            source = work / f"{name}.wav"
            subprocess.run(["sox", "-n", "-r", "8000", "-c", "1", "-b", "16", str(source), "synth", str(seconds),
                            "pinknoise", "vol", "0.3"], check=True)
            peaks[name] = peak_kb_of([render, "--quiet", "--block-size", "4096", str(source), "-o", str(work) + "/"])
            output = work / f"{name}-brineflux.wav"
            expected_bytes = (seconds + 6) * 8000 * 3
            if not output.is_file() or output.stat().st_size < expected_bytes:
                sys.exit(f"render_memory_test: {output} is missing or short")
            source.unlink()
            output.unlink()
            print(f"render_memory_test: {name}: peak resident memory {peaks[name] / 1024:.1f} MB")
        for name, peak in peaks.items():
            if peak > BOUND_KB:
                sys.exit(f"render_memory_test: rendering {name} took {peak / 1024:.1f} MB, more than {BOUND_KB // 1024} MB")
        print(f"render_memory_test: both under {BOUND_KB // 1024} MB")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
