// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#include "RenderTool.h"
#include "DemoSignal.h"
#include "Parameters.h"
#include "RenderPlot.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <map>
#include <cmath>
#include <cstdlib>
#include <future>
#include <optional>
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
const NumberOption qualityRule{"--quality", 0.0, 10.0, false};
const NumberOption jobsRule{"--jobs", 1.0, 256.0, true};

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

    // Whether a drawing now would show: the bar is shown, and its last drawing is old enough.
    bool isDue() const { return enabled && juce::Time::getMillisecondCounter() - lastDrawn >= redrawMilliseconds; }

    void update (double fraction, const juce::String& detail = {})
    {
        if (!enabled || (!isDue() && fraction < 1.0))
            return;

        lastDrawn = juce::Time::getMillisecondCounter();
        constexpr int cells = 40;
        const auto filled = juce::jlimit (0, cells, (int) (fraction * cells));
        stream << "\rrendering [" << std::string ((size_t) filled, '#') << std::string ((size_t) (cells - filled), '-') << "] "
               << juce::String (juce::roundToInt (fraction * 100.0)).paddedLeft (' ', 3) << "%"
               << (detail.isNotEmpty() ? "  " + detail : juce::String()) << "\033[K" << std::flush;
        drawn = true;
    }

    void clear()
    {
        if (drawn)
            stream << "\r\033[2K" << std::flush;

        drawn = false;
    }

private:
    static constexpr juce::uint32 redrawMilliseconds = 100;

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

// The input of a single render: a file read as the render goes, or the demo held in memory.
struct Input
{
    std::unique_ptr<AudioFileReader> reader;
    juce::AudioBuffer<float> demo;
    juce::String description;
    double sampleRate = 0.0;
    int numChannels = 0;
    juce::int64 frames = 0;
    juce::int64 missingFrames = 0; // see AudioFileReader::missingFrames

    void read (juce::AudioBuffer<float>& block, juce::int64 start, int numFrames)
    {
        if (reader != nullptr)
        {
            reader->read (block, numFrames);
            return;
        }

        for (int channel = 0; channel < numChannels; ++channel)
            block.copyFrom (channel, 0, demo, channel, (int) start, numFrames);
    }
};

Input openFile (const juce::File& file)
{
    Input input;
    input.reader = std::make_unique<AudioFileReader> (file);
    input.description = file.getFullPathName();
    input.sampleRate = input.reader->sampleRate;
    input.numChannels = input.reader->numChannels;
    input.frames = input.reader->frames;
    input.missingFrames = input.reader->missingFrames;
    return input;
}

Input openDemo (const Options& options)
{
    Input input;
    input.demo = makeDemoSignal (demoSampleRate, options.settings.bpm.value_or (120.0));
    input.description = "built-in demo";
    input.sampleRate = demoSampleRate;
    input.numChannels = input.demo.getNumChannels();
    input.frames = input.demo.getNumSamples();
    return input;
}

void warnIfCutShort (const Input& input, std::ostream& warnings)
{
    if (input.missingFrames > 0)
        warnings << "brineflux-render: warning: " << input.description << " is cut short: its header promises "
                 << secondsText ((double) (input.frames + input.missingFrames) / input.sampleRate) << " ("
                 << plural (input.frames + input.missingFrames, "frame") << ") but the file holds "
                 << secondsText ((double) input.frames / input.sampleRate) << " (" << plural (input.frames, "frame")
                 << "); only those are rendered" << std::endl;
}

// The most frames a render of this input can write: the input and the longest tail.
juce::int64 largestOutput (const Input& input, const RenderSettings& settings)
{
    return input.frames + (juce::int64) std::ceil (settings.maxTailSeconds * input.sampleRate) + 65536;
}

// Refuses an output format that cannot carry this input's render, before anything is rendered.
void checkFormatFits (const Options& options, const Input& input)
{
    const auto why =
        whyRenderDoesNotFit (options.outputFormat, input.sampleRate, input.numChannels, largestOutput (input, options.settings));
    if (why.isNotEmpty())
        throw RenderError ("cannot write the render of " + input.description + ": " + why);
}

void checkNotThere (const juce::File& output)
{
    if (output.existsAsFile())
        throw RenderError (output.getFullPathName() + " exists; it is kept (--overwrite replaces it)");
}

// One render of an input into its output file, with the levels that the summary shows and the
// plot when one is drawn. Nothing is written under the output's name unless it completes.
struct FileRender
{
    RenderInfo info;
    Levels inputLevels, outputLevels;
};

