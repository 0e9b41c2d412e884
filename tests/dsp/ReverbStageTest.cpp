#include "dsp/ReverbStage.h"

#include <gtest/gtest.h>

using brineflux::ReverbStage;

TEST (ReverbStage, SpaceSetsTheRoomSize)
{
    const std::pair<float, float> cases[] = {{0.0f, 0.3f}, {0.5f, 0.64f}, {1.0f, 0.98f}};
    for (const auto& [space, room] : cases)
        EXPECT_NEAR (ReverbStage::roomSizeFor (space), room, 1.0e-7f) << space;
}

namespace
{
// One block of a send made from an impulse on channel 0 of the echo only.
juce::AudioBuffer<float> reverberateImpulse (int channels)
{
    ReverbStage stage;
    stage.prepare ({44100.0, 4096, (juce::uint32) channels});
    stage.setSpace (0.4f);

    juce::AudioBuffer<float> echo (channels, 4096), dry (channels, 4096), send (channels, 4096);
    echo.clear();
    dry.clear();
    echo.setSample (0, 0, 1.0f);
    stage.process (send, echo, dry, channels, 4096);
    return send;
}
} // namespace

TEST (ReverbStage, StereoModeSpreadsAOneSidedSendToBothChannels)
{
    const auto out = reverberateImpulse (2);
    EXPECT_GT (out.getMagnitude (0, 0, 4096), 1.0e-3f);
    EXPECT_GT (out.getMagnitude (1, 0, 4096), 1.0e-3f);
}

TEST (ReverbStage, MonoModeReverberatesTheOnlyChannel)
{
    const auto out = reverberateImpulse (1);
    EXPECT_GT (out.getMagnitude (0, 0, 4096), 1.0e-3f);
}
