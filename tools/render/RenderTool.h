// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

#include "AudioFiles.h"
#include "Presets.h"
#include "RenderEngine.h"

#include <functional>
#include <iosfwd>
#include <memory>
#include <vector>

// brineflux-render's command line: its options, and a run from input files and folders (or the
// built-in demo) to output files, plot, saved state and summary. The executable adds the plug-in
// loading.
namespace brineflux::render
{
struct ParameterSetting
{
    juce::String name; // as the plug-in names it (source/Parameters.h), for example "Space"
    double percent = 0.0;
};

struct Options
{
    // The files and folders to render, as given; none: render the built-in demo. One input file
    // (and no folder) is a single render, anything else a batch.
    juce::Array<juce::File> inputs;
    juce::File input; // the one input of a single render (a run given only this renders it)

    // A single render's output. Named by the user (-o FILE), an existing file is replaced; named
    // by the tool (INPUT-brineflux.EXT beside the input), it is kept unless `overwrite`.
    juce::File output;
    bool outputNamedByTool = false;

    // -o DIR/: the folder that every output goes into (made if missing); none: beside each input.
    juce::File outputFolder;

    bool recursive = false; // folders' subfolders too
    bool overwrite = false; // replace outputs that exist
    int jobs = 0;           // files rendered at once; 0: one per core

    OutputFormat outputFormat;
    juce::File plugin;
    const presets::Preset* preset = nullptr;  // --preset; its knobs lead parameters
    std::vector<ParameterSetting> parameters; // set in this order: the preset's four, then knobs given one by one
    RenderSettings settings;
    bool floatOutput = false; // --float, the same as --bits float
    juce::File stateIn, stateOut, plot;
    bool quiet = false;

    // --describe: print the plug-in's description and parameters (see describe below); render nothing.
    bool describe = false;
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

// Renders as the options say and returns the exit code. A single render throws RenderError when
// something cannot be read or written; a batch reports each file that fails and goes on, and
// returns 1 if any failed. An existing output file is left as it was by a render that fails.
// A batch that renders several files at once creates a plug-in instance per file on the
// calling thread, which must be JUCE's message thread, and runs its dispatch loop meanwhile.
int run (const Options& options, const PluginFactory& createPlugin, Console console);

// --describe: what a host sees of the plug-in, without rendering: its class as the bundle describes
// it (name, vendor, category, version, format, `numClasses`: the plug-in classes that a host finds
// in the bundle, unique ID, channels) and every parameter (name, ID, default, and the value after
// --state-in, --preset and knobs). Nothing in it depends on where the bundle lies, so that two
// hosts of the same plug-in print the same text. Saves the state with --state-out. Throws
// RenderError as run does.
void describe (const Options& options, const PluginFactory& createPlugin, int numClasses, Console console);

// The description that describe prints.
juce::String describePlugin (juce::AudioProcessor& plugin, int numClasses);

// The demo's sample rate.
constexpr double demoSampleRate = 48000.0;
} // namespace brineflux::render
