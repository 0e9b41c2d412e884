// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#include "Lv2Peer.h"
#include "OfflineHost.h"
#include "PlainReverb.h"
#include "PluginProcessor.h"
#include "maths/MathsBlock.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

namespace
{
struct Setting
{
    double rate;
    int channels;
    int block;
};

juce::AudioBuffer<float> noise (int channels, int samples)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    juce::Random random (1);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (ch, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f) * std::sin ((float) i * 0.001f));
    return buffer;
}

Setting settingOf (const benchmark::State& state) { return {(double) state.range (0), (int) state.range (1), (int) state.range (2)}; }

// Reports processing time per second of audio and the realtime factor.
void reportAudioSeconds (benchmark::State& state, const Setting& s)
{
    const auto audioSeconds = (double) state.iterations() * s.block / s.rate;
    state.counters["audio_s"] = benchmark::Counter (audioSeconds, benchmark::Counter::kAvgThreads);
    state.counters["realtime_x"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
}

// A processor in the setting's layout, its knobs at their defaults or all at 100 %.
void setUp (BrinefluxAudioProcessor& p, const Setting& s, bool allKnobsFull)
{
    const auto set = s.channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    p.setBusesLayout ({{set}, {set}});
    if (allKnobsFull)
        for (auto* parameter : p.getParameters())
            parameter->setValueNotifyingHost (1.0f);
}

void processor (benchmark::State& state, bool allKnobsFull)
{
    const auto s = settingOf (state);
    juce::ScopedJuceInitialiser_GUI juce;
    BrinefluxAudioProcessor p;
    setUp (p, s, allKnobsFull);
    p.prepareToPlay (s.rate, s.block);

    const auto source = noise (s.channels, 1 << 16);
    juce::AudioBuffer<float> block (s.channels, s.block);
    juce::MidiBuffer midi;
    int position = 0;
    for (auto _ : state)
    {
        for (int ch = 0; ch < s.channels; ++ch)
            block.copyFrom (ch, 0, source, ch, position, s.block);
        position = (position + s.block) % ((1 << 16) - s.block);
        p.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    reportAudioSeconds (state, s);
}

// The reverb's settings in the chain at the default Space.
juce::Reverb::Parameters reverbParameters()
{
    juce::Reverb::Parameters parameters;
    parameters.roomSize = 0.572f;
    parameters.damping = 0.4f;
    parameters.wetLevel = 1.0f;
    parameters.dryLevel = 0.0f;
    return parameters;
}

// Times `process` on blocks of the same noise, each copied into `block` before the call: the
// reverb benchmarks' loop, so that both reverbs work on the same buffers.
template <typename Process> void timeReverbOnNoise (benchmark::State& state, const Setting& s, Process&& process)
{
    const auto source = noise (s.channels, 1 << 16);
    juce::AudioBuffer<float> block (s.channels, s.block);
    int position = 0;
    for (auto _ : state)
    {
        for (int ch = 0; ch < s.channels; ++ch)
            block.copyFrom (ch, 0, source, ch, position, s.block);
        position = (position + s.block) % ((1 << 16) - s.block);
        process (block);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    reportAudioSeconds (state, s);
}

// JUCE's reverb alone, as the chain runs it: the vectorised reverb of our JUCE
// (scripts/juce-patches/vectorised-reverb.patch).
void reverbPatched (benchmark::State& state)
{
    const auto s = settingOf (state);
    juce::dsp::Reverb reverb;
    reverb.prepare ({s.rate, (juce::uint32) s.block, (juce::uint32) s.channels});
    reverb.setParameters (reverbParameters());
    timeReverbOnNoise (state, s,
                       [&] (juce::AudioBuffer<float>& block)
                       {
                           juce::dsp::AudioBlock<float> audio (block);
                           reverb.process (juce::dsp::ProcessContextReplacing<float> (audio));
                       });
}

// The floor every ratio is taken to: JUCE's reverb as Debian's JUCE writes it, one sample and one
// filter at a time (the tests' plain re-derivation of it, which costs what that class costs), on
// the same buffers.
void reverbUnpatched (benchmark::State& state)
{
    const auto s = settingOf (state);
    brineflux::test::PlainReverb reverb;
    reverb.setSampleRate (s.rate);
    reverb.setParameters (reverbParameters());
    timeReverbOnNoise (state, s,
                       [&] (juce::AudioBuffer<float>& block)
                       {
                           if (s.channels == 2)
                               reverb.processStereo (block.getWritePointer (0), block.getWritePointer (1), s.block);
                           else
                               reverb.processMono (block.getWritePointer (0), s.block);
                       });
}

// The chain with the maths block functions held at a narrower width than the processor's widest,
// as a processor without the wider one runs it.
void processorAtWidth (benchmark::State& state, bool allKnobsFull, int lanes)
{
    if (!brineflux::maths::detail::holdBlockFunctionsAtWidth (lanes))
    {
        state.SkipWithError ("this processor has no such vector width");
        return;
    }
    processor (state, allKnobsFull);
    brineflux::maths::detail::holdBlockFunctionsAtWidth (0);
}

// Installed LV2 peers (scripts/setup.sh --bench installs them), hosted through lilv, in series on
// the same buffers: each plug-in's output is the next one's input, as in a host's chain.
void lv2Peers (benchmark::State& state, std::vector<const char*> uris)
{
    const auto s = settingOf (state);
    std::vector<std::unique_ptr<brineflux::bench::Lv2Peer>> peers;
    for (const auto* uri : uris)
    {
        std::string error;
        peers.push_back (brineflux::bench::Lv2Peer::create (uri, s.rate, s.block, error));
        if (peers.back() == nullptr)
        {
            state.SkipWithError (error.c_str());
            return;
        }
    }

    const auto source = noise (2, 1 << 16);
    int position = 0;
    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            std::copy_n (source.getReadPointer (ch, position), s.block, peers.front()->input (ch));
        position = (position + s.block) % ((1 << 16) - s.block);
        for (size_t p = 0; p < peers.size(); ++p)
        {
            if (p > 0)
                for (int ch = 0; ch < 2; ++ch)
                    std::copy_n (peers[p - 1]->output (ch), s.block, peers[p]->input (ch));
            peers[p]->run (s.block);
        }
        benchmark::DoNotOptimize (peers.back()->output (0));
    }
    reportAudioSeconds (state, s);
}

// The transcendental functions the chain works out at every sample whatever the knobs, on their
// own and as the chain calls them, over 64-sample chunks: per channel three sines (the Drift LFOs),
// the drive's tanh and the echo feedback's tanh. With the reverb, this is the floor that the
// chain's own arithmetic stands on.
void mathsCalls (benchmark::State& state)
{
    const auto s = settingOf (state);
    const auto source = noise (s.channels, 1 << 16);
    const float increments[3]{0.19f * 6.2831855f / (float) s.rate, 4.9f * 6.2831855f / (float) s.rate, 7.3f * 6.2831855f / (float) s.rate};
    float phases[2][3]{};
    int position = 0;
    constexpr int chunk = 64;
    float lfo[3][chunk]{}, driven[chunk], fedBack[chunk];
    for (auto _ : state)
    {
        auto sum = 0.0f;
        for (int start = 0; start < s.block; start += chunk)
        {
            const auto length = juce::jmin (chunk, s.block - start);
            for (int ch = 0; ch < s.channels; ++ch)
            {
                const auto* in = source.getReadPointer (ch, position + start);
                for (int k = 0; k < 3; ++k)
                {
                    auto& phase = phases[ch][k];
                    for (int j = 0; j < length; ++j)
                    {
                        phase += increments[k];
                        if (phase >= 6.2831855f)
                            phase -= 6.2831855f;
                        lfo[k][j] = phase;
                    }
                }
                brineflux::maths::sinBlock (lfo[0], lfo[0], 3 * chunk);
                for (int j = 0; j < length; ++j)
                {
                    driven[j] = 4.6f * in[j];
                    fedBack[j] = 0.8f * in[j];
                }
                brineflux::maths::tanhBlock (driven, driven, length);
                brineflux::maths::tanhBlock (fedBack, fedBack, length);
                for (int j = 0; j < length; ++j)
                    sum += lfo[0][j] + lfo[1][j] + lfo[2][j] + driven[j] + fedBack[j];
            }
        }
        position = (position + s.block) % ((1 << 16) - s.block);
        benchmark::DoNotOptimize (sum);
    }
    reportAudioSeconds (state, s);
}

// One block of silence some time after an impulse: right after it, while the echoes and the reverb
// ring, and 30 s later, when every feedback path and filter has decayed towards zero, where
// subnormal numbers would make each block many times slower unless processBlock flushes them.
// Each iteration is one block; every second of blocks the processor starts again from the
// impulse, untimed, so the timed blocks all lie within a second of the chosen moment. A fixed
// count of three such seconds keeps the untimed silence before them affordable.
void silenceAfterImpulse (benchmark::State& state, bool allKnobsFull, double secondsOfSilenceBefore)
{
    const auto s = settingOf (state);
    juce::ScopedJuceInitialiser_GUI juce;
    BrinefluxAudioProcessor p;
    setUp (p, s, allKnobsFull);

    juce::AudioBuffer<float> block (s.channels, s.block);
    juce::MidiBuffer midi;
    const auto blocksPerSecond = (int) (s.rate / s.block);
    int blocksLeft = 0;
    for (auto _ : state)
    {
        if (blocksLeft == 0)
        {
            state.PauseTiming();
            p.prepareToPlay (s.rate, s.block);
            block.clear();
            for (int ch = 0; ch < s.channels; ++ch)
                block.setSample (ch, 0, 1.0f);
            p.processBlock (block, midi);
            for (int b = 0; b < (int) (secondsOfSilenceBefore * blocksPerSecond); ++b)
            {
                block.clear();
                p.processBlock (block, midi);
            }
            blocksLeft = blocksPerSecond;
            state.ResumeTiming();
        }
        --blocksLeft;
        block.clear();
        p.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    reportAudioSeconds (state, s);
}

// The processor time this thread has used, in microseconds. Blocks are timed with it rather than
// with a wall clock: on a shared machine the benchmark's thread is preempted for whole time slices,
// which a wall clock would charge to whatever block was running (a real audio thread runs at a
// real-time priority instead).
double threadCpuMicroseconds() noexcept
{
    timespec t{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1e6 + (double) t.tv_nsec * 1e-3;
}

// The time of each block, as an audio thread meets it: every knob moves every block and the host's
// tempo sweeps 20 to 300 BPM and back, over a quiet passage now and then, after a second of the
// same untimed. Each iteration is one block, timed on its own (the processor time of the thread, including the clock's own call, a
// fraction of a microsecond); the counters give the median, 99th and 99.9th percentiles and the
// longest block in microseconds, and the longest as a share of the block's own duration (what a
// deadline allows). A percentile, not the mean, says whether a block ever comes near its deadline.
void blockTimes (benchmark::State& state)
{
    const auto s = settingOf (state);
    juce::ScopedJuceInitialiser_GUI juce;
    BrinefluxAudioProcessor p;
    setUp (p, s, false);
    brineflux::offline::FixedTempoPlayHead playHead (120.0, s.rate);
    p.setPlayHead (&playHead);
    p.prepareToPlay (s.rate, s.block);

    const auto source = noise (s.channels, 1 << 16);
    juce::AudioBuffer<float> block (s.channels, s.block);
    juce::MidiBuffer midi;
    std::vector<double> micros;
    micros.reserve (1 << 20);
    juce::int64 position = 0;
    const auto& parameters = p.getParameters();
    const auto runBlock = [&]() -> double
    {
        const auto t = (double) position / s.rate;
        for (int k = 0; k < parameters.size(); ++k)
            parameters[k]->setValueNotifyingHost ((float) (0.5 + 0.5 * std::sin (t * (0.7 + 0.3 * k))));
        playHead.bpm = 160.0 - 140.0 * std::cos (t * 1.3);
        playHead.setTimeInSamples (position);
        const auto offset = (int) (position % ((1 << 16) - s.block));
        const auto level = std::fmod (t, 1.5) < 0.3 ? 0.0f : 1.0f;
        for (int ch = 0; ch < s.channels; ++ch)
        {
            block.copyFrom (ch, 0, source, ch, offset, s.block);
            block.applyGain (ch, 0, s.block, level);
        }

        const auto start = threadCpuMicroseconds();
        p.processBlock (block, midi);
        const auto end = threadCpuMicroseconds();
        benchmark::DoNotOptimize (block.getReadPointer (0));
        position += s.block;
        return end - start;
    };

    // A second of warm-up, untimed, as the real-time test has: the first blocks after prepareToPlay
    // touch the work buffers' memory for the first time.
    while (position < (juce::int64) s.rate)
        runBlock();

    for (auto _ : state)
    {
        const auto micro = runBlock();
        if (micros.size() < micros.capacity())
            micros.push_back (micro);
    }
    p.setPlayHead (nullptr);

    if (micros.empty())
        return;
    std::sort (micros.begin(), micros.end());
    const auto at = [&] (double q) { return micros[(std::size_t) std::min ((double) micros.size() - 1.0, q * (double) micros.size())]; };
    state.counters["p50_us"] = at (0.5);
    state.counters["p99_us"] = at (0.99);
    state.counters["p99.9_us"] = at (0.999);
    state.counters["max_us"] = micros.back();
    state.counters["max_of_block"] = micros.back() / (1e6 * s.block / s.rate);
    reportAudioSeconds (state, s);
}

void settings (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({"rate", "ch", "block"});
    for (const auto rate : {44100, 48000, 96000})
        for (const auto channels : {1, 2})
            for (const auto block : {32, 128, 512, 2048})
                b->Args ({rate, channels, block});
    b->Unit (benchmark::kMicrosecond);
}

void stereo48k (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({"rate", "ch", "block"});
    for (const auto block : {32, 512})
        b->Args ({48000, 2, block});
    b->Unit (benchmark::kMicrosecond);
}
} // namespace

BENCHMARK (reverbUnpatched)->Apply (settings);
BENCHMARK (reverbPatched)->Apply (settings);
BENCHMARK (mathsCalls)->Apply (settings);
BENCHMARK_CAPTURE (processor, defaults, false)->Apply (settings);
BENCHMARK_CAPTURE (processor, all_full, true)->Apply (settings);
BENCHMARK_CAPTURE (processorAtWidth, defaults_four_lanes, false, 4)->Apply (settings);
BENCHMARK_CAPTURE (processorAtWidth, all_full_four_lanes, true, 4)->Apply (settings);

// Debian's LV2 peers, stereo at 48 kHz: Calf's Vintage Delay followed by Calf's Reverb (and each
// alone), and Dragonfly's Room reverb.
BENCHMARK_CAPTURE (lv2Peers, calf_delay_then_reverb,
                   {"http://calf.sourceforge.net/plugins/VintageDelay", "http://calf.sourceforge.net/plugins/Reverb"})
    ->Apply (stereo48k);
BENCHMARK_CAPTURE (lv2Peers, calf_delay, {"http://calf.sourceforge.net/plugins/VintageDelay"})->Apply (stereo48k);
BENCHMARK_CAPTURE (lv2Peers, calf_reverb, {"http://calf.sourceforge.net/plugins/Reverb"})->Apply (stereo48k);
BENCHMARK_CAPTURE (lv2Peers, dragonfly_room, {"urn:dragonfly:room"})->Apply (stereo48k);

// 48 kHz, mono and stereo, the shortest and a common block: a few seconds of audio each.
BENCHMARK (blockTimes)
    ->ArgNames ({"rate", "ch", "block"})
    ->Args ({48000, 1, 32})
    ->Args ({48000, 2, 32})
    ->Args ({48000, 1, 512})
    ->Args ({48000, 2, 512})
    ->MinTime (2.0)
    ->Unit (benchmark::kMicrosecond);

// Named apart (not as captures of one benchmark) so that bench/report.py, which keys its rows by
// the first part of the name, gives each a row of its own.
const auto silenceBenchmarks = []
{
    for (const auto allKnobsFull : {false, true})
        for (const auto seconds : {0, 30})
        {
            const auto name = "silence_" + std::to_string (seconds) + "s_after_impulse_" + (allKnobsFull ? "all_full" : "defaults");
            benchmark::RegisterBenchmark (name.c_str(), silenceAfterImpulse, allKnobsFull, (double) seconds)
                ->ArgNames ({"rate", "ch", "block"})
                ->Args ({48000, 2, 512})
                ->Iterations (3 * (48000 / 512))
                ->Unit (benchmark::kMicrosecond);
        }
    return true;
}();

BENCHMARK_MAIN();
