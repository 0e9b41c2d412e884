// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#include "AllocationCounter.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace brineflux::test;

namespace
{
constexpr int maxBlock = 4096;

// The loudest output the stress signals below may produce. The dry path never exceeds the input,
// but the wet path is not clipped at low Grit: JUCE's reverb at wet level 1 resonates, and the
// ducker listens to the mean of the channels, so opposite-phase stereo is never ducked. Over
// these signals the output peaked below 4 across many seeds; opposite-phase full-scale bursts
// reach about 5, and a full-scale opposite-phase square wave held on a reverb resonance (Space
// 100, Grit 0, Melt 100) about 21. The bound sits above all of them, so it holds for any signal
// here and still catches a runaway feedback loop or a level blow-up.
constexpr float outputBound = 32.0f;

// Bounded input (|x| <= 1) that changes character now and then: silence, noise, tones, square
// waves, clicks, DC and the Nyquist tone, at full scale, at random levels or very quiet, with the
// right channel the same, opposite or independent.
class StressSignal
{
public:
    explicit StressSignal (juce::Random& r) : random (r) {}

    void fill (juce::AudioBuffer<float>& buffer, int numSamples, double rate)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            if (--remaining <= 0)
                startSegment (rate);

            const auto x = amplitude * next();
            buffer.setSample (0, i, x);
            if (buffer.getNumChannels() > 1)
                buffer.setSample (1, i, pairing == Pairing::same ? x : (pairing == Pairing::opposite ? -x : amplitude * noise()));
        }
    }

private:
    enum class Kind
    {
        silence,
        noise,
        sine,
        square,
        clicks,
        dc,
        nyquist,
        numKinds
    };

    enum class Pairing
    {
        same,
        opposite,
        independent
    };

    void startSegment (double rate)
    {
        remaining = 1 + random.nextInt (juce::jmax (1, (int) (rate * 0.4)));
        kind = (Kind) random.nextInt ((int) Kind::numKinds);
        pairing = (Pairing) random.nextInt (3);
        const auto level = random.nextInt (4);
        amplitude = level == 0 ? 1.0f : (level == 1 ? 1.0e-3f : random.nextFloat());
        phaseIncrement = juce::MathConstants<double>::twoPi * (20.0 * std::pow (1000.0, random.nextDouble())) / rate;
        dcSign = random.nextBool() ? 1.0f : -1.0f;
    }

    float noise() { return random.nextFloat() * 2.0f - 1.0f; }

    float next()
    {
        phase = std::fmod (phase + phaseIncrement, juce::MathConstants<double>::twoPi);
        switch (kind)
        {
            case Kind::noise:
                return noise();
            case Kind::sine:
                return (float) std::sin (phase);
            case Kind::square:
                return phase < juce::MathConstants<double>::pi ? 1.0f : -1.0f;
            case Kind::clicks:
                return random.nextInt (2000) == 0 ? dcSign : 0.0f;
            case Kind::dc:
                return dcSign;
            case Kind::nyquist:
                return (++counter & 1) != 0 ? 1.0f : -1.0f;
            case Kind::silence:
            case Kind::numKinds:
                break;
        }
        return 0.0f;
    }

    juce::Random& random;
    int remaining = 0;
    Kind kind = Kind::silence;
    Pairing pairing = Pairing::same;
    float amplitude = 1.0f;
    float dcSign = 1.0f;
    double phase = 0.0, phaseIncrement = 0.0;
    unsigned counter = 0;
};

// Host tempos from ordinary to absurd, none included.
std::optional<double> randomTempo (juce::Random& random)
{
    const std::optional<double> extremes[] = {
        std::nullopt, 0.0, -120.0, -1.0e6, 1.0e-9, 1.0e6, 19.99, 20.0, 300.0, 300.01, std::numeric_limits<double>::max(),
    };
    if (random.nextInt (3) == 0)
        return 1.0 + 999.0 * random.nextDouble();
    return extremes[random.nextInt ((int) std::size (extremes))];
}

// Moves the parameters the way hosts do: their raw values written directly (anywhere in 0..100,
// on the grid or not), or through the parameters with random or full-range values. Stretches of
// automation at every block alternate with stretches where the knobs rest, often at the ends of
// their travel, long enough for slow build-ups (feedback, resonances) to show.
class Automation
{
public:
    explicit Automation (juce::Random& r) : random (r) {}