FileRender renderInto (PreparedRender& prepared, Input& input, const juce::File& outputFile, bool replaceExisting, const Options& options,
                       std::unique_ptr<RenderPlot>* plot, const std::function<void (double)>& progress)
{
    auto output = createWriter (outputFile, options.outputFormat, input.sampleRate, input.numChannels);
    FileRender result;

    RenderCallbacks callbacks;
    callbacks.prepared = [&] (const RenderInfo& info)
    {
        if (plot != nullptr)
            *plot = std::make_unique<RenderPlot> (info.sampleRate, info.inputFrames, info.outputFrames);
    };
    callbacks.readInput = [&] (juce::AudioBuffer<float>& block, juce::int64 start, int numFrames)
    {
        input.read (block, start, numFrames);
        result.inputLevels.add (block, numFrames);
        if (plot != nullptr && *plot != nullptr)
            (*plot)->addInput (block, numFrames);
    };
    callbacks.writeOutput = [&] (const juce::AudioBuffer<float>& block, int numFrames)
    {
        output->write (block, numFrames);
        result.outputLevels.add (block, numFrames);
        if (plot != nullptr && *plot != nullptr)
            (*plot)->addOutput (block, numFrames);
    };
    callbacks.progress = progress;

    prepared.run (callbacks);
    result.info = prepared.getInfo();
    output->commit (replaceExisting);
    return result;
}

// The plug-in instance of a render: created, its saved state loaded and its knobs set.
std::unique_ptr<juce::AudioProcessor> preparePlugin (const Options& options, const PluginFactory& createPlugin, double sampleRate)
{
    auto plugin = createPlugin (options.plugin, sampleRate, options.settings.blockSize);
    jassert (plugin != nullptr);

    if (options.stateIn != juce::File())
        loadState (*plugin, options.stateIn);

    for (const auto& parameter : options.parameters)
        setParameterFromText (*plugin, parameter.name, juce::String (parameter.percent));

    return plugin;
}

juce::String settingsTextOf (juce::AudioProcessor& plugin, const Options& options)
{
    juce::StringArray settingsText;
    for (const auto& parameter : params::all)
        settingsText.add (juce::String (parameter.name) + " " + getParameterText (plugin, parameter.name));
    settingsText.add (options.settings.bpm.has_value() ? juce::String (*options.settings.bpm) + " BPM" : juce::String ("no play head"));
    settingsText.add ("blocks of " + juce::String (options.settings.blockSize));
    return settingsText.joinIntoString (", ");
}

juce::String outputNameFor (const juce::File& input, const Options& options)
{
    return input.getFileNameWithoutExtension() + "-brineflux." + extensionOf (options.outputFormat.format);
}

bool makeFolder (const juce::File& folder) { return folder.isDirectory() || folder.createDirectory().wasOk(); }

//==============================================================================
// A batch: every input file with the output it is written to, or why it cannot be.
struct Job
{
    juce::File input;
    juce::File folder; // where the output goes
    juce::File output;
    juce::String failure; // found while planning: the file is not rendered
    double seconds = 0.0; // the input's length, which the progress bar weighs files by
};

// A folder's audio files, by name; hidden files and the renders that this tool names
// (NAME-brineflux.EXT) are left out, so that rendering a folder again does not render its renders.
void addFolder (const juce::File& folder, const juce::File& outputFolder, bool recursive, std::vector<Job>& jobs)
{
    auto files = folder.findChildFiles (juce::File::findFiles, recursive, "*", juce::File::FollowSymlinks::noCycles);
    files.sort();

    for (const auto& file : files)
    {
        const auto relative = file.getRelativePathFrom (folder);
        const auto hidden = file.getFileName().startsWithChar ('.') || relative.contains ("/.") || relative.contains ("\\.");
        if (hidden || !looksLikeAudioFile (file) || file.getFileNameWithoutExtension().endsWith ("-brineflux"))
            continue;

        Job job;
        job.input = file;
        job.folder = outputFolder != juce::File() ? outputFolder.getChildFile (relative).getParentDirectory() : file.getParentDirectory();
        jobs.push_back (job);
    }
}

