// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#include "RenderTool.h"
#include "DemoSignal.h"
#include "Parameters.h"
#include "RenderPlot.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdlib>
#include <ostream>

namespace brineflux::render
{
namespace
{
[[noreturn]] void usageError (const juce::String& message) { throw RenderError (message, usageExitCode); }

struct NumberOption
{
    const char* option;
    double minimum, maximum;
    bool wholeNumber;
};

double parseNumber (const juce::String& text, const NumberOption& rule)
{
    const auto trimmed = text.trim();
    const auto utf8 = trimmed.toStdString();
    char* end = nullptr;
    const auto value = std::strtod (utf8.c_str(), &end);

    if (trimmed.isEmpty() || end != utf8.c_str() + utf8.size() || !std::isfinite (value))
        usageError (juce::String (rule.option) + " needs a number, not \"" + text + "\"");

    if (rule.wholeNumber && !juce::exactlyEqual (value, std::floor (value)))
        usageError (juce::String (rule.option) + " needs a whole number, not " + text);

    if (value < rule.minimum || value > rule.maximum)
        usageError (juce::String (rule.option) + " must be between " + juce::String (rule.minimum) + " and " + juce::String (rule.maximum) +
                    " (got " + text + ")");

    return value;
}

NumberOption percentRule (const char* option) { return {option, 0.0, 100.0, false}; }
const NumberOption bpmRule{"--bpm", 20.0, 300.0, false};
const NumberOption blockSizeRule{"--block-size", 1.0, 16384.0, true};

// A path as the user gave it (the shell has already taken off any quotes), from the working folder.
juce::File resolve (const juce::String& path) { return juce::File::getCurrentWorkingDirectory().getChildFile (path); }

juce::String plural (juce::int64 count, const char* noun) { return juce::String (count) + " " + noun + (count == 1 ? "" : "s"); }

juce::String channelsText (int numChannels)
{
    return numChannels == 1 ? "mono" : numChannels == 2 ? "stereo" : plural (numChannels, "channel");
}

juce::String decibelsText (float gain) { return juce::String (juce::Decibels::gainToDecibels (gain), 1) + " dBFS"; }

juce::String secondsText (double seconds) { return juce::String (seconds, 2) + " s"; }

// Peak and RMS over all channels.
struct Levels
{
    float peak = 0.0f;
    double sumOfSquares = 0.0;
    juce::int64 samples = 0;

    void add (const juce::AudioBuffer<float>& block, int numFrames)
    {
        for (int channel = 0; channel < block.getNumChannels(); ++channel)
        {
            const auto* data = block.getReadPointer (channel);
            for (int i = 0; i < numFrames; ++i)
            {
                peak = juce::jmax (peak, std::abs (data[i]));
                sumOfSquares += (double) data[i] * data[i];
            }
        }

        samples += (juce::int64) numFrames * block.getNumChannels();
    }

    float rms() const { return samples > 0 ? (float) std::sqrt (sumOfSquares / (double) samples) : 0.0f; }
};

// A bar on the terminal for renders long enough to wait for; drawn at most ten times a second.
class ProgressBar
{
public:
    ProgressBar (std::ostream& streamToUse, bool enabledToUse) : stream (streamToUse), enabled (enabledToUse) {}

    ~ProgressBar() { clear(); }

    void update (double fraction)
    {
        const auto now = juce::Time::getMillisecondCounter();
        if (!enabled || (now - lastDrawn < 100 && fraction < 1.0))
            return;

        lastDrawn = now;
        constexpr int cells = 40;
        const auto filled = juce::jlimit (0, cells, (int) (fraction * cells));
        stream << "\rrendering [" << std::string ((size_t) filled, '#') << std::string ((size_t) (cells - filled), '-') << "] "
               << juce::String (juce::roundToInt (fraction * 100.0)).paddedLeft (' ', 3) << "%" << std::flush;
        drawn = true;
    }

    void clear()
    {
        if (drawn)
            stream << "\r\033[2K" << std::flush;

        drawn = false;
    }

private:
    std::ostream& stream;
    const bool enabled;
    bool drawn = false;
    juce::uint32 lastDrawn = 0;
};

// Renders shorter than this run without a progress bar.
constexpr double secondsWorthABar = 20.0;

void checkWritable (const juce::File& file, const char* what)
{
    if (file.isDirectory())
        throw RenderError (juce::String (what) + " " + file.getFullPathName() + " is a folder");

    const auto folder = file.getParentDirectory();
    if (!folder.isDirectory())
        throw RenderError ("cannot write " + file.getFullPathName() + ": there is no folder " + folder.getFullPathName());

    if (!folder.hasWriteAccess())
        throw RenderError ("cannot write " + file.getFullPathName() + ": the folder is not writable");
}

// A file stream that remembers where the latest read began. Asked for the first frame, an audio
// file reader reads from where the sample data starts, which the reader itself does not tell.
class ReadWatchingStream final : public juce::InputStream
{
public:
    explicit ReadWatchingStream (std::unique_ptr<juce::InputStream> sourceToUse) : source (std::move (sourceToUse)) {}

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override { return source->isExhausted(); }
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64 position) override { return source->setPosition (position); }

