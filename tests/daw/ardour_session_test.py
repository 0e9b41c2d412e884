#!/usr/bin/env python3
# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
"""Brineflux in a real DAW: a headless Ardour 7 session driven by ardour7-lua.

    ardour_session_test.py VST3_DIR LV2_DIR BRINEFLUX_RENDER SCRATCH_DIR

VST3_DIR holds Brineflux.vst3 and LV2_DIR holds Brineflux.lv2 (a build's artefact folders or an
installed tree such as <prefix>/lib/vst3 and <prefix>/lib/lv2). SCRATCH_DIR is a folder this test
may fill; it works in SCRATCH_DIR/ardour-session-test, which it empties first.

Ardour runs with its Dummy backend at 48 kHz. Its configuration, caches, plug-in cache and
plug-in search paths all live in the scratch folder, so the machine's own Ardour setup is neither
read nor written. The steps, each a new ardour7-lua process running brineflux_session.lua:

  create       a session with a stereo track holding one region; its two source files are then
               replaced with this test's input (luasession cannot import audio files).
  render-vst3  at 100 BPM: insert the VST3, set its four knobs, bounce the track through it,
               save; bounce with the plug-in deactivated, and with its Bypass parameter at 1.
  reopen-vst3  the saved session, from which Ardour's own copies of the knob values were removed
               first: read the knobs, bounce again.
  render-lv2   the LV2 build: at 120 BPM, then at 100 BPM, then the two bypasses.
  preset-lv2   the LV2 build again, with one of the factory presets (the LV2 preset bundle
               installed beside it) loaded by its name: the bounce, and the knobs read back from
               the plug-in's state in the saved session.

brineflux-render renders the same input with the same knobs and tempo, latency compensated, as
the reference. Exit status: 0 when every check passes, 1 when one fails (each failing check is
listed with what was expected and what came out), 2 when the test cannot run at all.
"""

import array
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
LUA_SCRIPT = os.path.join(HERE, "brineflux_session.lua")
ARDOUR_LUA = "ardour7-lua"
ARDOUR_LIB_DIR = "/usr/lib/ardour7"
VST3_SCANNER = os.path.join(ARDOUR_LIB_DIR, "ardour-vst3-scanner")
STEP_TIMEOUT = 300

SAMPLE_RATE = 48000
BPM = 100
FALLBACK_BPM = 120  # the plug-in's tempo when the host gives none
LATENCY = 144  # the plug-in's 3 ms lookahead at 48 kHz
TAIL_FRAMES = 6 * SAMPLE_RATE  # the tail the VST3 reports, which brineflux-render appends
SESSION_NAME = "brineflux-daw"

# The factory preset that the LV2 step loads; its knobs come from brineflux-render --list-presets.
# Its Drift is 0, so that the bounce can equal brineflux-render's bit for bit: with Drift the echo
# times move with LFOs whose phase counts every sample the plug-in has run, and Ardour runs it for
# other lengths before a bounce than brineflux-render does.
PRESET = "Faint Room"

# Knobs in percent, none at its default (Space 40, Grit 25, Drift 20, Melt 35). Grit stays below
# the crusher's 45 %, Drift at 0 keeps the echo times exact for the timing check, Melt at 50 keeps
# the dry level at 1 (it falls only above 60 %).
KNOBS = {"Space": 30.0, "Grit": 10.0, "Drift": 0.0, "Melt": 50.0}

# The input: 100 ms of silence, then a lone click, quiet enough (-34 dBFS) that the ducker leaves
# the wet path alone, so that the dry hit and its first echoes stand out; from 1 s on, beat hits
# of noise and two tones; silence from 2.6 s to the end at 3 s. A bounce covers the input and the
# plug-in's tail.
CLICK_AT = 4800
CLICK_LEVEL = 0.02
INPUT_FRAMES = 3 * SAMPLE_RATE
BOUNCE_FRAMES = INPUT_FRAMES + TAIL_FRAMES


