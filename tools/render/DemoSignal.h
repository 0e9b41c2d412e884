// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace brineflux::render
{
// The built-in demo: two bars of 4/4 at the given tempo, stereo, peaking at -6 dBFS. A pitched
// kick on every beat, a short noise tick on the off-beats, and a soft chord per bar (A minor, then
// F major), panned a little apart, so that echoes, reverb and ducking all have something to act on.
// The same tempo and sample rate always give the same samples.
juce::AudioBuffer<float> makeDemoSignal (double sampleRate, double bpm);
} // namespace brineflux::render