std::vector<Job> planBatch (const Options& options, std::ostream& warnings)
{
    std::vector<Job> jobs;
    for (const auto& input : options.inputs)
    {
        if (input.isDirectory())
            addFolder (input, options.outputFolder, options.recursive, jobs);
        else
            jobs.push_back ({input, options.outputFolder != juce::File() ? options.outputFolder : input.getParentDirectory(), {}, {}, 0.0});
    }

    // The same file named twice (itself and through its folder) is rendered once.
    std::vector<Job> unique;
    for (auto& job : jobs)
        if (std::none_of (unique.begin(), unique.end(), [&] (const Job& other) { return other.input == job.input; }))
            unique.push_back (std::move (job));
    jobs = std::move (unique);

    for (auto& job : jobs)
    {
        job.output = job.folder.getChildFile (outputNameFor (job.input, options));

        try
        {
            auto input = openFile (job.input);
            job.seconds = (double) input.frames / input.sampleRate;
            checkFormatFits (options, input);
        }
        catch (const RenderError& error)
        {
            job.failure = juce::String::fromUTF8 (error.what());
        }
    }

    // No output replaces an input of the batch, or the output of another of its files. Paths are
    // compared as the file system compares names (without case on Windows and macOS).
    const auto key = [] (const juce::File& file)
    { return juce::File::areFileNamesCaseSensitive() ? file.getFullPathName() : file.getFullPathName().toLowerCase(); };
    std::map<juce::String, size_t> inputs, firstWriter;
    for (size_t i = 0; i < jobs.size(); ++i)
        inputs.emplace (key (jobs[i].input), i);

    for (size_t i = 0; i < jobs.size(); ++i)
    {
        auto& job = jobs[i];
        if (const auto input = inputs.find (key (job.output)); input != inputs.end())
        {
            job.failure = "the render of " + job.input.getFullPathName() + " would replace " + jobs[input->second].input.getFullPathName() +
                          ", an input of this batch";
            continue;
        }

        const auto [first, isFirst] = firstWriter.emplace (key (job.output), i);
        if (!isFirst)
        {
            const auto describeClash = [&] (const Job& one, const Job& other)
            {
                return one.input.getFullPathName() + " and " + other.input.getFullPathName() + " would both be written to " +
                       one.output.getFullPathName() + "; render one of them on its own with -o";
            };
            auto& other = jobs[first->second];
            job.failure = describeClash (other, job);
            if (other.failure.isEmpty())
                other.failure = describeClash (other, job);
        }
    }

    for (auto& job : jobs)
    {
        if (job.failure.isNotEmpty())
            continue;

        try
        {
            if (!options.overwrite)
                checkNotThere (job.output);
            if (!makeFolder (job.output.getParentDirectory()))
                throw RenderError ("cannot make the folder " + job.output.getParentDirectory().getFullPathName());
            checkWritable (job.output, "the output");
        }
        catch (const RenderError& error)
        {
            job.failure = juce::String::fromUTF8 (error.what());
        }
    }

    for (const auto& job : jobs)
        if (job.failure.isNotEmpty())
            warnings << "brineflux-render: " << job.failure << std::endl;

    return jobs;
}

// What the workers of a batch share: the next file to take, the progress bar and the console.
class BatchState
{
public:
    BatchState (const std::vector<Job>& jobsToRender, Console consoleToUse, bool quietToUse, bool barWanted) :
        jobs (jobsToRender), console (consoleToUse), quiet (quietToUse), barShown (barWanted), bar (consoleToUse.progress, barWanted),
        fractions (jobsToRender.size(), 0.0)
    {
        for (const auto& job : jobs)
            if (job.failure.isEmpty())
                totalWeight += weightOf (job);
    }

    // The index of the next file to render, or -1 when there is none.
    int next()
    {
        for (;;)
        {
            const auto index = nextIndex.fetch_add (1);
            if (index >= (int) jobs.size())
                return -1;
            if (jobs[(size_t) index].failure.isEmpty())
                return index;
        }
    }

    void progress (int index, double fraction)
    {
        // Only the bar reads the files' shares: without it, the workers take no lock for them.
        if (!barShown)
            return;

        const juce::ScopedLock lock (mutex);
        fractions[(size_t) index] = fraction;
        // Called after every block of every file: the bar's sum over the batch is worked out only
        // when the bar will show it, so that the workers do not queue on this lock for it.
        if (bar.isDue())
            drawBar();
    }

    void finished (int index, const FileRender* render, double tookSeconds, const juce::String& failure)
    {
        const juce::ScopedLock lock (mutex);
        const auto& job = jobs[(size_t) index];
        fractions[(size_t) index] = 1.0;
        bar.clear();

        if (failure.isNotEmpty())
        {
            console.warnings << "brineflux-render: " << failure << std::endl;
            ++failed;
        }
        else
        {
            ++rendered;
            audioSeconds += (double) render->info.outputFrames / render->info.sampleRate;
            if (!quiet)
                console.out << "rendered " << job.input.getFullPathName() << " into " << job.output.getFullPathName() << " ("
                            << secondsText ((double) render->info.inputFrames / render->info.sampleRate) << " + "
                            << secondsText ((double) render->info.tailFrames / render->info.sampleRate) << " tail, "
                            << secondsText (tookSeconds) << ")" << std::endl;
        }
        ++done;
        drawBar();
    }

    // Takes the bar off the terminal, for the summary.
    void clearBar()
    {
        const juce::ScopedLock lock (mutex);
        bar.clear();
    }

    int rendered = 0, failed = 0;
    double audioSeconds = 0.0;

private:
    static double weightOf (const Job& job) { return job.seconds + 1.0; }

    void drawBar()
    {
        double doneWeight = 0.0;
        for (size_t i = 0; i < jobs.size(); ++i)
            if (jobs[i].failure.isEmpty())
                doneWeight += weightOf (jobs[i]) * fractions[i];

        const auto fraction = totalWeight > 0.0 ? doneWeight / totalWeight : 1.0;
        const auto elapsed = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
        juce::String detail = juce::String (done) + "/" + juce::String (renderable()) + " files";
        if (fraction > 0.02 && fraction < 1.0)
        {
            const auto left = juce::roundToInt (elapsed * (1.0 - fraction) / fraction);
            detail << ", " << left / 60 << ":" << juce::String (left % 60).paddedLeft ('0', 2) << " left";
        }
        bar.update (fraction, detail);
    }

    int renderable() const
    {
        return (int) std::count_if (jobs.begin(), jobs.end(), [] (const Job& job) { return job.failure.isEmpty(); });
    }