    int read (void* destination, int numBytes) override
    {
        latestReadStart = source->getPosition();
        return source->read (destination, numBytes);
    }

    juce::int64 latestReadStart = -1;

private:
    std::unique_ptr<juce::InputStream> source;
};

// The input: a file read as the render goes, or the demo held in memory.
struct Input
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioBuffer<float> demo;
    juce::String description;
    double sampleRate = 0.0;
    int numChannels = 0;
    juce::int64 frames = 0;

    // Frames that the file's header promises beyond the end of the file (a recording that stopped
    // half-way, a copy that did not finish). JUCE's readers would read them as silence; the render
    // leaves them out.
    juce::int64 missingFrames = 0;

    void read (juce::AudioBuffer<float>& block, juce::int64 start, int numFrames)
    {
        if (reader != nullptr)
        {
            if (!reader->read (&block, 0, numFrames, start, true, true))
                throw RenderError ("reading " + description + " failed");
            return;
        }

        for (int channel = 0; channel < numChannels; ++channel)
            block.copyFrom (channel, 0, demo, channel, (int) start, numFrames);
    }
};

Input openInput (const Options& options)
{
    Input input;

    if (options.input == juce::File())
    {
        input.demo = makeDemoSignal (demoSampleRate, options.settings.bpm.value_or (120.0));
        input.description = "built-in demo";
        input.sampleRate = demoSampleRate;
        input.numChannels = input.demo.getNumChannels();
        input.frames = input.demo.getNumSamples();
        return input;
    }

    const auto& file = options.input;
    if (!file.exists())
        throw RenderError ("no such file: " + file.getFullPathName());

    if (file.isDirectory())
        throw RenderError (file.getFullPathName() + " is a folder, not an audio file");

    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);

    auto fileStream = file.createInputStream();
    if (fileStream == nullptr)
        throw RenderError ("cannot open " + file.getFullPathName());

    auto* stream = new ReadWatchingStream (std::move (fileStream));
    input.reader.reset (formats.createReaderFor (std::unique_ptr<juce::InputStream> (stream)));
    if (input.reader == nullptr)
        throw RenderError ("cannot read " + file.getFullPathName() + ": not a WAV or AIFF file, or damaged");

    input.description = file.getFullPathName();
    input.sampleRate = input.reader->sampleRate;
    input.numChannels = (int) input.reader->numChannels;
    input.frames = input.reader->lengthInSamples;

    if (input.numChannels < 1 || input.numChannels > 2)
        throw RenderError (file.getFullPathName() + " has " + plural (input.numChannels, "channel") +
                           "; only mono and stereo are supported");

    if (!(input.sampleRate >= 1000.0 && input.sampleRate <= 768000.0))
        throw RenderError (file.getFullPathName() + " has an unusable sample rate (" + juce::String (input.sampleRate) + " Hz)");

    if (input.frames <= 0)
        throw RenderError (file.getFullPathName() + " holds no audio");

    // How many whole frames the file really holds, from where its sample data starts.
    juce::AudioBuffer<float> firstFrame (input.numChannels, 1);
    if (!input.reader->read (&firstFrame, 0, 1, 0, true, true) || stream->latestReadStart < 0)
        throw RenderError ("reading " + input.description + " failed");

    const auto bytesPerFrame = (juce::int64) input.numChannels * (juce::int64) (input.reader->bitsPerSample / 8);
    if (bytesPerFrame > 0)
    {
        const auto framesInFile = juce::jmax ((juce::int64) 0, (stream->getTotalLength() - stream->latestReadStart) / bytesPerFrame);
        if (framesInFile <= 0)
            throw RenderError (file.getFullPathName() + " holds no audio: its header promises " +
                               secondsText ((double) input.frames / input.sampleRate) + " but the file ends before the first sample");

        if (framesInFile < input.frames)
        {
            input.missingFrames = input.frames - framesInFile;
            input.frames = framesInFile;
        }
    }

    return input;
}