def echo_delays(bpm):
    """The echo times in samples: an eighth note (left) and a dotted eighth (right), whole
    numbers at the tempos used here."""
    samples_per_beat = SAMPLE_RATE * 60 // bpm
    return (samples_per_beat // 2, samples_per_beat * 3 // 4)


class SetupError(Exception):
    """The test cannot run: a tool or file is missing, or an Ardour step did not complete."""


# ---------------------------------------------------------------------------------------------
# WAV files of 32-bit float samples, as Ardour and brineflux-render --float write them.

WAVE_FORMAT_IEEE_FLOAT = 3
WAVE_FORMAT_EXTENSIBLE = 0xFFFE


def write_float_wav(path, channels):
    """Writes equally long sequences of samples as one interleaved 32-bit float WAV file."""
    frames, n = len(channels[0]), len(channels)
    data = array.array("f", [0.0]) * (frames * n)
    for c, samples in enumerate(channels):
        data[c::n] = array.array("f", samples)
    if sys.byteorder != "little":
        data.byteswap()
    payload = data.tobytes()
    fmt = struct.pack("<HHIIHH", WAVE_FORMAT_IEEE_FLOAT, n, SAMPLE_RATE, SAMPLE_RATE * 4 * n, 4 * n, 32)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt
    body += b"fact" + struct.pack("<II", 4, frames)
    body += b"data" + struct.pack("<I", len(payload)) + payload
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


def read_float_wav(path):
    """(sample rate, [array('f') per channel]) of a 32-bit float WAV file."""
    with open(path, "rb") as f:
        blob = f.read()
    if blob[:4] != b"RIFF" or blob[8:12] != b"WAVE":
        raise SetupError(f"{path} is not a WAV file")
    pos, fmt, data = 12, None, None
    while pos + 8 <= len(blob):
        tag, size = blob[pos : pos + 4], struct.unpack("<I", blob[pos + 4 : pos + 8])[0]
        if tag == b"fmt ":
            fmt = blob[pos + 8 : pos + 8 + size]
        elif tag == b"data":
            data = blob[pos + 8 : pos + 8 + size]
        pos += 8 + size + (size & 1)
    if fmt is None or data is None:
        raise SetupError(f"{path} has no fmt or data chunk")
    tag, n, rate, _, _, bits = struct.unpack("<HHIIHH", fmt[:16])
    if tag == WAVE_FORMAT_EXTENSIBLE:
        tag = struct.unpack("<H", fmt[24:26])[0]
    if tag != WAVE_FORMAT_IEEE_FLOAT or bits != 32:
        raise SetupError(f"{path} is not 32-bit float (format {tag}, {bits} bits)")
    samples = array.array("f")
    samples.frombytes(data[: len(data) // (4 * n) * 4 * n])
    if sys.byteorder != "little":
        samples.byteswap()
    return rate, [samples[c::n] for c in range(n)]


# ---------------------------------------------------------------------------------------------
# The input signal, the same on every run.


def make_input():
    """Two channels of INPUT_FRAMES samples, rounded to float32 as the files hold them."""
    left = [0.0] * INPUT_FRAMES
    right = [0.0] * INPUT_FRAMES
    left[CLICK_AT] = right[CLICK_AT] = CLICK_LEVEL

    seed = 0x2545F491
    samples_per_beat = SAMPLE_RATE * 60 // BPM
    for beat in range(3):
        start = SAMPLE_RATE + beat * samples_per_beat
        for i in range(SAMPLE_RATE // 50):  # 20 ms of decaying noise
            seed = (seed * 1664525 + 1013904223) & 0xFFFFFFFF
            value = 0.5 * (seed / 2147483648.0 - 1.0) * math.exp(-i / 160.0)
            left[start + i] += value
            right[start + i] += value

    tone_start, tone_frames, ramp = SAMPLE_RATE, 8 * SAMPLE_RATE // 5, SAMPLE_RATE // 100
    for i in range(tone_frames):
        edge = min(i, tone_frames - 1 - i)
        gain = 0.15 * (0.5 - 0.5 * math.cos(math.pi * edge / ramp) if edge < ramp else 1.0)
        phase = 2.0 * math.pi * i / SAMPLE_RATE
        left[tone_start + i] += gain * math.sin(220.0 * phase)
        right[tone_start + i] += gain * math.sin(330.0 * phase)

    return [array.array("f", left), array.array("f", right)]


def padded(samples, frames):
    """samples followed by silence, frames long."""
    out = array.array("f", samples[:frames])
    out.extend(array.array("f", [0.0]) * (frames - len(out)))
    return out


# ---------------------------------------------------------------------------------------------
# Looking at renders.


def first_difference(a, b):
    """The first index at which two equally long arrays differ in their bits, or None."""
    ab, bb = a.tobytes(), b.tobytes()
    if ab == bb:
        return None
    lo, hi = 0, len(a)  # the first lo samples are equal, the first hi are not
    while hi - lo > 1:
        mid = (lo + hi) // 2
        if ab[: 4 * mid] == bb[: 4 * mid]:
            lo = mid
        else:
            hi = mid
    return lo


def max_difference(a, b, start=0):
    """(largest |a - b| from start on, its index)."""
    worst, where = 0.0, None
    for i in range(start, min(len(a), len(b))):
        d = abs(a[i] - b[i])
        if d > worst:
            worst, where = d, i
    return worst, where


def peak(samples, start, end):
    return max((abs(x) for x in samples[start:end]), default=0.0)


def first_at_or_above(samples, level, start=0, end=None):
    end = len(samples) if end is None else end
    return next((i for i in range(start, end) if abs(samples[i]) >= level), None)


# ---------------------------------------------------------------------------------------------
# Running Ardour.


class Ardour:
    def __init__(self, work, vst3_dir, lv2_dir):
        self.work = work
        self.session_dir = os.path.join(work, "session")
        self.out_dir = os.path.join(work, "out")
        os.makedirs(self.out_dir)
        self.env = isolated_environment(work, vst3_dir, lv2_dir)
        self.seconds = {}

    def step(self, *args):
        """Runs one step of brineflux_session.lua; returns its "@@" lines split into words."""
        name = args[0]
        log_path = os.path.join(self.work, f"ardour-{name}.log")
        command = [ARDOUR_LUA, LUA_SCRIPT] + [str(a) for a in args]
        started = time.monotonic()
        try:
            result = subprocess.run(command, env=self.env, cwd=self.work, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=STEP_TIMEOUT)
        except subprocess.TimeoutExpired as e:
            with open(log_path, "wb") as f:
                f.write(e.stdout or b"")
            raise SetupError(f"Ardour step {name} did not finish within {STEP_TIMEOUT} s (log: {log_path})")
        self.seconds[name] = time.monotonic() - started
        output = result.stdout.decode("utf-8", "replace")
        with open(log_path, "w") as f:
            f.write(output)
        facts = [line[3:].split() for line in output.splitlines() if line.startswith("@@ ")]
        if result.returncode != 0 or not facts or facts[-1] != ["done"]:
            tail = "\n    ".join(output.splitlines()[-15:])
            raise SetupError(f"Ardour step {name} failed (exit {result.returncode}, log: {log_path}):\n    {tail}")
        return facts

    def bounced(self, label):
        """The two channels of a bounce that brineflux_session.lua copied out."""
        channels = []
        for c in range(2):
            rate, data = read_float_wav(os.path.join(self.out_dir, f"{label}-{c}.wav"))
            if rate != SAMPLE_RATE or len(data) != 1 or len(data[0]) != BOUNCE_FRAMES:
                raise SetupError(f"bounce {label}, channel {c}: {rate} Hz, {len(data)} channels, "
                                 f"{len(data[0])} frames")
            channels.append(data[0])
        return channels


def isolated_environment(work, vst3_dir, lv2_dir):
    """The environment for Ardour and its VST3 scanner: every per-user folder inside work, the
    plug-in search paths on the folders under test only."""
    env = {k: v for k, v in os.environ.items()
           if not (k.startswith("ARDOUR") or k.startswith("XDG_") or k in ("VST3_PATH", "LV2_PATH"))}
    for key, sub in (("HOME", "home"), ("XDG_CONFIG_HOME", "config"), ("XDG_CACHE_HOME", "cache"),
                     ("XDG_DATA_HOME", "data"), ("XDG_STATE_HOME", "state"), ("XDG_RUNTIME_DIR", "runtime")):
        env[key] = os.path.join(work, sub)
        os.makedirs(env[key], mode=0o700, exist_ok=True)
    # Ardour takes VST3_PATH as its VST3 folder list while its configuration names none, as a
    # fresh configuration folder does; lilv, through which Ardour finds LV2 plug-ins, reads LV2_PATH.
    env["VST3_PATH"] = vst3_dir
    env["LV2_PATH"] = lv2_dir
    return env


def scan_vst3(ardour, bundle):
    """Ardour (without its GUI) loads VST3 plug-ins only from its plug-in cache, which the GUI
    fills by running ardour-vst3-scanner. This runs the scanner on the bundle, into the scratch
    cache folder. Ardour trusts a cache entry only if it is newer, in whole seconds, than the
    plug-in module, so a module written within the current second is waited for (not touched)."""
    module = os.path.join(bundle, "Contents", "x86_64-linux", "Brineflux.so")
    if not os.path.isfile(module):
        raise SetupError(f"{module} does not exist")
    wait = math.floor(os.stat(module).st_mtime) + 1.05 - time.time()
    if wait > 0:
        time.sleep(wait)
    env = dict(ardour.env, LD_LIBRARY_PATH=ARDOUR_LIB_DIR)
    result = subprocess.run([VST3_SCANNER, "-f", bundle], env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=STEP_TIMEOUT)
    output = result.stdout.decode("utf-8", "replace")
    with open(os.path.join(ardour.work, "vst3-scan.log"), "w") as f:
        f.write(output)
    cache = os.path.join(ardour.env["XDG_CACHE_HOME"], "ardour7", "vst")
    entries = os.listdir(cache) if os.path.isdir(cache) else []
    if result.returncode != 0 or not any(name.endswith(".v3i") for name in entries):
        raise SetupError(f"ardour-vst3-scanner wrote no plug-in cache entry for {bundle} "
                         f"(exit {result.returncode}):\n{output}")


def facts_named(facts, key):
    return [f[1:] for f in facts if f[0] == key]


def fact(facts, key):
    found = facts_named(facts, key)
    if len(found) != 1:
        raise SetupError(f"expected one '{key}' report from Ardour, got {len(found)}")
    return found[0]


def replace_take_sources(create_facts, take):
    """Puts the input into the region's source files, which keep their exact length."""
    sources = facts_named(create_facts, "source")
    if len(sources) != 2:
        raise SetupError(f"the created region has {len(sources)} source files, not 2")
    for _, channel, path in sources:
        rate, data = read_float_wav(path)
        if rate != SAMPLE_RATE or len(data) != 1 or len(data[0]) != INPUT_FRAMES:
            raise SetupError(f"{path}: {rate} Hz, {len(data)} channels, {len(data[0])} frames")
        write_float_wav(path, [take[int(channel)]])


def strip_ardour_knob_copies(session_file):
    """Ardour saves a VST3's parameters twice beside the plug-in's own state (the base64 <chunk>
    of the plug-in's getState): as the insert's <Controllable> values and as <Port> values in the
    plug-in's node, one per input parameter in parameter order. Removing both for the four knobs
    leaves the plug-in's own state as the only record of them."""
    with open(session_file, encoding="utf-8") as f:
        text = f.read()
    processors = re.findall(r'<Processor [^>]*type="vst3".*?</Processor>', text, re.S)
    if len(processors) != 1:
        raise SetupError(f"the saved session holds {len(processors)} VST3 inserts, not 1")
    processor = processors[0]
    state = re.search(r"<vst3 [^>]*>.*?</vst3>", processor, re.S)
    controllables = re.findall(r'<Controllable name="([^"]*)"[^>]*parameter="(\d+)"[^>]*/>', processor)
    ports = re.findall(r'\s*<Port id="\d+" value="[^"]*"/>', state.group(0)) if state else []
    if not state or len(ports) != len(controllables) or "<chunk>" not in state.group(0):
        raise SetupError("the saved VST3 insert does not hold one <Port> per parameter and a <chunk>")
    knob_parameters = sorted({int(p) for name, p in controllables if name in KNOBS}, reverse=True)
    if len(knob_parameters) != len(KNOBS):
        raise SetupError("the saved VST3 insert has no <Controllable> for every knob")
    stripped_state = state.group(0)
    for index in knob_parameters:
        stripped_state = stripped_state.replace(ports[index], "", 1)
    stripped = processor.replace(state.group(0), stripped_state)
    for name in KNOBS:
        stripped = re.sub(r'\s*<Controllable name="' + name + r'"[^>]*parameter="\d+"[^>]*/>', "", stripped)
    with open(session_file, "w", encoding="utf-8") as f:
        f.write(text.replace(processor, stripped))


def render_reference(render_exe, plugin_bundle, input_wav, output_wav, bpm, work, settings=None):
    """brineflux-render's output for the input, the knobs (or other settings, such as a preset)
    and the tempo, latency compensated."""
    command = [render_exe, input_wav, "-o", output_wav, "--plugin", plugin_bundle, "--bpm", str(bpm),
               "--compensate-latency", "--float", "--quiet"]
    if settings is None:
        settings = [arg for name, value in KNOBS.items() for arg in (f"--{name.lower()}", f"{value:g}")]
    command += settings
    result = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, timeout=STEP_TIMEOUT)
    log = os.path.splitext(output_wav)[0] + ".log"
    with open(log, "wb") as f:
        f.write(result.stdout)
    if result.returncode != 0:
        raise SetupError(f"brineflux-render failed (exit {result.returncode}, log: {log})")
    rate, channels = read_float_wav(output_wav)
    if rate != SAMPLE_RATE or len(channels) != 2 or len(channels[0]) != BOUNCE_FRAMES:
        raise SetupError(f"{output_wav}: {rate} Hz, {len(channels)} channels, {len(channels[0])} frames")
    return channels


# ---------------------------------------------------------------------------------------------
# Checks: related assertions grouped under one title; every failure is kept, with its group.


class Report:
    def __init__(self):
        self.groups = []

    def group(self, title):
        problems = []
        self.groups.append((title, problems))
        return problems

    def failed(self):
        return any(problems for _, problems in self.groups)

    def print(self):
        for title, problems in self.groups:
            print(("FAIL  " if problems else "ok    ") + title)
            for p in problems:
                print("        " + p)


def check_equal(problems, what, expected, actual):
    if expected != actual:
        problems.append(f"{what}: expected {expected}, got {actual}")


def check_identical(problems, what, expected, actual):
    """Bit for bit equality of two channels; where and by how much they differ if not."""
    at = first_difference(expected, actual)
    if at is not None:
        worst, where = max_difference(expected, actual)
        problems.append(f"{what}: differs from sample {at} on (largest difference {worst:.3g} at sample {where})")


def check_aligned_with_input(problems, what, take, channels):
    """A bypassed track: its bounce is the input at the same sample positions, then silence."""
    for c, out in enumerate(channels):
        expected = padded(take[c], BOUNCE_FRAMES)
        before = len(problems)
        check_identical(problems, f"{what}, channel {c}", expected, out)
        first_in, first_out = first_at_or_above(expected, 1e-6), first_at_or_above(out, 1e-6)
        if len(problems) > before and first_in is not None and first_out is not None and first_out != first_in:
            shift = first_out - first_in
            problems[-1] += f"; the output is {abs(shift)} samples {'late' if shift > 0 else 'early'}"


def check_plugin(problems, facts, format_name):
    check_equal(problems, "plug-in name and maker", [format_name, "BRINEFLUX", "|", "Varno"], fact(facts, "plugin"))


def preset_knobs(render_exe, name):
    """The knobs of a factory preset, in percent, as brineflux-render --list-presets shows them."""
    result = subprocess.run([render_exe, "--list-presets"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, timeout=STEP_TIMEOUT)
    for line in result.stdout.decode("utf-8", "replace").splitlines():
        if line.startswith(name + " "):
            return {label: float(value) for label, value in re.findall(r"(Space|Grit|Drift|Melt) +([0-9.]+)", line)}
    raise SetupError(f"brineflux-render --list-presets does not list {name}")


def decode_juce_base64(text):
    """JUCE's own base64 form of a block ("<size>.<characters>", six bits a character, least
    significant bit first), in which its LV2 client saves the plug-in's state."""
    alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
    size_text, _, chars = text.partition(".")
    size = int(size_text)
    data = bytearray(size)
    bit = 0
    for ch in chars:
        value = alphabet.find(ch)
        if value < 0:
            continue
        for b in range(6):
            if bit < size * 8 and (value >> b) & 1:
                data[bit // 8] |= 1 << (bit % 8)
            bit += 1
    return bytes(data)


def saved_lv2_knobs(session_dir):
    """The knobs in percent, by name, in the LV2 plug-in's state that Ardour saved last."""
    states = []
    for folder, _, files in os.walk(session_dir):
        states += [os.path.join(folder, f) for f in files if f == "state.ttl"]
    if not states:
        raise SetupError(f"Ardour saved no LV2 state under {session_dir}")
    with open(max(states, key=os.path.getmtime), encoding="utf-8") as f:
        match = re.search(r'StateString>\s+"([^"]*)"', f.read())
    if not match:
        raise SetupError("the saved LV2 state holds no StateString")
    xml = decode_juce_base64(match.group(1))[8:].decode("utf-8", "replace")
    names = {"SPACE": "Space", "GRIT": "Grit", "DRIFT": "Drift", "MELT": "Melt"}
    return {names[i]: float(v) for i, v in re.findall(r'id="(\w+)" value="([-0-9.]+)"', xml) if i in names}


def check_knobs(problems, facts, what, expected=KNOBS):
    knobs = {label: float(value) for label, value in facts_named(facts, "knob")}
    for label, value in expected.items():
        if label not in knobs or abs(knobs[label] - value) > 1e-3:
            problems.append(f"{what}: {label} reads {knobs.get(label)} %, expected {value} %")


def check_latency(problems, facts, key, plugin, route=None):
    """The latency Ardour reports for the plug-in's insert, read at once after a change. The
    track's total is checked only where it is settled: Ardour recomputes it on a thread of its
    own some time after a change, but before a loaded session is handed over."""
    words = fact(facts, key)
    check_equal(problems, f"{key}: latency Ardour reports for the plug-in", plugin, int(words[1]))
    if route is not None:
        check_equal(problems, f"{key}: latency Ardour reports for the track", route, int(words[3]))


def check_tempo(problems, facts, bpm, index=0):
    check_equal(problems, "session tempo", float(bpm), float(facts_named(facts, "tempo")[index][0]))


def check_bypass_control(problems, facts, expected_control, take, bounce):
    """The plug-in's own bypass control set (and read back), the plug-in still active and its
    latency still reported: the bounce is the input at the same sample positions."""
    if facts_named(facts, "no-bypass-control"):
        problems.append("Ardour shows no bypass control of the plug-in")
        return
    check_equal(problems, "bypass control and its value", expected_control, fact(facts, "bypass-control"))
    check_latency(problems, facts, "latency-bypass-control", LATENCY)
    check_aligned_with_input(problems, "bypassed", take, bounce)


def glide_shortfall(delay):
    """How far short of a new echo time the plug-in's echo-time glide comes to rest, in samples.

    The glide is a one-pole smoother in single precision, delay += (target - delay) x c with
    c = 1 - exp(-1 / (0.15 s x 48 kHz)). It stops moving once a step is smaller than half a unit in
    the last place of the delay: that leaves it up to ulp(delay) / 2 / c samples short (3.5 at
    14400, 7.0 at 21600), a fraction of a millisecond, which is how the engine is designed to glide.
    """
    c = 1.0 - math.exp(-1.0 / (0.15 * SAMPLE_RATE))
    ulp = 2.0 ** (math.floor(math.log2(delay)) - 23)
    return math.floor(ulp / 2.0 / c) + 1


def check_echo_timing(problems, channels, bpm, after_glide=False):
    """The dry hit and the first echoes of the lone click, found in a bounce alone.

    At the click the output is the dry click (the wet path has nothing yet: the echo comes far
    later and the reverb's shortest delay is over 1000 samples). A first echo is an impulse that
    stands out of the reverb's wash: within 2000 samples either side of where it belongs, its
    onset is the first sample reaching half the window's peak, and nothing before the onset in
    the window reaches a quarter of that peak. after_glide: the echo times glided there from
    another tempo, and may rest short of it by the glide's shortfall (never late)."""
    for c, (out, delay) in enumerate(zip(channels, echo_delays(bpm))):
        name = ("left", "right")[c]
        hit = first_at_or_above(out, CLICK_LEVEL / 2)
        check_equal(problems, f"{name}: dry hit (first sample at half the click's level or more)", CLICK_AT, hit)
        if hit is None:
            continue
        expected = hit + delay
        window_peak = peak(out, expected - 2000, expected + 2000)
        onset = first_at_or_above(out, window_peak / 2, expected - 2000, expected + 2000)
        off = onset - hit - delay
        allowed_early = glide_shortfall(delay) if after_glide else 0
        if not -allowed_early <= off <= 0:
            problems.append(f"{name}: the first echo comes {onset - hit} samples after the dry hit, "
                            f"{abs(off)} {'late' if off > 0 else 'early'}; expected {delay}"
                            + (f" (at most {allowed_early} early after a glide)" if after_glide else ""))
        if peak(out, expected - 2000, onset) >= window_peak / 4:
            problems.append(f"{name}: the echo ({window_peak:.3g}) does not stand out of the "
                            f"{peak(out, expected - 2000, onset):.3g} before it")


# ---------------------------------------------------------------------------------------------


def run(vst3_dir, lv2_dir, render_exe, scratch):
    started = time.monotonic()
    vst3_bundle = os.path.join(vst3_dir, "Brineflux.vst3")
    lv2_bundle = os.path.join(lv2_dir, "Brineflux.lv2")
    for path in (vst3_bundle, lv2_bundle):
        if not os.path.isdir(path):
            raise SetupError(f"{path} does not exist")
    for tool in (render_exe, VST3_SCANNER, shutil.which(ARDOUR_LUA) or ARDOUR_LUA):
        if not os.access(tool, os.X_OK):
            raise SetupError(f"{tool} is not an executable (Ardour 7 comes with Debian's ardour package)")

    work = os.path.join(scratch, "ardour-session-test")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    ardour = Ardour(work, vst3_dir, lv2_dir)
    report = Report()
    knob_args = [f"{KNOBS[k]:g}" for k in ("Space", "Grit", "Drift", "Melt")]

    take = make_input()
    input_wav = os.path.join(work, "input.wav")
    write_float_wav(input_wav, take)
    # LV2 reports no tail, so brineflux-render's LV2 output ends with its input: the LV2 reference
    # renders the input followed by as much silence as the bounces hold.
    padded_wav = os.path.join(work, "input-padded.wav")
    write_float_wav(padded_wav, [padded(channel, BOUNCE_FRAMES) for channel in take])

    scan_vst3(ardour, vst3_bundle)
    created = ardour.step("create", ardour.session_dir, SESSION_NAME, INPUT_FRAMES)
    replace_take_sources(created, take)

    # VST3 ------------------------------------------------------------------------------------
    vst3 = ardour.step("render-vst3", ardour.session_dir, SESSION_NAME, BOUNCE_FRAMES, BPM, *knob_args, ardour.out_dir)
    session_file = os.path.join(ardour.session_dir, SESSION_NAME + ".ardour")
    shutil.copy(session_file, os.path.join(work, "saved-session.ardour"))
    strip_ardour_knob_copies(session_file)
    reopened = ardour.step("reopen-vst3", ardour.session_dir, SESSION_NAME, BOUNCE_FRAMES, ardour.out_dir)
    reference = render_reference(render_exe, vst3_bundle, input_wav, os.path.join(work, "reference-vst3.wav"), BPM, work)

    problems = report.group("VST3: Ardour loads it, sets its knobs and the tempo, reports its latency")
    check_plugin(problems, vst3, "vst3")
    check_tempo(problems, vst3, BPM)
    check_knobs(problems, vst3, "knob after setting it")
    check_latency(problems, vst3, "latency", LATENCY)

    problems = report.group("VST3: Ardour's bounce equals brineflux-render's output, bit for bit")
    knobs_render = ardour.bounced("vst3-knobs")
    for c in range(2):
        check_identical(problems, f"channel {c}", reference[c], knobs_render[c])

    problems = report.group(f"VST3: the first echoes come an eighth (left) and a dotted eighth (right) "
                            f"at {BPM} BPM after the dry hit")
    check_echo_timing(problems, knobs_render, BPM)

    problems = report.group("VST3: bypass by deactivating the plug-in leaves the track aligned with the input")
    check_latency(problems, vst3, "latency-deactivated", 0)
    check_aligned_with_input(problems, "deactivated", take, ardour.bounced("vst3-deactivated"))

    problems = report.group("VST3: bypass by its Bypass parameter leaves the track aligned with the input")
    check_bypass_control(problems, vst3, ["Bypass", "1.0"], take, ardour.bounced("vst3-bypass-control"))

    problems = report.group("VST3: a new Ardour process reopens the session with the knobs from the "
                            "plug-in's own state, and renders the same")
    check_plugin(problems, reopened, "vst3")
    check_tempo(problems, reopened, BPM)
    check_equal(problems, "plug-in active", ["1"], fact(reopened, "active"))
    check_knobs(problems, reopened, "knob after reopening")
    check_latency(problems, reopened, "latency", LATENCY, LATENCY)
    reopened_render = ardour.bounced("vst3-reopened")
    for c in range(2):
        check_identical(problems, f"second render, channel {c}", knobs_render[c], reopened_render[c])

    # LV2 -------------------------------------------------------------------------------------
    lv2 = ardour.step("render-lv2", ardour.session_dir, SESSION_NAME, BOUNCE_FRAMES, FALLBACK_BPM, BPM,
                      *knob_args, ardour.out_dir)
    lv2_reference = render_reference(render_exe, lv2_bundle, padded_wav, os.path.join(work, "reference-lv2.wav"),
                                     FALLBACK_BPM, work)

    problems = report.group("LV2: Ardour loads it, sets its knobs, reports its latency")
    check_plugin(problems, lv2, "lv2")
    check_equal(problems, "engine stopped for the LV2 step", ["0"], fact(lv2, "engine-running"))
    check_knobs(problems, lv2, "knob after setting it")
    check_latency(problems, lv2, "latency", LATENCY)

    # Ardour runs an LV2 plug-in once when it instantiates it, to read its latency port, and sends
    # no time:Position with that run, so the plug-in starts at its 120 BPM fallback. A session at
    # that tempo never moves it, and a bounce equals brineflux-render's LV2 output.
    problems = report.group(f"LV2: at {FALLBACK_BPM} BPM Ardour's bounce equals brineflux-render's output, "
                            f"bit for bit")
    check_tempo(problems, lv2, FALLBACK_BPM, 0)
    lv2_render = ardour.bounced("lv2-knobs")
    for c in range(2):
        check_identical(problems, f"channel {c}", lv2_reference[c], lv2_render[c])

    # At a new tempo the plug-in's echo times glide (about 0.15 s time constant) from the old to
    # the new; a whole bounce later they have come to rest on it, within the glide's shortfall.
    problems = report.group(f"LV2: after Ardour's tempo changes to {BPM} BPM, the first echoes settle on "
                            f"an eighth and a dotted eighth")
    check_tempo(problems, lv2, BPM, 1)
    check_echo_timing(problems, ardour.bounced("lv2-new-tempo"), BPM, after_glide=True)

    problems = report.group("LV2: bypass by deactivating it or by its Enabled port leaves the track "
                            "aligned with the input")
    check_latency(problems, lv2, "latency-deactivated", 0)
    check_aligned_with_input(problems, "deactivated", take, ardour.bounced("lv2-deactivated"))
    check_bypass_control(problems, lv2, ["Enabled", "0.0"], take, ardour.bounced("lv2-bypass-control"))

    # A factory preset ------------------------------------------------------------------------
    expected_knobs = preset_knobs(render_exe, PRESET)
    preset = ardour.step("preset-lv2", ardour.session_dir, SESSION_NAME, BOUNCE_FRAMES, FALLBACK_BPM, PRESET,
                         ardour.out_dir)
    preset_reference = render_reference(render_exe, lv2_bundle, padded_wav, os.path.join(work, "reference-preset.wav"),
                                        FALLBACK_BPM, work, ["--preset", PRESET])
    problems = report.group(f"LV2: Ardour finds the factory preset \"{PRESET}\", loads it, and the plug-in's state "
                            f"that Ardour saves holds its knobs")
    check_plugin(problems, preset, "lv2")
    check_equal(problems, "preset loaded", ["urn:varno:brineflux:preset:" + PRESET.lower().replace(" ", "-")],
                fact(preset, "preset"))
    check_equal(problems, "knobs in the saved state", expected_knobs, saved_lv2_knobs(ardour.session_dir))
    problems = report.group(f"LV2: with the preset, Ardour's bounce equals brineflux-render --preset, bit for bit")
    preset_render = ardour.bounced("lv2-preset")
    for c in range(2):
        check_identical(problems, f"channel {c}", preset_reference[c], preset_render[c])

    report.print()
    steps = ", ".join(f"{name} {seconds:.1f} s" for name, seconds in ardour.seconds.items())
    print(f"Ardour steps: {steps}; whole test {time.monotonic() - started:.1f} s; files in {work}")
    return 1 if report.failed() else 0


def main(argv):
    if len(argv) != 5:
        print("usage: ardour_session_test.py VST3_DIR LV2_DIR BRINEFLUX_RENDER SCRATCH_DIR", file=sys.stderr)
        return 2
    vst3_dir, lv2_dir, render_exe, scratch = (os.path.realpath(a) for a in argv[1:])
    try:
        return run(vst3_dir, lv2_dir, render_exe, scratch)
    except SetupError as e:
        print(f"ardour_session_test: cannot run: {e}", file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
