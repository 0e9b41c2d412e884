// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#include "RenderEngine.h"

#include <cmath>
#include <exception>
#include <vector>

namespace brineflux::render
{
namespace
{
juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& name)
{
    for (auto* parameter : processor.getParameters())
        if (parameter->getName (128).equalsIgnoreCase (name))
            return parameter;

    return nullptr;
}

juce::AudioProcessorParameter& parameterNamed (juce::AudioProcessor& processor, const juce::String& name)
{
    if (auto* parameter = findParameter (processor, name))
        return *parameter;

    throw RenderError ("the plug-in has no parameter called " + name);
}

constexpr juce::int64 largestStateFile = 16 * 1024 * 1024;

// Runs fn on the message thread and waits for it, passing on what it throws. A plug-in's set-up
// calls (bus layout, preparing and releasing it) belong there: VST3 asks for them on the message
// thread, and JUCE's VST3 hosting locks the message manager in them. When the render runs on a
// worker thread of a batch, the message thread runs its dispatch loop meanwhile.
template <typename Fn> void onMessageThread (Fn&& fn)
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr || messageManager->isThisTheMessageThread())
    {
        fn();
        return;
    }

    struct Call
    {
        std::remove_reference_t<Fn>* function;
        std::exception_ptr error;
    } call{&fn, {}};

    messageManager->callFunctionOnMessageThread (
        [] (void* data) -> void*
        {
            auto& c = *static_cast<Call*> (data);
            try
            {
                (*c.function)();
            }
            catch (...)
            {
                c.error = std::current_exception();
            }
            return nullptr;
        },
        &call);

    if (call.error != nullptr)
        std::rethrow_exception (call.error);
}
} // namespace

void callOnMessageThread (const std::function<void()>& function) { onMessageThread (function); }

void setParameterFromText (juce::AudioProcessor& processor, const juce::String& name, const juce::String& text)
{
    auto& parameter = parameterNamed (processor, name);
    parameter.setValueNotifyingHost (parameter.getValueForText (text));
}

juce::String getParameterText (juce::AudioProcessor& processor, const juce::String& name)
{
    auto& parameter = parameterNamed (processor, name);
    return parameter.getText (parameter.getValue(), 128);
}

void loadState (juce::AudioProcessor& processor, const juce::File& file)
{
    if (!file.existsAsFile())
        throw RenderError ("no state file at " + file.getFullPathName());

    if (file.getSize() > largestStateFile)
        throw RenderError (file.getFullPathName() + " is too large to be a saved plug-in state");

    juce::MemoryBlock block;
    if (!file.loadFileAsData (block))
        throw RenderError ("cannot read " + file.getFullPathName());

    // A processor's own state and a VST3 instance's state are JUCE binary XML blocks; an LV2
    // instance's state is an LV2 preset in Turtle.
    const auto* instance = dynamic_cast<juce::AudioPluginInstance*> (&processor);
    const auto isLv2 = instance != nullptr && instance->getPluginDescription().pluginFormatName == "LV2";
    const auto looksRight = isLv2 ? block.toString().contains ("state:state")
                                  : juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()) != nullptr;

    if (!looksRight)
        throw RenderError (file.getFullPathName() + " is not a saved " + (isLv2 ? "LV2 " : "") + "plug-in state");

    processor.setStateInformation (block.getData(), (int) block.getSize());
}

void saveState (juce::AudioProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);

    juce::TemporaryFile temporary (file);
    if (!temporary.getFile().replaceWithData (block.getData(), block.getSize()) || !temporary.overwriteTargetFileWithTemporary())
        throw RenderError ("cannot write " + file.getFullPathName());
}

PreparedRender::PreparedRender (juce::AudioProcessor& processorToUse, int numChannels, double sampleRate, juce::int64 inputFrames,
                                const RenderSettings& settingsToUse) :
    processor (processorToUse),
    settings (settingsToUse), playHead (settingsToUse.bpm, sampleRate)
{
    jassert (settings.blockSize > 0 && sampleRate > 0.0 && inputFrames >= 0);

    const auto channelSet = juce::AudioChannelSet::canonicalChannelSet (numChannels);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSet);
    layout.outputBuses.add (channelSet);

    bool layoutTaken = false;
    onMessageThread ([&] { layoutTaken = processor.setBusesLayout (layout); });
    if (!layoutTaken)
        throw RenderError ("the plug-in cannot process " + juce::String (numChannels) + "-channel audio");

    // Without a tempo the processor gets no play head at all.
    processor.setPlayHead (settings.bpm.has_value() ? &playHead : nullptr);

    const auto bufferChannels = juce::jmax (numChannels, processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    storage.setSize (bufferChannels, settings.blockSize);

    info.numChannels = numChannels;
    info.sampleRate = sampleRate;
    info.inputFrames = inputFrames;
    double reportedTailSeconds = 0.0;

    // Released and detached from the play head if preparing throws; the destructor does it once
    // this constructor has finished.
    juce::ErasedScopeGuard releaseOnError{[this]
                                          {
                                              onMessageThread ([this] { processor.releaseResources(); });
                                              processor.setPlayHead (nullptr);
                                          }};

    onMessageThread (
        [&]
        {
            processor.setNonRealtime (true);
            processor.setRateAndBufferSizeDetails (sampleRate, settings.blockSize);

            // JUCE's LV2 hosting learns the plug-in's latency only from processing: it reads the
            // latency port after a run. For LV2, one block of silence lets it see the latency, and
            // preparing again resets the plug-in for the render proper. Other formats report it at
            // once and start the render from their first preparation, as a host's playback does.
            processor.prepareToPlay (sampleRate, settings.blockSize);
            if (const auto* instance = dynamic_cast<juce::AudioPluginInstance*> (&processor);
                instance != nullptr && instance->getPluginDescription().pluginFormatName == "LV2")
            {
                storage.clear();
                processor.processBlock (storage, midi);
                processor.releaseResources();
                processor.prepareToPlay (sampleRate, settings.blockSize);
            }

            info.latencySamples = juce::jmax (0, processor.getLatencySamples());
            reportedTailSeconds = processor.getTailLengthSeconds();
        });

    const auto tailSeconds = juce::jlimit (0.0, settings.maxTailSeconds, reportedTailSeconds);
    info.tailFrames = (juce::int64) std::llround (tailSeconds * sampleRate);
    info.outputFrames = inputFrames + info.tailFrames;
    releaseOnError.release();
}