    const std::vector<Job>& jobs;
    Console console;
    const bool quiet, barShown;
    juce::CriticalSection mutex;
    ProgressBar bar;
    std::vector<double> fractions;
    double totalWeight = 0.0;
    int done = 0;
    std::atomic<int> nextIndex{0};
    const double started = juce::Time::getMillisecondCounterHiRes();
};

// A file's plug-in instance, set up for its render: created, its state and knobs set, its buses
// set and prepared. Made, released and destroyed on the message thread, as VST3 asks; rendered
// through on a worker. The render is declared after the plug-in, so that it is destroyed (which
// releases the plug-in) first.
struct ReadyPlugin
{
    std::unique_ptr<juce::AudioProcessor> plugin;
    std::unique_ptr<PreparedRender> prepared;
};

// The calls that a batch's workers make to the message thread without waiting there: making a
// file's plug-in ready while the worker renders the file before it, and destroying it once
// rendered. A worker then waits for the message thread only when the instance it needs is not
// ready yet. The calls are counted, so that the batch's dispatch loop runs until the last one is
// done. Called on the message thread itself (a batch of one job), they run at once.
class MessageThreadErrands
{
public:
    // The plug-in made ready, or why it could not be. A message rather than the exception itself:
    // an exception object handed to another thread is freed by whichever thread drops it last,
    // through the C++ runtime's own reference count, which ThreadSanitizer cannot see (it reported
    // a race there).
    struct Made
    {
        std::shared_ptr<ReadyPlugin> ready;
        juce::String failure;
    };

    // Makes the plug-in for an input of this sample rate, channel count and length ready, on the
    // message thread; the future hands it over.
    std::future<Made> makeReady (const Options& options, const PluginFactory& createPlugin, double sampleRate, int numChannels,
                                 juce::int64 frames)
    {
        auto promise = std::make_shared<std::promise<Made>>();
        auto future = promise->get_future();
        run (
            [promise, &options, &createPlugin, sampleRate, numChannels, frames]
            {
                Made made;
                try
                {
                    auto ready = std::make_shared<ReadyPlugin>();
                    ready->plugin = preparePlugin (options, createPlugin, sampleRate);
                    ready->prepared = std::make_unique<PreparedRender> (*ready->plugin, numChannels, sampleRate, frames, options.settings);
                    made.ready = std::move (ready);
                }
                catch (const std::exception& error)
                {
                    made.failure = juce::String::fromUTF8 (error.what());
                }
                catch (...)
                {
                    made.failure = "the plug-in failed while it was being set up";
                }
                promise->set_value (std::move (made));
            });
        return future;
    }

    // Releases and destroys the plug-in on the message thread. The caller hands over its only
    // reference, so that the last one is dropped there.
    void destroy (std::shared_ptr<ReadyPlugin>&& ready)
    {
        run ([ready = std::move (ready)]() mutable { ready.reset(); });
    }

    bool allDone() const { return pending.load() == 0; }

private:
    template <typename Fn> void run (Fn&& fn)
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            fn();
            return;
        }

        ++pending;
        // The function is moved, never copied, into the message, so what it holds is dropped on the
        // message thread. It throws nothing (makeReady's catches all), so the count always comes down.
        const auto posted = juce::MessageManager::callAsync (
            [this, function = std::forward<Fn> (fn)]() mutable
            {
                function();
                --pending;
            });
        jassert (posted); // the message loop runs until every worker is done
        juce::ignoreUnused (posted);
    }

    std::atomic<int> pending{0};
};

// Renders the files that `state` hands out, one after another. Each file gets a plug-in instance
// of its own; the plug-in's module stays loaded for the whole batch. A processor that has
// rendered one file renders the first half second of the next one differently from a fresh one
// (measured, also in-process: JUCE's reverb keeps its smoothed parameters across a new
// preparation, where a fresh one ramps from JUCE's defaults), so with an instance per file a batch
// renders every file exactly as a render of it alone does, whichever worker takes it.
//
// The instance work is kept off the worker's path: as soon as a worker takes a file, it opens it
// and asks the message thread to make its instance ready, and then renders the file it took
// before, whose instance is ready by then; a rendered file's instance is handed back to the
// message thread to destroy. Each worker thus holds at most two instances, and two open inputs
// (2 MB more for each worker, measured with 44.1 kHz stereo).
void renderFiles (BatchState& state, const std::vector<Job>& jobs, const Options& options, const PluginFactory& createPlugin,
                  MessageThreadErrands& errands)
{
    struct Taken
    {
        int index = -1;
        std::optional<Input> input;
        std::future<MessageThreadErrands::Made> ready;
        juce::String failure; // the input could not be opened
    };

    const auto take = [&]() -> std::optional<Taken>
    {
        const auto index = state.next();
        if (index < 0)
            return std::nullopt;

        Taken taken;
        taken.index = index;
        try
        {
            taken.input = openFile (jobs[(size_t) index].input);
            taken.ready = errands.makeReady (options, createPlugin, taken.input->sampleRate, taken.input->numChannels, taken.input->frames);
        }
        catch (const std::exception& error)
        {
            taken.failure = juce::String::fromUTF8 (error.what());
        }
        return taken;
    };

    // On a worker, the next file is taken as this one starts; on the message thread itself (one
    // job), where its instance would be made at once, only once this one is done, so that one
    // instance at a time is alive there.
    const auto takesAhead = !juce::MessageManager::existsAndIsCurrentThread();
    std::optional<Taken> next;
    for (;;)
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        auto current = next.has_value() ? std::move (next) : take();
        next.reset();
        if (!current.has_value())
            break;
        if (takesAhead)
            next = take();

        const auto& job = jobs[(size_t) current->index];
        std::shared_ptr<ReadyPlugin> ready;
        try
        {
            if (current->failure.isNotEmpty())
                throw RenderError (current->failure);

            auto made = current->ready.get();
            if (made.failure.isNotEmpty())
                throw RenderError (made.failure);

            ready = std::move (made.ready);
            const auto render = renderInto (*ready->prepared, *current->input, job.output, options.overwrite, options, nullptr,
                                            [&] (double fraction) { state.progress (current->index, fraction); });
            state.finished (current->index, &render, (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0, {});
        }
        catch (const std::exception& error)
        {
            state.finished (current->index, nullptr, 0.0, juce::String::fromUTF8 (error.what()));
        }

        if (ready != nullptr)
            errands.destroy (std::move (ready));
    }
}

