// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

#include "Presets.h"
#include "RenderEngine.h"

#include <functional>
#include <iosfwd>
#include <memory>
#include <vector>

// brineflux-render's command line: its options, and a run from input file (or built-in demo) to
// output file, plot, saved state and summary. The executable adds the plug-in loading.
namespace brineflux::render
{
struct ParameterSetting
{
    juce::String name; // as the plug-in names it (source/Parameters.h), for example "Space"
    double percent = 0.0;
};

struct Options
{
    juce::File input; // none: render the built-in demo
    juce::File output;
    juce::File plugin;
    const presets::Preset* preset = nullptr; // --preset; its knobs lead parameters
    std::vector<ParameterSetting> parameters; // set in this order: the preset's four, then knobs given one by one
    RenderSettings settings;
    bool floatOutput = false;
    juce::File stateIn, stateOut, plot;
    bool quiet = false;
};

// Exit code for a command line that cannot be used; everything else that fails exits with 1.
constexpr int usageExitCode = 2;

// Reads the command line. Options take their value as the next argument or after "=" ("--space 40",
// "--space=40"). Throws RenderError with usageExitCode when the arguments cannot be used, naming
// the first problem found.
Options parseArguments (const juce::ArgumentList& arguments, const juce::File& defaultPlugin);

juce::String usageText();

// The factory presets, one a line: name, symbol and the four knobs.
juce::String presetListText();

// Creates the plug-in instance for a bundle, or throws RenderError.
using PluginFactory = std::function<std::unique_ptr<juce::AudioProcessor> (const juce::File& bundle, double sampleRate, int blockSize)>;

struct Console
{
    std::ostream& out;      // the summary
    std::ostream& progress; // the progress bar
    std::ostream& warnings; // what the user must know even with --quiet
    bool progressIsTerminal = false;
};

// Renders as the options say. Throws RenderError when something cannot be read or written; an
// existing output file is then left as it was.
void run (const Options& options, const PluginFactory& createPlugin, Console console);

// The demo's sample rate.
constexpr double demoSampleRate = 48000.0;
} // namespace brineflux::render
