#include "PluginHost.h"

#include <gtest/gtest.h>

TEST (Vst3Bundle, LoadsThroughJuceHosting)
{
    juce::String error;
    auto instance = brineflux::host::loadVst3 (juce::File (BRINEFLUX_VST3_BUNDLE), 44100.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;
    EXPECT_EQ (instance->getName(), "BRINEFLUX");
}