class Worker final : public juce::Thread
{
public:
    Worker (BatchState& stateToUse, const std::vector<Job>& jobsToRender, const Options& optionsToUse, const PluginFactory& factory,
            MessageThreadErrands& errandsToUse) :
        juce::Thread ("brineflux-render worker"),
        state (stateToUse), jobs (jobsToRender), options (optionsToUse), createPlugin (factory), errands (errandsToUse)
    {
    }

    void run() override { renderFiles (state, jobs, options, createPlugin, errands); }

private:
    BatchState& state;
    const std::vector<Job>& jobs;
    const Options& options;
    const PluginFactory& createPlugin;
    MessageThreadErrands& errands;
};

int runBatch (const Options& options, const PluginFactory& createPlugin, Console console)
{
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto jobs = planBatch (options, console.warnings);
    const auto renderable = (int) std::count_if (jobs.begin(), jobs.end(), [] (const Job& job) { return job.failure.isEmpty(); });

    if (jobs.empty())
        throw RenderError ("no audio files to render in " + options.inputs.getFirst().getFullPathName());

    BatchState state (jobs, console, options.quiet, console.progressIsTerminal && !options.quiet);
    const auto requestedJobs = options.jobs > 0 ? options.jobs : juce::SystemStats::getNumCpus();
    const auto numWorkers = juce::jlimit (1, juce::jmax (1, renderable), requestedJobs);

    // One instance stays loaded while the batch runs, so that the plug-in's module is loaded once
    // (and a bundle that does not load stops the batch before it starts).
    std::unique_ptr<juce::AudioProcessor> keepLoaded;
    if (renderable > 0)
        keepLoaded = createPlugin (options.plugin, 48000.0, options.settings.blockSize);

    MessageThreadErrands errands;
    if (numWorkers == 1)
        renderFiles (state, jobs, options, createPlugin, errands);
    else
    {
        std::vector<std::unique_ptr<Worker>> workers;
        for (int i = 0; i < numWorkers; ++i)
            workers.push_back (std::make_unique<Worker> (state, jobs, options, createPlugin, errands));
        for (auto& worker : workers)
            worker->startThread();

        // The workers' calls to the message thread (making instances ready, destroying them) come
        // here: it dispatches them until every worker is done and the last instance destroyed. It
        // looks every millisecond, as JUCE's loop does for messages, so the batch ends as soon as
        // its last file is written.
        auto* messageManager = juce::MessageManager::getInstance();
        while (std::any_of (workers.begin(), workers.end(), [] (const auto& worker) { return worker->isThreadRunning(); }) ||
               !errands.allDone())
            messageManager->runDispatchLoopUntil (1);

        for (auto& worker : workers)
            worker->stopThread (-1);
    }
    keepLoaded.reset();

    state.clearBar();
    const auto failed = state.failed + (int) jobs.size() - renderable;
    const auto tookSeconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;

    if (!options.quiet || failed > 0)
    {
        auto& stream = failed > 0 ? console.warnings : console.out;
        stream << (failed > 0 ? "brineflux-render: " : "") << "rendered " << state.rendered << " of "
               << plural ((juce::int64) jobs.size(), "file") << (failed > 0 ? ", " + juce::String (failed) + " failed" : juce::String())
               << ", in " << secondsText (tookSeconds) << " with " << plural (numWorkers, "job") << " ("
               << juce::String (state.audioSeconds / juce::jmax (tookSeconds, 1.0e-6), 1) << "x realtime)" << std::endl;
    }

    return failed > 0 ? 1 : 0;
}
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
    return R"(Usage: brineflux-render [options] [INPUT...]

Runs audio files through the Brineflux plug-in and writes each result, followed by the plug-in's
tail, at the input's sample rate and channel count (mono or stereo). Without INPUT it renders a
built-in demo: two bars of drums and chords.

