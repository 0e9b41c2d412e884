// brineflux_make_golden RENDER_EXECUTABLE GOLDEN_FOLDER
//
// Writes the golden files listed in GoldenCases.h into GOLDEN_FOLDER: each saved state as a fresh
// processor writes it once its knobs are set through the parameters, as a host sets them, and the
// first second of each demo render made by RENDER_EXECUTABLE (brineflux-render, which loads the
// built VST3 bundle), as 32-bit float WAV. Run by scripts/regenerate-golden.sh, only when a change
// of state format or of sound is meant; the tests never write these files.
#include "GoldenCases.h"
#include "PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>

namespace
{
[[noreturn]] void fail (const juce::String& message)
{
    std::cerr << "brineflux_make_golden: " << message << "\n";
    std::exit (1);
}

void writeState (const brineflux::golden::StateCase& c, const juce::File& folder)
{
    BrinefluxAudioProcessor processor;
    const std::pair<const char*, float> knobs[] = {{"SPACE", c.space}, {"GRIT", c.grit}, {"DRIFT", c.drift}, {"MELT", c.melt}};
    for (const auto& [id, percent] : knobs)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (percent));
    }

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    const auto file = folder.getChildFile (juce::String (c.name) + ".bin");
    if (!file.replaceWithData (state.getData(), state.getSize()))
        fail ("cannot write " + file.getFullPathName());
    std::cout << file.getFullPathName() << "\n";
}

void writeRender (const brineflux::golden::RenderCase& c, const juce::File& renderTool, const juce::File& folder)
{
    const juce::TemporaryFile rendered (".wav");
    juce::StringArray command{renderTool.getFullPathName()};
    command.addTokens (c.arguments, " ", "");
    command.removeEmptyStrings();
    command.addArray ({"--float", "-o", rendered.getFile().getFullPathName()});

    juce::ChildProcess process;
    if (!process.start (command))
        fail ("cannot run " + command.joinIntoString (" "));
    const auto output = process.readAllProcessOutput();
    if (process.getExitCode() != 0)
        fail (command.joinIntoString (" ") + " failed:\n" + output);

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (rendered.getFile().createInputStream().release(), true));
    if (reader == nullptr || !juce::exactlyEqual (reader->sampleRate, brineflux::golden::renderSampleRate) ||
        reader->lengthInSamples < brineflux::golden::renderFrames)
        fail ("the render of " + juce::String (c.name) + " is not at least a second of 48 kHz WAV");

    juce::AudioBuffer<float> audio ((int) reader->numChannels, brineflux::golden::renderFrames);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);

    const auto file = folder.getChildFile (juce::String (c.name) + ".wav");
    file.deleteFile();
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        stream != nullptr ? wav.createWriterFor (stream.get(), reader->sampleRate, (unsigned int) audio.getNumChannels(), 32, {}, 0)
                          : nullptr);
    if (writer == nullptr)
        fail ("cannot write " + file.getFullPathName());
    stream.release(); // the writer owns it now
    if (!writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
        fail ("cannot write " + file.getFullPathName());
    std::cout << file.getFullPathName() << "\n";
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: brineflux_make_golden RENDER_EXECUTABLE GOLDEN_FOLDER\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto renderTool = cwd.getChildFile (argv[1]);
    const auto golden = cwd.getChildFile (argv[2]);
    if (!renderTool.existsAsFile())
        fail ("no render executable at " + renderTool.getFullPathName());

    const auto states = golden.getChildFile ("states");
    const auto renders = golden.getChildFile ("renders");
    if (!states.createDirectory() || !renders.createDirectory())
        fail ("cannot create the folders under " + golden.getFullPathName());

    for (const auto& c : brineflux::golden::stateCases)
        writeState (c, states);
    for (const auto& c : brineflux::golden::renderCases)
        writeRender (c, renderTool, renders);
    return 0;
}