// The WAV file being written: a temporary file beside the output, which replaces the output only
// when it is complete.
class OutputFile
{
public:
    OutputFile (const juce::File& target, double sampleRate, int numChannels, bool floatingPoint) : temporary (target)
    {
        auto stream = temporary.getFile().createOutputStream();
        if (stream == nullptr)
            throw RenderError ("cannot write " + target.getFullPathName());

        juce::WavAudioFormat wav;
        writer.reset (wav.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, floatingPoint ? 32 : 24, {}, 0));
        if (writer == nullptr)
            throw RenderError ("cannot write a " + juce::String (sampleRate) + " Hz WAV file");

        stream.release(); // the writer owns it now
    }

    void write (const juce::AudioBuffer<float>& block, int numFrames)
    {
        if (!writer->writeFromAudioSampleBuffer (block, 0, numFrames))
            throw RenderError ("writing " + temporary.getTargetFile().getFullPathName() + " failed (is the disk full?)");
    }

    void commit()
    {
        writer.reset(); // completes the header and closes the file

        if (!temporary.overwriteTargetFileWithTemporary())
            throw RenderError ("cannot replace " + temporary.getTargetFile().getFullPathName());
    }

private:
    juce::TemporaryFile temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer;
};

juce::String presetNames()
{
    juce::StringArray names;
    for (const auto& preset : presets::all)
        names.add (preset.name);
    return names.joinIntoString (", ");
}

// The knob that an option such as --space sets: the parameter whose name it spells, or nullptr.
const params::Parameter* knobOption (const juce::String& option)
{
    for (const auto& parameter : params::all)
        if (option == "--" + juce::String (parameter.name).toLowerCase())
            return &parameter;
    return nullptr;
}
} // namespace

juce::String presetListText()
{
    juce::String text;
    for (const auto& preset : presets::all)
    {
        text << juce::String (preset.name).paddedRight (' ', 18) << juce::String (preset.symbol).paddedRight (' ', 18);
        for (const auto& parameter : params::all)
            text << " " << parameter.name << " " << juce::String (preset.valueOf (parameter), 1).paddedLeft (' ', 5);
        text << "   " << preset.description << "\n";
    }
    return text;
}

juce::String usageText()
{
    return R"(Usage: brineflux-render [options] [INPUT]

Runs an audio file (WAV or AIFF, mono or stereo, any sample rate) through the Brineflux plug-in
and writes the result, followed by the plug-in's tail, as a WAV file at the same rate and
channel count. Without INPUT it renders a built-in demo: two bars of drums and chords.

Options:
  -o, --output FILE       the WAV file to write (default: INPUT-brineflux.wav beside the
                          input, or brineflux-demo.wav for the demo)
  --space, --grit, --drift, --melt PERCENT
                          set a knob, 0 to 100 (the rest keep their defaults or saved state)
  --preset NAME           start from a factory preset (its name, in any case, or its
                          symbol); knobs given one by one override it
  --list-presets          list the factory presets
  --bpm BPM               tempo the play head reports, 20 to 300 (default 120)
  --no-playhead           give the plug-in no play head at all
  --block-size N          samples per processing block, 1 to 16384 (default 512)
  --compensate-latency    drop the plug-in's reported latency from the start, so that the
                          output lines up with the input
  --float                 write 32-bit float instead of 24-bit integer samples
  --state-in FILE         load a plug-in state saved with --state-out before rendering
  --state-out FILE        save the plug-in's state after rendering
  --plot FILE.png         draw input and output waveforms and spectrograms
  --plugin BUNDLE         the plug-in to load: a .vst3 or .lv2 bundle (default: the VST3
                          bundle installed with this program, or else the one of its build)
  --quiet                 print nothing but errors and warnings
  -h, --help              show this text
  --version               show the version
)";
}

