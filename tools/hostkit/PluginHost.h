// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace brineflux::host
{
// Loads the first plug-in class of a VST3 bundle through JUCE's VST3 hosting, as a DAW would.
// Returns null and fills errorMessage when the bundle cannot be loaded.
std::unique_ptr<juce::AudioPluginInstance> loadVst3 (const juce::File& bundle, double sampleRate, int blockSize,
                                                     juce::String& errorMessage);

// Loads the plug-in of an LV2 bundle (a folder ending in .lv2) through JUCE's LV2 hosting.
// Returns null and fills errorMessage when the bundle cannot be loaded.
std::unique_ptr<juce::AudioPluginInstance> loadLv2 (const juce::File& bundle, double sampleRate, int blockSize, juce::String& errorMessage);

// The plug-in classes that a host finds in a bundle (.vst3 or .lv2), as JUCE's scanning lists them:
// a VST3 module's audio effect classes, an LV2 bundle's plug-ins.
int countPluginClasses (const juce::File& bundle);
} // namespace brineflux::host