An INPUT is an audio file (WAV, AIFF, FLAC, Ogg Vorbis, Opus, MP3, W64, RF64 or CAF) or a folder,
whose audio files are all rendered. Each output is INPUT-brineflux.wav beside its input, or in the
folder that -o DIR/ names; an output that exists is kept unless --overwrite is given.

Options:
  -o, --output FILE       the file to write for a single input (default: INPUT-brineflux.wav
                          beside the input, or brineflux-demo.wav for the demo); its extension
                          gives the format. A FILE named here is replaced if it exists
  -o, --output DIR/       the folder (ending in /) to write every output into, made if missing
  --format FORMAT         the output format: wav, flac, ogg (Vorbis), opus, mp3, aiff, w64 or
                          caf (default: from -o FILE's extension, else wav)
  --bits 16|24|float      the lossless formats' samples (default 24; FLAC holds 16 or 24)
  --float                 the same as --bits float
  --quality Q             the lossy formats' quality, 0 (smallest) to 10 (best); default 5
  --jobs N                render N files at once, each with its own plug-in instance
                          (default: one per core)
  --recursive             also render the audio files in the folders' subfolders
  --overwrite             replace outputs that exist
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
  --state-in FILE         load a plug-in state saved with --state-out before rendering
  --state-out FILE        save the plug-in's state after rendering (a single input)
  --plot FILE.png         draw input and output waveforms and spectrograms (a single input)
  --plugin BUNDLE         the plug-in to load: a .vst3 or .lv2 bundle (default: the VST3
                          bundle installed with this program, or else the one of its build)
  --describe              render nothing: print the plug-in as a host sees it (name, vendor,
                          category, version, classes, unique ID, channels) and its parameters
                          (name, ID, default and value, after --state-in, --preset and knobs);
                          with --state-out, save that state
  --quiet                 print nothing but errors and warnings
  -h, --help              show this text
  --version               show the version

Exit status: 0 when every file was rendered, 1 when any failed, 2 for unusable arguments.
)";
}

