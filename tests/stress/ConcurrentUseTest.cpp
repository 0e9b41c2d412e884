// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#include "ProcessorHarness.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

using namespace brineflux::test;

namespace
{
// The test's main thread is JUCE's message thread, so it runs the message queue itself: for about
// a millisecond between knob moves, and longer at the end, to deliver what is still waiting.
void dispatchPendingMessages (int milliseconds = 1) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

// Saved states the host thread restores in turn: other knob settings, a lower-case root, a
// document that names one parameter only, and blocks that must be ignored.
std::vector<juce::MemoryBlock> statesToRestore()
{
    std::vector<juce::MemoryBlock> states;
    auto save = [&states] (const juce::XmlElement& xml)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (xml, block);
        states.push_back (block);
    };

    for (const auto& [root, values] : {std::pair (params::stateType, std::vector<const char*>{"12.3", "99.9", "0.0", "70.0"}),
                                       std::pair ("params", std::vector<const char*>{"100.0", "0.0", "55.5", "10.0"})})
    {
        juce::XmlElement xml (root);
        for (size_t i = 0; i < 4; ++i)
        {
            auto* child = xml.createNewChildElement ("PARAM");
            child->setAttribute ("id", params::ids[i]);
            child->setAttribute ("value", values[i]);
        }
        save (xml);
    }

    juce::XmlElement partial (params::stateType);
    auto* grit = partial.createNewChildElement ("PARAM");
    grit->setAttribute ("id", params::gritId);
    grit->setAttribute ("value", "80.0");
    save (partial);

    save (juce::XmlElement ("OTHER"));
    states.emplace_back ("not a state", 11);
    return states;
}
} // namespace

namespace
{
// What runs beside the message thread while a test uses the processor: the audio thread
// processing blocks of noise, and a host thread saving and restoring the state, the processor's
// own and the ones above in turn. Both run until stop().
class AudioAndHostThreads
{
public:
    explicit AudioAndHostThreads (BrinefluxAudioProcessor& processorToUse) : processor (processorToUse)
    {
        audio = std::thread ([this] { runAudio(); });
        host = std::thread ([this] { runHost(); });
    }

    ~AudioAndHostThreads() { stop(); }

    void stop()
    {
        stopping.store (true);
        if (audio.joinable())
            audio.join();
        if (host.joinable())
            host.join();
    }

    std::atomic<int> blocks{0}, restores{0}, nonFiniteBlocks{0};

private:
    void runAudio()
    {
        juce::Random random (1);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        while (!stopping.load())
        {
            const auto n = 1 + random.nextInt (512);
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, 0, n);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    block.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

            processor.processBlock (block, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    if (!std::isfinite (block.getSample (ch, i)))
                    {
                        ++nonFiniteBlocks;
                        ch = 2;
                        break;
                    }
            ++blocks;
        }
    }

    void runHost()
    {
        const auto states = statesToRestore();
        size_t next = 0;
        while (!stopping.load())
        {
            juce::MemoryBlock saved;
            processor.getStateInformation (saved);
            const auto& state = (next % 2 == 0) ? saved : states[(next / 2) % states.size()];
            processor.setStateInformation (state.getData(), (int) state.getSize());
            ++next;
            ++restores;
            std::this_thread::yield();
        }
    }

