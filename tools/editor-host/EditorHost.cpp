// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
// brineflux-editor-host: loads a VST3 bundle as a DAW does, and opens and closes its editor in a
// window of its own a number of times, running the message loop while each is open, as a user who
// opens and closes the plug-in's window does. Prints one line per cycle (a close that never
// returns leaves it at "closing") and exits 0 when every editor was created, shown on the
// desktop, closed and deleted; 1 at the first that was not.
//
//     brineflux-editor-host BUNDLE.vst3 [CYCLES]
//
// The Windows check runs it under Wine (scripts/check-windows.sh), with a timeout: a close that
// hangs fails there.
#include "CommandLine.h"
#include "PluginHost.h"

#include <iostream>

namespace
{
constexpr int openMilliseconds = 300;  // the message loop's run while a window is open
constexpr int closeMilliseconds = 100; // and after it closed, for the messages its close posted

// A host's plug-in window: the editor inside a desktop window that owns it, and deletes it first
// when it goes, as JUCE's own plug-in host does.
class PluginWindow final : public juce::DocumentWindow
{
public:
    explicit PluginWindow (std::unique_ptr<juce::AudioProcessorEditor> editor) :
        juce::DocumentWindow ("Brineflux", juce::Colours::black, juce::DocumentWindow::closeButton)
    {
        setUsingNativeTitleBar (true);
        setContentOwned (editor.release(), true);
        setTopLeftPosition (40, 40);
        setVisible (true);
    }

    ~PluginWindow() override { clearContentComponent(); }

    void closeButtonPressed() override {}
};

int runCycles (juce::AudioPluginInstance& plugin, int cycles)
{
    auto& messages = *juce::MessageManager::getInstance();
    for (int cycle = 1; cycle <= cycles; ++cycle)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
        if (editor == nullptr)
        {
            std::cerr << "brineflux-editor-host: cycle " << cycle << ": the plug-in made no editor\n";
            return 1;
        }

        auto& shown = *editor;
        auto window = std::make_unique<PluginWindow> (std::move (editor));
        messages.runDispatchLoopUntil (openMilliseconds);
        const auto bounds = shown.getBounds();
        if (!shown.isShowing() || window->getPeer() == nullptr || bounds.isEmpty())
        {
            std::cerr << "brineflux-editor-host: cycle " << cycle << ": the editor is not showing on the desktop\n";
            return 1;
        }

        // Closed as a DAW closes it: the window deletes the editor (whose destructor tells the
        // plug-in), then goes itself.
        std::cout << "cycle " << cycle << ": opened " << bounds.getWidth() << " x " << bounds.getHeight() << ", closing" << std::flush;
        window.reset();
        messages.runDispatchLoopUntil (closeMilliseconds);
        if (plugin.getActiveEditor() != nullptr)
        {
            std::cerr << "\nbrineflux-editor-host: cycle " << cycle << ": the plug-in still has an editor after it closed\n";
            return 1;
        }

        std::cout << ", closed" << std::endl;
    }
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    const auto arguments = brineflux::commandline::utf8Arguments (argc, argv);
    const auto cycles = arguments.size() == 2 ? arguments[1].text.getIntValue() : 10;
    if (arguments.size() < 1 || arguments.size() > 2 || arguments[0].text.startsWith ("-") || cycles < 1)
    {
        std::cerr << "usage: brineflux-editor-host BUNDLE.vst3 [CYCLES]\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::String error;
    auto plugin =
        brineflux::host::loadVst3 (juce::File::getCurrentWorkingDirectory().getChildFile (arguments[0].text), 48000.0, 512, error);
    if (plugin == nullptr)
    {
        std::cerr << "brineflux-editor-host: cannot load the plug-in: " << error << "\n";
        return 1;
    }

    const auto result = runCycles (*plugin, cycles);
    plugin.reset();
    if (result == 0)
        std::cout << "opened and closed the editor " << cycles << " times\n";
    return result;
}