Options parseArguments (const juce::ArgumentList& arguments, const juce::File& defaultPlugin)
{
    Options options;
    options.plugin = defaultPlugin;
    bool sawBpm = false, sawNoPlayHead = false;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto argument = arguments[i];

        if (!argument.isOption() || argument.text == "-")
        {
            if (options.input != juce::File())
                usageError ("only one input file can be given (got " + options.input.getFileName() + " and " + argument.text + ")");

            options.input = resolve (argument.text);
            continue;
        }

        const auto hasInlineValue = argument.isLongOption() && argument.text.containsChar ('=');
        const auto name = hasInlineValue ? argument.text.upToFirstOccurrenceOf ("=", false, false) : argument.text;

        const auto takeValue = [&]() -> juce::String
        {
            if (hasInlineValue)
                return argument.getLongOptionValue();

            // The next argument is the value unless it is another option; "-5" is a value.
            const auto next = i + 1 < arguments.size() ? arguments[i + 1].text : juce::String();
            const auto nextIsOption =
                next.startsWith ("--") || (next.startsWith ("-") && !juce::CharacterFunctions::isDigit (next[1]) && next[1] != '.');
            if (i + 1 >= arguments.size() || nextIsOption)
                usageError (name + " needs a value");

            return arguments[++i].text;
        };

        const auto isFlag = [&] (const char* flag)
        {
            if (name != flag)
                return false;

            if (hasInlineValue)
                usageError (name + " takes no value");

            return true;
        };

        if (name == "-o" || name == "--output")
            options.output = resolve (takeValue());
        else if (name == "--plugin")
            options.plugin = resolve (takeValue());
        else if (name == "--preset")
        {
            const auto wanted = takeValue();
            if (options.preset != nullptr)
                usageError ("only one --preset can be given");

            options.preset = presets::find (wanted.toStdString());
            if (options.preset == nullptr)
                usageError ("no preset \"" + wanted + "\"; the presets are: " + presetNames());
        }
        else if (const auto* knob = knobOption (name))
            options.parameters.push_back ({knob->name, parseNumber (takeValue(), percentRule (name.toRawUTF8()))});
        else if (name == "--bpm")
        {
            options.settings.bpm = parseNumber (takeValue(), bpmRule);
            sawBpm = true;
        }
        else if (name == "--block-size")
            options.settings.blockSize = (int) parseNumber (takeValue(), blockSizeRule);
        else if (name == "--state-in")
            options.stateIn = resolve (takeValue());
        else if (name == "--state-out")
            options.stateOut = resolve (takeValue());
        else if (name == "--plot")
            options.plot = resolve (takeValue());
        else if (isFlag ("--no-playhead"))
        {
            options.settings.bpm.reset();
            sawNoPlayHead = true;
        }
        else if (isFlag ("--compensate-latency"))
            options.settings.compensateLatency = true;
        else if (isFlag ("--float"))
            options.floatOutput = true;
        else if (isFlag ("--quiet"))
            options.quiet = true;
        else
            usageError ("unknown option " + name + " (see --help)");
    }

    if (sawBpm && sawNoPlayHead)
        usageError ("--bpm and --no-playhead cannot be used together");

    // A preset and a saved state would both set all four knobs.
    if (options.preset != nullptr && options.stateIn != juce::File())
        usageError ("--preset and --state-in cannot be used together");

    // The preset's knobs first, so that knobs given one by one override them, wherever they stand.
    if (options.preset != nullptr)
    {
        std::vector<ParameterSetting> presetKnobs;
        for (const auto& parameter : params::all)
            presetKnobs.push_back ({parameter.name, (double) options.preset->valueOf (parameter)});
        options.parameters.insert (options.parameters.begin(), presetKnobs.begin(), presetKnobs.end());
    }

    if (options.output == juce::File())
        options.output = options.input == juce::File()
                             ? juce::File::getCurrentWorkingDirectory().getChildFile ("brineflux-demo.wav")
                             : options.input.getSiblingFile (options.input.getFileNameWithoutExtension() + "-brineflux.wav");

    if (!options.output.hasFileExtension ("wav"))
        usageError ("the output must be a .wav file (got " + options.output.getFileName() + ")");

    if (options.plot != juce::File() && !options.plot.hasFileExtension ("png"))
        usageError ("the plot must be a .png file (got " + options.plot.getFileName() + ")");

    if (options.output == options.input)
        usageError ("the output would overwrite the input " + options.input.getFullPathName());

    return options;
}