    void next (BrinefluxAudioProcessor& p)
    {
        if (--remaining <= 0)
        {
            remaining = 1 + random.nextInt (300);
            moving = random.nextBool();
            if (!moving)
                for (auto* id : params::ids)
                    p.parameters.getParameter (id)->setValueNotifyingHost (random.nextBool() ? (float) random.nextInt (2)
                                                                                             : random.nextFloat());
        }

        if (!moving)
            return;

        for (auto* id : params::ids)
        {
            switch (random.nextInt (8))
            {
                case 0:
                    p.parameters.getRawParameterValue (id)->store (random.nextFloat() * 100.0f);
                    break;
                case 1:
                    p.parameters.getParameter (id)->setValueNotifyingHost (random.nextFloat());
                    break;
                case 2:
                    p.parameters.getParameter (id)->setValueNotifyingHost (random.nextBool() ? 0.0f : 1.0f);
                    break;
                default:
                    break;
            }
        }
    }

private:
    juce::Random& random;
    int remaining = 0;
    bool moving = true;
};

struct StressCase
{
    const char* name;
    int channels;
    double firstRate;
    int blocks;
    int seed;
};
} // namespace

TEST (Stress, RandomBlocksAutomationTemposAndRatesKeepTheOutputFiniteBoundedAndAllocationFree)
{
    const StressCase cases[] = {
        {"mono, starting at 8 kHz", 1, 8000.0, 1500, 101},
        {"stereo, starting at 384 kHz", 2, 384000.0, 1500, 202},
    };
    const double rates[] = {8000.0, 11025.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 352800.0, 384000.0};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Random random (c.seed);
        auto processor = makePrepared (c.channels, c.firstRate, maxBlock);
        FixedTempoPlayHead playHead (std::nullopt);
        processor->setPlayHead (&playHead);

        StressSignal signal (random);
        Automation automation (random);
        juce::AudioBuffer<float> audio (c.channels, maxBlock);
        juce::MidiBuffer midi;
        auto rate = c.firstRate;
        auto peak = 0.0f;
        auto samples = 0;
        auto prepares = 0;

        for (int b = 0; b < c.blocks; ++b)
        {
            // Now and then the host stops, changes the sample rate (or not) and prepares again.
            if (random.nextInt (150) == 0)
            {
                rate = rates[random.nextInt ((int) std::size (rates))];
                processor->setRateAndBufferSizeDetails (rate, maxBlock);
                processor->prepareToPlay (rate, maxBlock);
                ++prepares;
            }

            automation.next (*processor);
            playHead.bpm = randomTempo (random);
            processor->setPlayHead (random.nextInt (20) == 0 ? nullptr : &playHead);

            // Edge sizes come up often; most blocks are anywhere in 0..4096.
            const int edgeSizes[] = {0, 1, 2, maxBlock - 1, maxBlock};
            const auto n = random.nextInt (4) == 0 ? edgeSizes[random.nextInt (5)] : random.nextInt (maxBlock + 1);
            signal.fill (audio, n, rate);
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), c.channels, 0, n);

            std::size_t allocations = 0;
            {
                ScopedAllocationCounter counter;
                processor->processBlock (block, midi);
                allocations = counter.count();
            }
            ASSERT_EQ (allocations, 0u) << "block " << b << " of " << n << " samples at " << rate << " Hz";

            for (int ch = 0; ch < c.channels; ++ch)
            {
                for (int i = 0; i < n; ++i)
                {
                    const auto y = block.getSample (ch, i);
                    ASSERT_TRUE (std::isfinite (y)) << "block " << b << ", channel " << ch << ", sample " << i << " at " << rate << " Hz";
                    peak = juce::jmax (peak, std::abs (y));
                }
            }
            ASSERT_LE (peak, outputBound) << "block " << b << " at " << rate << " Hz";
            samples += n;
        }

        EXPECT_GT (prepares, 3) << "the run prepares again several times";
        EXPECT_GT (samples, c.blocks * maxBlock / 4) << "the run covers millions of samples";
        EXPECT_GT (peak, 0.5f) << "loud passages reached the output";
    }
}

