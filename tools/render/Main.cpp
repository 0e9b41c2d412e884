// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
// brineflux-render: renders audio files through the Brineflux plug-in without a DAW, loading the
// plug-in bundle through JUCE's VST3 (or LV2) hosting exactly as a host does.
#include "CommandLine.h"
#include "PluginHost.h"
#include "RenderTool.h"

#include <iostream>
#include <unistd.h>

namespace
{
std::unique_ptr<juce::AudioProcessor> loadPlugin (const juce::File& bundle, double sampleRate, int blockSize)
{
    juce::String error;
    auto instance = bundle.hasFileExtension ("lv2") ? brineflux::host::loadLv2 (bundle, sampleRate, blockSize, error)
                                                    : brineflux::host::loadVst3 (bundle, sampleRate, blockSize, error);

    if (instance == nullptr)
        throw brineflux::render::RenderError ("cannot load the plug-in: " + (error.isNotEmpty() ? error : "unknown reason"));

    return instance;
}
// The bundle to load without --plugin: the first that exists of the VST3 module installed with this
// executable (<prefix>/lib/vst3 beside <prefix>/bin), one beside it (as the Windows zip lays them
// out), the one that this build made, and one in the folders where VST3 hosts look for plug-ins
// (where the Windows installer puts it, Common Files\VST3). None: the build's, which the error
// then names.
juce::File defaultPlugin()
{
    const auto executableFolder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    const juce::File built (BRINEFLUX_RENDER_DEFAULT_PLUGIN);
    juce::Array<juce::File> candidates{
        executableFolder.getParentDirectory().getChildFile ("lib").getChildFile ("vst3").getChildFile ("Brineflux.vst3"),
        executableFolder.getChildFile ("Brineflux.vst3"), built};
    const auto hostFolders = juce::VST3PluginFormat().getDefaultLocationsToSearch();
    for (int i = 0; i < hostFolders.getNumPaths(); ++i)
        candidates.add (hostFolders[i].getChildFile ("Brineflux.vst3"));

    for (const auto& candidate : candidates)
        if (candidate.isDirectory())
            return candidate;
    return built;
}
} // namespace

int main (int argc, char* argv[])
{
    // Plug-in hosting needs JUCE's message manager on this thread.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    int batchExitCode = 0; // a batch's outcome: 1 when any of its files failed
    juce::ConsoleApplication app;
    app.addVersionCommand ("--version", "brineflux-render " BRINEFLUX_RENDER_VERSION);
    app.addCommand ({"--help|-h", "--help", "Shows how to use brineflux-render", {}, [] (const juce::ArgumentList&) {
                         std::cout << brineflux::render::usageText();
                     }});
    app.addCommand (
        {"--list-presets", "--list-presets", "Lists the factory presets that --preset takes", {}, [] (const juce::ArgumentList&) {
             std::cout << brineflux::render::presetListText();
         }});
    app.addDefaultCommand (
        {"",
         "[options] [INPUT...]",
         "Renders the INPUT files and folders, or the built-in demo",
         {},
         [&batchExitCode] (const juce::ArgumentList& arguments)
         {
             try
             {
                 const auto options = brineflux::render::parseArguments (arguments, defaultPlugin());
                 const brineflux::render::Console console{std::cout, std::cerr, std::cerr, isatty (STDERR_FILENO) == 1};
                 if (options.describe)
                     brineflux::render::describe (options, loadPlugin, brineflux::host::countPluginClasses (options.plugin), console);
                 else
                     batchExitCode = brineflux::render::run (options, loadPlugin, console);
             }
             catch (const brineflux::render::RenderError& error)
             {
                 juce::ConsoleApplication::fail ("brineflux-render: " + juce::String::fromUTF8 (error.what()), error.exitCode);
             }
         }});

    const auto exitCode = app.findAndRunCommand (brineflux::commandline::utf8Arguments (argc, argv));
    return exitCode != 0 ? exitCode : batchExitCode;
}