Options parseArguments (const juce::ArgumentList& arguments, const juce::File& defaultPlugin)
{
    Options options;
    options.plugin = defaultPlugin;
    bool sawBpm = false, sawNoPlayHead = false;
    std::optional<FileFormat> formatOption;
    juce::String bitsOption;

    // The options that only a render uses, and the first of them given (refused with --describe).
    static const auto renderOptions =
        juce::StringArray::fromTokens ("-o --output --format --bits --float --quality --jobs --recursive "
                                       "--overwrite --bpm --no-playhead --block-size --compensate-latency --plot",
                                       false);
    juce::String firstRenderOption;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto argument = arguments[i];

        if (!argument.isOption() || argument.text == "-")
        {
            options.inputs.add (resolve (argument.text));
            continue;
        }

        const auto hasInlineValue = argument.isLongOption() && argument.text.containsChar ('=');
        const auto name = hasInlineValue ? argument.text.upToFirstOccurrenceOf ("=", false, false) : argument.text;
        if (firstRenderOption.isEmpty() && renderOptions.contains (name))
            firstRenderOption = name;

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
        {
            const auto path = takeValue();
            if (path.endsWithChar ('/') || path.endsWithChar (juce::File::getSeparatorChar()))
                options.outputFolder = resolve (path);
            else
                options.output = resolve (path);
        }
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
        else if (name == "--format")
        {
            const auto wanted = takeValue();
            formatOption = formatNamed (wanted);
            if (!formatOption.has_value())
                usageError ("--format takes " + allFormatNames() + ", not \"" + wanted + "\"");
        }
        else if (name == "--bits")
        {
            bitsOption = takeValue();
            if (bitsOption == "16")
                options.outputFormat.sampleType = SampleType::int16;
            else if (bitsOption == "24")
                options.outputFormat.sampleType = SampleType::int24;
            else if (bitsOption == "float" || bitsOption == "32")
                options.outputFormat.sampleType = SampleType::float32;
            else
                usageError ("--bits takes 16, 24 or float, not \"" + bitsOption + "\"");
        }
        else if (name == "--quality")
            options.outputFormat.quality = parseNumber (takeValue(), qualityRule);
        else if (name == "--jobs")
            options.jobs = (int) parseNumber (takeValue(), jobsRule);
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
        else if (isFlag ("--recursive"))
            options.recursive = true;
        else if (isFlag ("--overwrite"))
            options.overwrite = true;
        else if (isFlag ("--quiet"))
            options.quiet = true;
        else if (isFlag ("--describe"))
            options.describe = true;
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

    if (options.describe)
    {
        if (!options.inputs.isEmpty())
            usageError ("--describe renders nothing: give no input (got " + options.inputs[0].getFileName() + ")");
        if (firstRenderOption.isNotEmpty())
            usageError ("--describe renders nothing: " + firstRenderOption + " cannot be used with it");
        return options;
    }

    if (options.floatOutput)
    {
        if (options.outputFormat.sampleType.has_value() && options.outputFormat.sampleType != SampleType::float32)
            usageError ("--float and --bits " + bitsOption + " cannot be used together");
        options.outputFormat.sampleType = SampleType::float32;
    }

    const auto isBatch = options.inputs.size() > 1 || (options.inputs.size() == 1 && options.inputs[0].isDirectory());

    if (isBatch && options.plot != juce::File())
        usageError ("--plot draws one render: give one input file");

    if (isBatch && options.stateOut != juce::File())
        usageError ("--state-out saves the state of one render: give one input file");

    if (options.output != juce::File() && options.inputs.size() > 1)
        usageError ("only one input file can be given with -o FILE (got " + options.inputs[0].getFileName() + " and " +
                    options.inputs[1].getFileName() + "); to render several, name a folder ending in /: -o DIR/");

    // A folder where -o FILE expects the one input file.
    if (options.output != juce::File() && isBatch)
        throw RenderError (options.inputs[0].getFullPathName() + " is a folder, not an audio file; to render its files, name a folder for "
                                                                 "them, ending in /: -o DIR/");

    // The format: --format, or the extension of -o FILE, or WAV.
    if (options.output != juce::File())
    {
        const auto named = formatOfFile (options.output);
        if (formatOption.has_value() && named.has_value() && *named != *formatOption)
            usageError ("the output " + options.output.getFileName() + " is not named as a " + formatName (*formatOption) +
                        " file, which --format asks for");

        if (!formatOption.has_value() && !named.has_value())
            usageError ("cannot tell the format of the output " + options.output.getFileName() + " from its name; end it in ." +
                        allFormatNames().replace (", ", ", .") + ", or give --format");

        options.outputFormat.format = formatOption.value_or (named.value_or (FileFormat::wav));
    }
    else
        options.outputFormat.format = formatOption.value_or (FileFormat::wav);

    if (const auto why = whyOptionsDoNotFit (options.outputFormat); why.isNotEmpty())
        usageError (why);

    if (!isBatch)
    {
        if (options.inputs.size() == 1)
            options.input = options.inputs[0];

        const auto folder = options.outputFolder != juce::File() ? options.outputFolder
                            : options.input != juce::File()      ? options.input.getParentDirectory()
                                                                 : juce::File::getCurrentWorkingDirectory();
        if (options.output == juce::File())
        {
            // The demo's file is the one file that the tool names and replaces, as a build renders it
            // again every time.
            options.output = options.input == juce::File()
                                 ? folder.getChildFile ("brineflux-demo." + extensionOf (options.outputFormat.format))
                                 : folder.getChildFile (options.input.getFileNameWithoutExtension() + "-brineflux." +
                                                        extensionOf (options.outputFormat.format));
            options.outputNamedByTool = options.input != juce::File();
        }
    }

    if (options.plot != juce::File() && !options.plot.hasFileExtension ("png"))
        usageError ("the plot must be a .png file (got " + options.plot.getFileName() + ")");

    if (options.input != juce::File() && options.output == options.input)
        usageError ("the output would overwrite the input " + options.input.getFullPathName());

    return options;
}

