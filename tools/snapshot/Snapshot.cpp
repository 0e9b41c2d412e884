// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
// Renders the plug-in's editor to a PNG file: the real processor creates its real editor, which is
// drawn off-screen into an image at the window's own size. No host and no display are needed.
//
//     brineflux-snapshot OUTPUT.png

#include "CommandLine.h"
#include "PluginProcessor.h"

#include <iostream>

namespace
{
int writeSnapshot (const juce::File& output)
{
    BrinefluxAudioProcessor processor;
    const std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    if (editor == nullptr)
    {
        std::cerr << "brineflux-snapshot: the processor made no editor\n";
        return 1;
    }

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());

    // As a host's wrapper does, tell the processor before its editor goes.
    processor.editorBeingDeleted (editor.get());

    output.deleteFile();
    juce::FileOutputStream stream (output);
    if (!stream.openedOk())
    {
        std::cerr << "brineflux-snapshot: cannot write " << output.getFullPathName() << ": " << stream.getStatus().getErrorMessage()
                  << "\n";
        return 1;
    }

    juce::PNGImageFormat png;
    if (!png.writeImageToStream (image, stream))
    {
        std::cerr << "brineflux-snapshot: PNG encoding failed\n";
        return 1;
    }

    stream.flush();
    if (stream.getStatus().failed())
    {
        std::cerr << "brineflux-snapshot: writing " << output.getFullPathName() << " failed: " << stream.getStatus().getErrorMessage()
                  << "\n";
        return 1;
    }

    std::cout << output.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // The file name as the user typed it, in any script (see CommandLine.h).
    const auto arguments = brineflux::commandline::utf8Arguments (argc, argv);
    if (arguments.size() != 1 || arguments[0].text.startsWith ("-"))
    {
        std::cerr << "usage: brineflux-snapshot OUTPUT.png\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    return writeSnapshot (juce::File::getCurrentWorkingDirectory().getChildFile (arguments[0].text));
}
