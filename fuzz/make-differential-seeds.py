#!/usr/bin/env python3
# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
"""Writes the differential fuzz target's seed sessions (fuzz/corpus/differential/*.bin).

Each seed is a session, described below by what it does; this script turns it into the bytes that
fuzz/DifferentialRun.h reads. Unsigned numbers are big-endian; a number in [lo, hi] is stored as
(value - lo) in 1, 2 or 4 bytes, as ByteReader::inRange takes it (1 byte for a span up to 256,
2 up to 65536, else 4).

    header  rate (1 byte 0 then the index into the common rates, or 1 byte 1 then the rate in
            [8000, 384000] in 4 bytes), channels in [1, 2], prepared block size in [1, 8192],
            the test signal's seed (4 bytes)
    events  one byte for the kind, then its values:
            0 block   samples in [1, 8192], signal kind (1 byte), level in thousandths [0, 1000]
            4 knobs   space, grit, drift, melt, each in tenths of a percent [0, 1000]
            5 tempo   1 byte: 0 no play head, 1 a play head without a tempo, 2 a tempo of
                      bpm in tenths [50, 4000] that follows
            6 bypass  switched on or off
            7 state   a saved state with these knobs (as for 4) restored mid-session

A session renders at most 8192 samples: the block that reaches that many is cut short there, and
the events after it are not read.

    fuzz/make-differential-seeds.py [FOLDER]    (default: fuzz/corpus/differential beside this script)
"""

import argparse
import pathlib
import random
import sys

COMMON_RATES = [8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000, 352800, 384000]
SIGNALS = ["noise", "triangle", "clicks", "silence", "constant"]  # constant: +level left, -level right


class SeedError(Exception):
    pass


def in_range(value, lo, hi, what):
    """(value - lo) in the width ByteReader::inRange reads for [lo, hi]."""
    if not isinstance(value, int) or not lo <= value <= hi:
        raise SeedError(f"{what} {value!r} is not a whole number in [{lo}, {hi}]")
    span = hi - lo + 1
    width = 4 if span > 0xFFFF else 2 if span > 0xFF else 1
    return (value - lo).to_bytes(width, "big")


def scaled(value, scale, what):
    """A decimal value as the whole number of 1/scale steps it stands for, exactly."""
    steps = round(value * scale)
    if abs(steps - value * scale) > 1e-9:
        raise SeedError(f"{what} {value!r} is not a multiple of 1/{scale}")
    return steps


def session(rate, channels, prepared, signal_seed, events):
    if rate in COMMON_RATES:
        header = bytes([0, COMMON_RATES.index(rate)])
    else:
        header = bytes([1]) + in_range(rate, 8000, 384000, "rate")
    header += in_range(channels, 1, 2, "channels") + in_range(prepared, 1, 8192, "prepared block size")
    header += signal_seed.to_bytes(4, "big")
    return header + b"".join(events)


def block(samples, signal, level):
    if signal not in SIGNALS:
        raise SeedError(f"signal {signal!r} is none of {', '.join(SIGNALS)}")
    return (bytes([0]) + in_range(samples, 1, 8192, "block length") + bytes([SIGNALS.index(signal)])
            + in_range(scaled(level, 1000, "level"), 0, 1000, "level in thousandths"))


def knob_values(space, grit, drift, melt):
    return b"".join(in_range(scaled(percent, 10, name), 0, 1000, name + " in tenths of a percent")
                    for name, percent in (("space", space), ("grit", grit), ("drift", drift), ("melt", melt)))


def knobs(space, grit, drift, melt):
    return bytes([4]) + knob_values(space, grit, drift, melt)


def no_play_head():
    return bytes([5, 0])


def play_head_without_tempo():
    return bytes([5, 1])


def tempo(bpm):
    return bytes([5, 2]) + in_range(scaled(bpm, 10, "tempo"), 50, 4000, "tempo in tenths of a bpm")


def bypass():
    return bytes([6])


def restore_state(space, grit, drift, melt):
    return bytes([7]) + knob_values(space, grit, drift, melt)


def random_bytes(generator, count):
    return bytes(generator.randrange(256) for _ in range(count))


def seeds():
    """The seed sessions by file name, in the order they are written."""
    sessions = {
        # Mono at the lowest rate, blocks of about the prepared size: a tempo arrives mid-session,
        # and bypass goes on and off around a block longer than prepared for.
        "mono-8k-tempo-bypass": session(rate=8000, channels=1, prepared=64, signal_seed=12345, events=[
            block(64, "triangle", level=0.6),
            tempo(145.0),
            block(64, "noise", level=0.7),
            bypass(),
            block(101, "noise", level=0.7),
            bypass(),
            block(65, "clicks", level=1.0),
        ]),
        # Stereo at the highest rate: one block just over the prepared size, then one of the longest
        # length, which the session's 8192 samples cut short; the events after it are not read.
        "stereo-384k-long-block": session(rate=384000, channels=2, prepared=129, signal_seed=12345, events=[
            block(129, "noise", level=0.9),
            block(8192, "noise", level=0.9),
            knobs(space=100, grit=100, drift=100, melt=100),
            block(6, "silence", level=0),
            block(4001, "triangle", level=1.0),
        ]),
        # Stereo at 48 kHz in blocks of the prepared size, the knobs moved mid-session, then a longer
        # block and a short one.
        "stereo-48k-blocks": session(rate=48000, channels=2, prepared=512, signal_seed=12345, events=[
            block(512, "noise", level=0.8),
            block(512, "triangle", level=0.5),
            knobs(space=90, grit=90, drift=100, melt=80),
            block(701, "noise", level=0.9),
            block(34, "clicks", level=0.9),
        ]),
        # Stereo at a rate no host offers: a saved state restored mid-session, the constant signal,
        # and the play head taken away before a block that the session's 8192 samples cut short.
        "stereo-odd-rate-state": session(rate=45117, channels=2, prepared=1001, signal_seed=12345, events=[
            block(1000, "noise", level=0.4),
            restore_state(space=100, grit=0, drift=50, melt=100),
            block(2048, "constant", level=0.3),
            no_play_head(),
            block(8001, "noise", level=0.9),
        ]),
    }
    # Arbitrary bytes, as the fuzzer would try them: successive draws of 96 bytes from Python's
    # generator seeded with 7.
    generator = random.Random(7)
    for index in range(3):
        sessions[f"random-{index}"] = random_bytes(generator, 96)
    return sessions


def main():
    parser = argparse.ArgumentParser(description="Writes the differential fuzz target's seed sessions as .bin files.")
    parser.add_argument("folder", nargs="?", type=pathlib.Path,
                        default=pathlib.Path(__file__).resolve().parent / "corpus" / "differential",
                        help="where to write them (made if missing); default: fuzz/corpus/differential")
    folder = parser.parse_args().folder
    try:
        sessions = seeds()
        folder.mkdir(parents=True, exist_ok=True)
        for name, data in sessions.items():
            (folder / (name + ".bin")).write_bytes(data)
    except (SeedError, OSError) as error:
        print(f"make-differential-seeds: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