TEST (Stress, PreparingAgainMidStreamForgetsEverythingButTheSettings)
{
    // After a long, wild run, preparing again gives exactly the output of an instance that only
    // ever saw the final settings: no echo, reverb, envelope, filter or smoother state survives.
    // (The reverb keeps its parameters across a restart, so the reference has run one block with
    // the final settings too.)
    const Knobs finalKnobs{70.0f, 60.0f, 50.0f, 80.0f};
    const double rates[] = {8000.0, 44100.0, 384000.0};
    for (const auto rate : rates)
    {
        SCOPED_TRACE (rate);
        juce::Random random (7);
        auto used = makePrepared (2, 48000.0, maxBlock);
        StressSignal signal (random);
        Automation automation (random);
        juce::AudioBuffer<float> audio (2, maxBlock);
        juce::MidiBuffer midi;
        for (int b = 0; b < 60; ++b)
        {
            if (b < 50)
                automation.next (*used);
            else if (b == 50)
                setKnobs (*used, finalKnobs);
            signal.fill (audio, maxBlock, 48000.0);
            used->processBlock (audio, midi);
        }

        auto reference = makePrepared (2, 48000.0, maxBlock);
        setKnobs (*reference, finalKnobs);
        audio.clear();
        reference->processBlock (audio, midi);

        for (auto* p : {used.get(), reference.get()})
        {
            p->setRateAndBufferSizeDetails (rate, maxBlock);
            p->prepareToPlay (rate, maxBlock);
        }

        juce::Random inputRandom (9);
        StressSignal input (inputRandom);
        juce::AudioBuffer<float> a (2, maxBlock), b (2, maxBlock);
        for (int block = 0; block < 12; ++block)
        {
            input.fill (a, maxBlock, rate);
            b.makeCopyOf (a);
            used->processBlock (a, midi);
            reference->processBlock (b, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < maxBlock; ++i)
                    ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << "block " << block << ", channel " << ch << ", sample " << i;
        }
    }
}

TEST (Stress, EveryCornerOfTheKnobsHeldForLongStaysBounded)
{
    // Slow build-ups (echo feedback, reverb resonance) need the knobs to rest at their ends for
    // many echo periods. At 8 kHz twenty seconds are cheap: each corner of the four knobs hears
    // full-scale noise bursts with long gaps, at the fastest tempo (most repeats) and at none.
    constexpr double rate = 8000.0;
    constexpr int length = (int) (20 * rate);
    constexpr int blockSize = 1000;

    for (int corner = 0; corner < 16; ++corner)
    {
        const Knobs knobs{(corner & 1) ? 100.0f : 0.0f, (corner & 2) ? 100.0f : 0.0f, (corner & 4) ? 100.0f : 0.0f,
                          (corner & 8) ? 100.0f : 0.0f};
        for (const auto& [channels, bpm] : {std::pair (2, std::optional<double> (300.0)), std::pair (1, std::optional<double>())})
        {
            SCOPED_TRACE (testing::Message() << "Space " << knobs.space << ", Grit " << knobs.grit << ", Drift " << knobs.drift << ", Melt "
                                             << knobs.melt << ", " << channels << " channel(s)");
            auto processor = makePrepared (channels, rate, blockSize);
            setKnobs (*processor, knobs);
            processor->prepareToPlay (rate, blockSize);
            FixedTempoPlayHead playHead (bpm);
            processor->setPlayHead (&playHead);

            // Half a second of noise every two seconds, drawn block by block and channel by channel.
            juce::Random random (corner);
            juce::AudioBuffer<float> audio (channels, length);
            forEachBlock (length, blockSize,
                          [&, numChannels = channels] (juce::int64 start, int n)
                          {
                              for (int ch = 0; ch < numChannels; ++ch)
                                  for (int i = (int) start; i < (int) start + n; ++i)
                                      audio.setSample (ch, i,
                                                       i % (int) (2 * rate) < (int) (0.5 * rate) ? random.nextFloat() * 2.0f - 1.0f : 0.0f);
                          });

            processInBlocks (*processor, audio, blockSize);
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < length; ++i)
                    ASSERT_TRUE (std::isfinite (audio.getSample (ch, i)) && std::abs (audio.getSample (ch, i)) <= outputBound)
                        << audio.getSample (ch, i) << " at " << (double) i / rate << " s, channel " << ch;
        }
    }
}