void run (const Options& options, const PluginFactory& createPlugin, Console console)
{
    const auto started = juce::Time::getMillisecondCounterHiRes();

    auto input = openInput (options);
    if (input.missingFrames > 0)
        console.warnings << "brineflux-render: warning: " << input.description << " is cut short: its header promises "
                         << secondsText ((double) (input.frames + input.missingFrames) / input.sampleRate) << " ("
                         << plural (input.frames + input.missingFrames, "frame") << ") but the file holds "
                         << secondsText ((double) input.frames / input.sampleRate) << " (" << plural (input.frames, "frame")
                         << "); only those are rendered" << std::endl;

    checkWritable (options.output, "the output");
    if (options.plot != juce::File())
        checkWritable (options.plot, "the plot");
    if (options.stateOut != juce::File())
        checkWritable (options.stateOut, "the state file");

    auto plugin = createPlugin (options.plugin, input.sampleRate, options.settings.blockSize);
    jassert (plugin != nullptr);

    if (options.stateIn != juce::File())
        loadState (*plugin, options.stateIn);

    for (const auto& parameter : options.parameters)
        setParameterFromText (*plugin, parameter.name, juce::String (parameter.percent));

    OutputFile output (options.output, input.sampleRate, input.numChannels, options.floatOutput);
    std::unique_ptr<RenderPlot> plot;
    Levels inputLevels, outputLevels;
    ProgressBar progressBar (console.progress,
                             console.progressIsTerminal && !options.quiet && (double) input.frames / input.sampleRate >= secondsWorthABar);

    RenderCallbacks callbacks;
    callbacks.prepared = [&] (const RenderInfo& info)
    {
        if (options.plot != juce::File())
            plot = std::make_unique<RenderPlot> (info.sampleRate, info.inputFrames, info.outputFrames);
    };
    callbacks.readInput = [&] (juce::AudioBuffer<float>& block, juce::int64 start, int numFrames)
    {
        input.read (block, start, numFrames);
        inputLevels.add (block, numFrames);
        if (plot != nullptr)
            plot->addInput (block, numFrames);
    };
    callbacks.writeOutput = [&] (const juce::AudioBuffer<float>& block, int numFrames)
    {
        output.write (block, numFrames);
        outputLevels.add (block, numFrames);
        if (plot != nullptr)
            plot->addOutput (block, numFrames);
    };
    callbacks.progress = [&] (double fraction) { progressBar.update (fraction); };

    const auto info = render (*plugin, input.numChannels, input.sampleRate, input.frames, options.settings, callbacks);
    progressBar.clear();
    output.commit();

    juce::StringArray settingsText;
    for (const auto& parameter : params::all)
        settingsText.add (juce::String (parameter.name) + " " + getParameterText (*plugin, parameter.name));
    settingsText.add (options.settings.bpm.has_value() ? juce::String (*options.settings.bpm) + " BPM" : juce::String ("no play head"));
    settingsText.add ("blocks of " + juce::String (options.settings.blockSize));

    if (plot != nullptr)
        plot->writePng (plugin->getName() + " - " + input.description.fromLastOccurrenceOf ("/", false, false) + " - " +
                            settingsText.joinIntoString (", "),
                        options.plot);

    if (options.stateOut != juce::File())
        saveState (*plugin, options.stateOut);

    const auto tookSeconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    const auto outputSeconds = (double) info.outputFrames / info.sampleRate;

    if (options.quiet)
        return;

    auto& out = console.out;
    out << "Rendered " << input.description << " through " << plugin->getName() << " into " << options.output.getFullPathName() << "\n";
    out << "  input     " << channelsText (input.numChannels) << ", " << juce::String (input.sampleRate, 0) << " Hz, "
        << secondsText ((double) input.frames / input.sampleRate)
        << (input.missingFrames > 0
                ? " (cut short: the header promises " + secondsText ((double) (input.frames + input.missingFrames) / input.sampleRate) + ")"
                : juce::String())
        << "\n";
    out << "  output    " << (options.floatOutput ? "32-bit float" : "24-bit") << ", " << secondsText (outputSeconds) << " (input + "
        << secondsText ((double) info.tailFrames / info.sampleRate) << " tail)\n";
    out << "  plug-in   " << options.plugin.getFullPathName() << "\n";
    if (options.preset != nullptr)
        out << "  preset    " << options.preset->name << "\n";
    out << "  settings  " << settingsText.joinIntoString (", ") << "\n";
    out << "  peak      " << decibelsText (inputLevels.peak) << " in, " << decibelsText (outputLevels.peak) << " out\n";
    out << "  RMS       " << decibelsText (inputLevels.rms()) << " in, " << decibelsText (outputLevels.rms()) << " out\n";
    out << "  latency   " << plural (info.latencySamples, "sample") << " ("
        << juce::String (1000.0 * info.latencySamples / info.sampleRate, 2) << " ms), "
        << (options.settings.compensateLatency ? "compensated" : "not compensated") << "\n";
    out << "  time      " << secondsText (tookSeconds) << ", " << juce::String (outputSeconds / juce::jmax (tookSeconds, 1.0e-6), 1)
        << "x realtime\n";
    if (plot != nullptr)
        out << "  plot      " << options.plot.getFullPathName() << "\n";
    if (options.stateOut != juce::File())
        out << "  state     " << options.stateOut.getFullPathName() << "\n";
    out << std::flush;
}
} // namespace brineflux::render
