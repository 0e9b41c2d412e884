#!/usr/bin/env python3
# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
"""The Standalone application on a real JACK server, sample for sample.

    standalone_jack_test.py STANDALONE RENDER LOOPBACK WORKDIR

Starts Debian's jackd with its dummy driver (no sound card) at 48 kHz in 256-frame periods, run
synchronously (a late cycle delays the graph instead of dropping samples), and the Standalone
under Xvfb with JACK as its audio system, chosen through the settings file it reads at start
(in a home folder of the test's own), with its input unmuted and knobs of the test's choosing.
A small JACK client of our own (LOOPBACK) plays a generated stereo file into the Standalone's
input ports and records its output ports. The recording must be, bit for bit, what RENDER
(brineflux-render) makes of the same file with the same knobs, in 256-sample blocks, without a
play head (the Standalone has none either): after the silence before the plug-in's first sound,
which the JACK cycles may lengthen and which is found and skipped, every sample is compared.

Drift is 0: the Drift LFOs run from the moment the plug-in starts, which differs between the
Standalone (started before the file plays) and the render; at Drift 0 they move nothing. Grit
stays below the crusher's threshold, whose sample-hold clock runs the same way. The file opens
with a second of silence, so that both meet its sound with every smoothed value settled.

Every process the test starts is stopped when it ends, whether it passes or fails.
"""

import array
import math
import os
import random
import signal
import struct
import subprocess
import sys
import time

RATE = 48000
PERIOD = 256
# Values that the VST3 host's normalised 0..1 form carries exactly, so that the render's knobs, set
# through it, are the Standalone's, restored from its settings.
KNOBS = {"space": 75, "grit": 25, "drift": 0, "melt": 75}
PORTS_IN = "BRINEFLUX:in_%d"
PORTS_OUT = "BRINEFLUX:out_%d"


def fail(message):
    print("standalone-jack: " + message, file=sys.stderr)
    sys.exit(1)


def write_float_wav(path, channels, frames):
    data = frames.tobytes()
    fmt = struct.pack("<HHIIHH", 3, channels, RATE, RATE * 4 * channels, 4 * channels, 32)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt)
        f.write(b"data" + struct.pack("<I", len(data)) + data)


