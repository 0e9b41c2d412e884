#pragma once

#include <juce_dsp/juce_dsp.h>

namespace brineflux
{
// JUCE's reverb, fed with 0.75 x echo + 0.6 x dry and returning the reverberated signal only.
// Space sets the room size once per block.
class ReverbStage
{
public:
    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        reverb.prepare (spec);
        reverb.reset();
    }

    static float roomSizeFor (float space) noexcept { return space * 0.68f + 0.3f; }

    void setSpace (float space) noexcept
    {
        juce::Reverb::Parameters parameters;
        parameters.roomSize = roomSizeFor (space);
        parameters.damping = 0.4f;
        parameters.wetLevel = 1.0f;
        parameters.dryLevel = 0.0f;
        parameters.width = 1.0f;
        parameters.freezeMode = 0.0f;
        reverb.setParameters (parameters);
    }

    // Builds the send in reverbBuffer (numChannels x numSamples) and reverberates it in place:
    // one channel runs the reverb's mono mode, two its stereo mode.
    void process (juce::AudioBuffer<float>& reverbBuffer, const juce::AudioBuffer<float>& echoBuffer,
                  const juce::AudioBuffer<float>& dryBuffer, int numChannels, int numSamples) noexcept
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            reverbBuffer.clear (ch, 0, numSamples);
            reverbBuffer.addFrom (ch, 0, echoBuffer, ch, 0, numSamples, 0.75f);
            reverbBuffer.addFrom (ch, 0, dryBuffer, ch, 0, numSamples, 0.6f);
        }

        juce::dsp::AudioBlock<float> block (reverbBuffer.getArrayOfWritePointers(), (size_t) numChannels, (size_t) numSamples);
        reverb.process (juce::dsp::ProcessContextReplacing<float> (block));
    }

private:
    juce::dsp::Reverb reverb;
};
} // namespace brineflux