PreparedRender::~PreparedRender()
{
    onMessageThread ([this] { processor.releaseResources(); });
    processor.setPlayHead (nullptr);
}

void PreparedRender::run (const RenderCallbacks& callbacks)
{
    const auto numChannels = info.numChannels;
    const auto inputFrames = info.inputFrames;
    const auto bufferChannels = storage.getNumChannels();
    std::vector<float*> kept ((size_t) numChannels);

    // With compensation the processor runs for latencySamples more, and their output is dropped
    // from the front.
    const juce::int64 framesToDrop = settings.compensateLatency ? info.latencySamples : 0;
    const auto framesToProcess = info.outputFrames + framesToDrop;

    if (callbacks.prepared)
        callbacks.prepared (info);

    offline::forEachBlock (
        framesToProcess, settings.blockSize,
        [&] (juce::int64 position, int numFrames)
        {
            juce::AudioBuffer<float> block (storage.getArrayOfWritePointers(), bufferChannels, numFrames);
            block.clear();

            if (position < inputFrames)
            {
                const auto framesFromInput = (int) juce::jmin ((juce::int64) numFrames, inputFrames - position);
                juce::AudioBuffer<float> inputPart (storage.getArrayOfWritePointers(), numChannels, framesFromInput);
                callbacks.readInput (inputPart, position, framesFromInput);
            }

            playHead.setTimeInSamples (position);

            midi.clear();
            processor.processBlock (block, midi);

            const auto firstKept = (int) juce::jlimit ((juce::int64) 0, (juce::int64) numFrames, framesToDrop - position);
            if (firstKept < numFrames)
            {
                for (int channel = 0; channel < numChannels; ++channel)
                    kept[(size_t) channel] = block.getWritePointer (channel, firstKept);

                callbacks.writeOutput (juce::AudioBuffer<float> (kept.data(), numChannels, numFrames - firstKept), numFrames - firstKept);
            }

            if (callbacks.progress)
                callbacks.progress ((double) (position + numFrames) / (double) framesToProcess);
        });
}

RenderInfo render (juce::AudioProcessor& processor, int numChannels, double sampleRate, juce::int64 inputFrames,
                   const RenderSettings& settings, const RenderCallbacks& callbacks)
{
    PreparedRender prepared (processor, numChannels, sampleRate, inputFrames, settings);
    prepared.run (callbacks);
    return prepared.getInfo();
}

juce::AudioBuffer<float> renderBuffer (juce::AudioProcessor& processor, const juce::AudioBuffer<float>& input, double sampleRate,
                                       const RenderSettings& settings, RenderInfo* info)
{
    juce::AudioBuffer<float> output;
    int written = 0;

    RenderCallbacks callbacks;
    callbacks.readInput = [&input] (juce::AudioBuffer<float>& block, juce::int64 start, int numFrames)
    {
        for (int channel = 0; channel < block.getNumChannels(); ++channel)
            block.copyFrom (channel, 0, input, channel, (int) start, numFrames);
    };
    callbacks.prepared = [&output] (const RenderInfo& planned) { output.setSize (planned.numChannels, (int) planned.outputFrames); };
    callbacks.writeOutput = [&output, &written] (const juce::AudioBuffer<float>& block, int numFrames)
    {
        for (int channel = 0; channel < block.getNumChannels(); ++channel)
            output.copyFrom (channel, written, block, channel, 0, numFrames);

        written += numFrames;
    };

    const auto result = render (processor, input.getNumChannels(), sampleRate, input.getNumSamples(), settings, callbacks);
    jassert (written == result.outputFrames);

    if (info != nullptr)
        *info = result;

    return output;
}
} // namespace brineflux::render