namespace
{
void runSingle (const Options& options, const PluginFactory& createPlugin, Console console)
{
    const auto started = juce::Time::getMillisecondCounterHiRes();

    auto input = options.input == juce::File() ? openDemo (options) : openFile (options.input);
    warnIfCutShort (input, console.warnings);
    checkFormatFits (options, input);

    const auto replaceExisting = !options.outputNamedByTool || options.overwrite;
    if (!replaceExisting)
        checkNotThere (options.output);
    if (options.outputFolder != juce::File() && !makeFolder (options.outputFolder))
        throw RenderError ("cannot make the folder " + options.outputFolder.getFullPathName());

    checkWritable (options.output, "the output");
    if (options.plot != juce::File())
        checkWritable (options.plot, "the plot");
    if (options.stateOut != juce::File())
        checkWritable (options.stateOut, "the state file");

    auto plugin = preparePlugin (options, createPlugin, input.sampleRate);

    std::unique_ptr<RenderPlot> plot;
    ProgressBar progressBar (console.progress,
                             console.progressIsTerminal && !options.quiet && (double) input.frames / input.sampleRate >= secondsWorthABar);

    const auto result = [&]
    {
        PreparedRender prepared (*plugin, input.numChannels, input.sampleRate, input.frames, options.settings);
        return renderInto (prepared, input, options.output, replaceExisting, options, options.plot != juce::File() ? &plot : nullptr,
                           [&] (double fraction) { progressBar.update (fraction); });
    }();
    progressBar.clear();
    const auto& info = result.info;
    const auto settingsText = settingsTextOf (*plugin, options);

    if (plot != nullptr)
        plot->writePng (plugin->getName() + " - " + input.description.fromLastOccurrenceOf ("/", false, false) + " - " + settingsText,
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
        << (input.reader != nullptr ? ", " + input.reader->formatDescription : juce::String()) << "\n";
    const auto format = options.outputFormat.format == FileFormat::wav
                            ? juce::String (options.outputFormat.sampleTypeOrDefault() == SampleType::int16   ? "16-bit"
                                            : options.outputFormat.sampleTypeOrDefault() == SampleType::int24 ? "24-bit"
                                                                                                              : "32-bit float")
                            : describe (options.outputFormat);
    out << "  output    " << format << ", " << secondsText (outputSeconds) << " (input + "
        << secondsText ((double) info.tailFrames / info.sampleRate) << " tail)\n";
    out << "  plug-in   " << options.plugin.getFullPathName() << "\n";
    if (options.preset != nullptr)
        out << "  preset    " << options.preset->name << "\n";
    out << "  settings  " << settingsText << "\n";
    out << "  peak      " << decibelsText (result.inputLevels.peak) << " in, " << decibelsText (result.outputLevels.peak) << " out\n";
    out << "  RMS       " << decibelsText (result.inputLevels.rms()) << " in, " << decibelsText (result.outputLevels.rms()) << " out\n";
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
} // namespace

juce::String describePlugin (juce::AudioProcessor& plugin, int numClasses)
{
    juce::PluginDescription description;
    if (const auto* instance = dynamic_cast<juce::AudioPluginInstance*> (&plugin))
        description = instance->getPluginDescription();
    else
    {
        description.name = plugin.getName();
        description.pluginFormatName = "in-process";
        description.numInputChannels = plugin.getTotalNumInputChannels();
        description.numOutputChannels = plugin.getTotalNumOutputChannels();
    }

    const auto isVst3 = description.pluginFormatName == "VST3";
    const auto classes =
        juce::String (numClasses) + " " +
        (isVst3 ? (numClasses == 1 ? "audio effect class" : "audio effect classes") : (numClasses == 1 ? "plug-in" : "plug-ins")) +
        (isVst3 ? " in the module" : " in the bundle");

    juce::String text;
    const auto line = [&text] (const char* key, const juce::String& value)
    { text << juce::String (key).paddedRight (' ', 12) << value << "\n"; };
    line ("name", description.name);
    line ("vendor", description.manufacturerName);
    line ("category", description.category);
    line ("version", description.version);
    line ("format", description.pluginFormatName + ", " + classes);
    line ("unique ID", "0x" + juce::String::toHexString (description.uniqueId).paddedLeft ('0', 8));
    line ("channels", juce::String (description.numInputChannels) + " in, " + juce::String (description.numOutputChannels) + " out");

    // A normalised value as the shortest decimal that reads back as the same float, the same text
    // on every platform.
    const auto exactly = [] (float value)
    {
        char digits[32];
        const auto end = std::to_chars (digits, digits + sizeof (digits), value).ptr;
        return juce::String (digits, (size_t) (end - digits));
    };
    const auto withLabel = [] (juce::AudioProcessorParameter& parameter, float value)
    {
        const auto label = parameter.getLabel();
        return parameter.getText (value, 128) + (label.isNotEmpty() ? " " + label : juce::String());
    };

    const auto& parameters = plugin.getParameters();
    line ("parameters", juce::String (parameters.size()) + " (value and default as the plug-in shows them, then normalised)");
    for (auto* parameter : parameters)
    {
        const auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter);
        const auto* own = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);
        const auto id = hosted != nullptr ? hosted->getParameterID()
                        : own != nullptr  ? own->paramID
                                          : juce::String (parameter->getParameterIndex());
        const auto value = parameter->getValue(), defaultValue = parameter->getDefaultValue();
        text << "  " << parameter->getName (128).paddedRight (' ', 10) << " value "
             << (withLabel (*parameter, value) + " (" + exactly (value) + ")").paddedRight (' ', 20) << " default "
             << (withLabel (*parameter, defaultValue) + " (" + exactly (defaultValue) + ")").paddedRight (' ', 20) << " ID " << id << "\n";
    }
    return text;
}

void describe (const Options& options, const PluginFactory& createPlugin, int numClasses, Console console)
{
    if (options.stateOut != juce::File())
        checkWritable (options.stateOut, "the state file");

    auto plugin = preparePlugin (options, createPlugin, demoSampleRate);
    if (!options.quiet)
        console.out << describePlugin (*plugin, numClasses) << std::flush;

    if (options.stateOut != juce::File())
        saveState (*plugin, options.stateOut);
}

int run (const Options& options, const PluginFactory& createPlugin, Console console)
{
    // --float, as a run set up in code may give it.
    if (options.floatOutput && !options.outputFormat.sampleType.has_value())
    {
        auto withFloat = options;
        withFloat.outputFormat.sampleType = SampleType::float32;
        return run (withFloat, createPlugin, console);
    }

    // A run set up in code may name its single input as `input` alone.
    if (options.inputs.isEmpty() && options.input != juce::File())
    {
        auto single = options;
        single.inputs.add (options.input);
        return run (single, createPlugin, console);
    }

    const auto isBatch = options.inputs.size() > 1 || (options.inputs.size() == 1 && options.inputs[0].isDirectory());
    if (!isBatch)
    {
        runSingle (options, createPlugin, console);
        return 0;
    }

    return runBatch (options, createPlugin, console);
}
} // namespace brineflux::render