    BrinefluxAudioProcessor& processor;
    std::atomic<bool> stopping{false};
    std::thread audio, host;
};

// After the threads stop, everything settles: the parameters are valid and a save restores them.
void expectSettledParameters (BrinefluxAudioProcessor& processor)
{
    BrinefluxAudioProcessor copy;
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    copy.setStateInformation (saved.getData(), (int) saved.getSize());
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (params::ids[i]);
        const auto value = processor.parameters.getRawParameterValue (params::ids[i])->load();
        EXPECT_GE (value, 0.0f);
        EXPECT_LE (value, 100.0f);
        EXPECT_NEAR (value * 10.0f, std::round (value * 10.0f), 1.0e-3f) << value;
        EXPECT_EQ (copy.parameters.getRawParameterValue (params::ids[i])->load(), value);
    }
}
// Stops the threads, delivers the messages still waiting, and checks that both threads got work
// done, that no block came out non-finite, and that the parameters settled.
void stopAndExpectSettled (AudioAndHostThreads& threads, BrinefluxAudioProcessor& processor)
{
    threads.stop();
    dispatchPendingMessages (200);

    EXPECT_GE (threads.blocks.load(), 100);
    EXPECT_GE (threads.restores.load(), 100);
    EXPECT_EQ (threads.nonFiniteBlocks.load(), 0);
    expectSettledParameters (processor);
}
} // namespace

TEST (ConcurrentUse, AudioHostAndEditorThreadsShareTheProcessor)
{
    // The audio thread processes blocks, a host thread saves and restores the state, and the
    // message thread turns the knobs through slider attachments, as the editor does, while
    // dispatching the messages that bring host-side changes back to the sliders. Under
    // ThreadSanitizer this shows any data race between the three.
    auto processor = makePrepared (2, 48000.0, 512);
    FixedTempoPlayHead playHead (132.0);
    processor->setPlayHead (&playHead);

    juce::Slider sliders[4];
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachments[4];
    for (size_t i = 0; i < 4; ++i)
        attachments[i] =
            std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor->parameters, params::ids[i], sliders[i]);

    AudioAndHostThreads threads (*processor);

    // The message thread: knob turns inside change gestures, as a mouse drag makes them.
    juce::Random random (2);
    int moves = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    while ((moves < 2000 || threads.blocks.load() < 300 || threads.restores.load() < 300) && std::chrono::steady_clock::now() < deadline)
    {
        const auto i = (size_t) random.nextInt (4);
        auto* parameter = processor->parameters.getParameter (params::ids[i]);
        parameter->beginChangeGesture();
        for (int step = 0; step < 3; ++step)
            sliders[i].setValue (random.nextInt (1001) * 0.1, juce::sendNotificationSync);
        parameter->endChangeGesture();
        ++moves;

        dispatchPendingMessages();
        if (moves % 16 == 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    stopAndExpectSettled (threads, *processor);
    EXPECT_GE (moves, 100);

    // The knobs show the settled values.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR (sliders[i].getValue(), processor->parameters.getRawParameterValue (params::ids[i])->load(), 1.0e-4) << params::ids[i];

    for (auto& attachment : attachments)
        attachment.reset();
}

TEST (ConcurrentUse, TheEditorOpensAndClosesWhileAudioAndStateThreadsRun)
{
    // The real editor, as a host opens it: created through the processor, its knobs turned, drawn,
    // then closed, again and again, while the audio thread processes and a host thread saves and
    // restores the state. Under ThreadSanitizer this shows any race between the editor's
    // attachments, look-and-feel and drawing and the other two threads.
    auto processor = makePrepared (2, 48000.0, 512);
    AudioAndHostThreads threads (*processor);

    juce::Random random (3);
    int openings = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    while ((openings < 25 || threads.restores.load() < 100) && std::chrono::steady_clock::now() < deadline)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (processor->getActiveEditor(), editor.get());

        int knobs = 0;
        for (auto* child : editor->getChildren())
            if (auto* slider = dynamic_cast<juce::Slider*> (child))
            {
                ++knobs;
                slider->setValue (random.nextInt (1001) * 0.1, juce::sendNotificationSync);
            }
        EXPECT_EQ (knobs, 4);

        dispatchPendingMessages();
        juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        juce::Graphics g (image);
        editor->paintEntireComponent (g, false);

        editor.reset();
        EXPECT_EQ (processor->getActiveEditor(), nullptr);
        ++openings;
    }

    stopAndExpectSettled (threads, *processor);
    EXPECT_GE (openings, 10);
}