def read_float_wav(path):
    """The interleaved samples and channel count of a 32-bit float WAV file."""
    b = open(path, "rb").read()
    if b[:4] != b"RIFF" or b[8:12] != b"WAVE":
        fail(f"{path} is not a WAV file")
    pos, channels = 12, None
    while pos + 8 <= len(b):
        chunk, size = b[pos : pos + 4], struct.unpack("<I", b[pos + 4 : pos + 8])[0]
        body = b[pos + 8 : pos + 8 + size]
        if chunk == b"fmt ":
            tag, channels = struct.unpack("<HH", body[:4])
            bits = struct.unpack("<H", body[14:16])[0]
            if tag == 0xFFFE:
                tag = struct.unpack("<H", body[24:26])[0]
            if tag != 3 or bits != 32:
                fail(f"{path} does not hold 32-bit floats")
        elif chunk == b"data":
            samples = array.array("f")
            samples.frombytes(body[: len(body) // 4 * 4])
            return samples, channels
        pos += 8 + size + (size & 1)
    fail(f"{path} has no audio")


def juce_base64(data):
    """JUCE's own base64 form of a block (MemoryBlock::toBase64Encoding), as its settings store it."""
    alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
    bits = int.from_bytes(data, "little")
    chars = (len(data) * 8 + 5) // 6
    return f"{len(data)}." + "".join(alphabet[(bits >> (6 * i)) & 63] for i in range(chars))


def test_signal():
    """A second of silence, then three of sound: noise bursts, a sweep, clicks, a loud chord and a
    quiet tail, different on the two channels."""
    r = random.Random(25)
    frames = array.array("f", bytes(4 * 2 * RATE))
    for i in range(3 * RATE):
        t = i / RATE
        burst = r.uniform(-0.6, 0.6) if (t % 0.5) < 0.12 else 0.0
        sweep = 0.3 * math.sin(2 * math.pi * (80 * t + 400 * t * t))
        click = 0.9 if i % 12000 == 0 else 0.0
        chord = 0.25 * (math.sin(2 * math.pi * 220 * t) + math.sin(2 * math.pi * 277.2 * t)) if 1.5 < t < 2.2 else 0.0
        fade = 1.0 if t < 2.6 else 0.05
        frames.append(fade * (burst + sweep + click + chord))
        frames.append(fade * (0.7 * burst - sweep + chord + (click if i % 24000 == 0 else 0.0)))
    return frames


def processor_state():
    """The processor's own saved state for KNOBS: JUCE's binary XML block (copyXmlToBinary), as the
    Standalone keeps it in its settings."""
    params = "".join(f'<PARAM id="{name.upper()}" value="{value:.1f}"/>' for name, value in sorted(KNOBS.items()))
    text = f'<?xml version="1.0" encoding="UTF-8"?> <PARAMS>{params}</PARAMS>'.encode() + b"\0"
    return b"VC2!" + struct.pack("<I", len(text)) + text


def settings_xml(state):
    in_out = "11"
    return f"""<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceRate="{RATE}.0" audioDeviceBufferSize="{PERIOD}" audioDeviceInChans="{in_out}"
                 audioDeviceOutChans="{in_out}"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
  <VALUE name="filterState" val="{juce_base64(state)}"/>
</PROPERTIES>
"""


class Processes:
    """The processes the test starts, each in a process group of its own, stopped at the end."""

    def __init__(self, workdir):
        self.workdir = workdir
        self.started = []

    def start(self, name, command, env, **kwargs):
        log = open(os.path.join(self.workdir, name + ".log"), "wb")
        process = subprocess.Popen(command, env=env, stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                   start_new_session=True, **kwargs)
        self.started.append((name, process))
        return process

    def log_of(self, name):
        try:
            return open(os.path.join(self.workdir, name + ".log"), errors="replace").read()[-3000:]
        except OSError:
            return ""

    def stop_all(self):
        for name, process in reversed(self.started):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    continue
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    os.killpg(process.pid, signal.SIGKILL)
                    process.wait()


def wait_for(what, condition, seconds, processes, watched):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return
        for name, process in watched:
            if process.poll() is not None:
                fail(f"{name} ended (exit code {process.returncode}) while waiting for {what}:\n{processes.log_of(name)}")
        time.sleep(0.2)
    fail(f"timed out waiting for {what}:\n" + "\n".join(f"--- {n}:\n{processes.log_of(n)}" for n, _ in watched))


def jack_ports(env):
    result = subprocess.run(["jack_lsp"], env=env, capture_output=True, text=True)
    return result.stdout.split("\n") if result.returncode == 0 else []


def stop_on_signal(number, frame):
    # Stopped from outside (ctest's timeout, Ctrl-C): end through the cleanup in main's finally.
    raise SystemExit(f"standalone-jack: stopped by signal {number}")


def main():
    signal.signal(signal.SIGTERM, stop_on_signal)
    signal.signal(signal.SIGINT, stop_on_signal)
    if len(sys.argv) != 5:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        sys.exit(2)
    standalone, render, loopback, workdir = sys.argv[1:]
    for tool in ("jackd", "jack_lsp", "jack_disconnect", "Xvfb"):
        if subprocess.run(["sh", "-c", f"command -v {tool}"], capture_output=True).returncode != 0:
            fail(f"{tool} not found (scripts/setup.sh --tests installs it)")

    os.makedirs(workdir, exist_ok=True)
    workdir = os.path.abspath(workdir)
    home = os.path.join(workdir, "home")
    os.makedirs(os.path.join(home, ".config"), exist_ok=True)

    # The file, and the render it must come out as.
    source = test_signal()
    write_float_wav(os.path.join(workdir, "in.wav"), 2, source)
    with open(os.path.join(workdir, "in.f32"), "wb") as f:
        f.write(source.tobytes())
    knobs = [a for name, value in KNOBS.items() for a in (f"--{name}", str(value))]
    subprocess.run([render, os.path.join(workdir, "in.wav"), "-o", os.path.join(workdir, "render.wav"), "--float",
                    "--no-playhead", "--block-size", str(PERIOD), "--quiet"] + knobs, check=True)
    expected, channels = read_float_wav(os.path.join(workdir, "render.wav"))
    if channels != 2:
        fail("the render is not stereo")
    with open(os.path.join(home, ".config", "BRINEFLUX.settings"), "w") as f:
        f.write(settings_xml(processor_state()))

    # One server name for every run: JACK keeps a registry of at most eight servers in shared
    # memory, and a server that does not leave cleanly keeps its entry until a server of the same
    # name starts again. A name of its own per run filled the registry after a few interrupted runs
    # ("Too many servers already active"); with one name, each run takes over the last run's entry.
    server = "brineflux-test"
    env = dict(os.environ, HOME=home, JACK_DEFAULT_SERVER=server, JACK_NO_AUDIO_RESERVATION="1",
               JACK_NO_START_SERVER="1", XDG_CONFIG_HOME=os.path.join(home, ".config"))
    env.pop("DISPLAY", None)

    processes = Processes(workdir)
    try:
        jackd = processes.start("jackd", ["jackd", "--no-realtime", "--sync", "--timeout", "10000", "-d", "dummy",
                                          "-r", str(RATE), "-p", str(PERIOD), "-C", "2", "-P", "2"], env)
        wait_for("the JACK server", lambda: "system:playback_1" in jack_ports(env), 20, processes, [("jackd", jackd)])

        # Xvfb on a display of its own, from :100 up, and never :0: JUCE's X11 code connects to :0
        # where DISPLAY is unset, so the programs of other tests running beside this one (the render
        # tool, the plug-in in Ardour) would otherwise open this server and die when it stops. Xvfb
        # writes the display's number to the pipe once it is ready; a number that is taken fails.
        display = b""
        for number in range(100, 200):
            if os.path.exists(f"/tmp/.X{number}-lock") or os.path.exists(f"/tmp/.X11-unix/X{number}"):
                continue
            read_end, write_end = os.pipe()
            processes.start("xvfb", ["Xvfb", f":{number}", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                                     "-nolisten", "tcp"], env, pass_fds=(write_end,))
            os.close(write_end)
            with os.fdopen(read_end, "rb") as pipe:
                display = pipe.readline().strip()
            if display:
                break
        if not display:
            fail("Xvfb did not start:\n" + processes.log_of("xvfb"))
        env["DISPLAY"] = ":" + display.decode()

        app = processes.start("standalone", [standalone], env)
        ports = [PORTS_IN % 1, PORTS_IN % 2, PORTS_OUT % 1, PORTS_OUT % 2]
        wait_for("the Standalone's JACK ports", lambda: all(p in jack_ports(env) for p in ports), 60, processes,
                 [("jackd", jackd), ("standalone", app)])

        # The Standalone connects the dummy driver's (silent) capture ports to its inputs; only the
        # test's file plays into them.
        for ch in (1, 2):
            subprocess.run(["jack_disconnect", f"system:capture_{ch}", PORTS_IN % ch], env=env, capture_output=True)

        frames = len(expected) // 2 + RATE
        recording_file = os.path.join(workdir, "recording.f32")
        result = subprocess.run([loopback, os.path.join(workdir, "in.f32"), "2", PORTS_IN, PORTS_OUT, str(frames),
                                 recording_file], env=env, capture_output=True, text=True, timeout=120)
        sys.stderr.write(result.stderr)
        if result.returncode != 0:
            fail("the JACK client failed:\n" + processes.log_of("standalone"))
        if app.poll() is not None:
            fail(f"the Standalone ended (exit code {app.returncode}):\n" + processes.log_of("standalone"))
    finally:
        processes.stop_all()

    recorded = array.array("f")
    with open(recording_file, "rb") as f:
        recorded.frombytes(f.read())

    # The start: the frame of the first sound in each, which the render has at the plug-in's latency
    # after the file's silence, and the recording later by the cycles before the file played.
    def first_sound(samples):
        return next((i // 2 for i, x in enumerate(samples) if x != 0.0), None)

    expected_start, recorded_start = first_sound(expected), first_sound(recorded)
    if expected_start is None:
        fail("the render is silent")
    if recorded_start is None:
        fail("the recording is silent: no audio came through the Standalone")
    offset = recorded_start - expected_start
    if offset < 0:
        fail(f"the recording's sound starts {-offset} frames before the render's")
    if len(recorded) < 2 * offset + len(expected):
        fail(f"the recording ends before the render's end (offset {offset} frames)")

    aligned = recorded[2 * offset : 2 * offset + len(expected)]
    if aligned.tobytes() != expected.tobytes():
        mismatches = [i for i in range(len(expected)) if aligned[i : i + 1].tobytes() != expected[i : i + 1].tobytes()]
        first = mismatches[0]
        fail(f"{len(mismatches)} of {len(expected)} samples differ from the render (offset {offset} frames); the first, "
             f"frame {first // 2} channel {first % 2 + 1}: {aligned[first]!r} instead of {expected[first]!r}")
    print(f"standalone-jack: {len(expected) // 2} frames through the Standalone on JACK, bit for bit the render "
          f"(start found {offset} frames into the recording)")


if __name__ == "__main__":
    main()
