// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#include "PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// Throws with the ID in the message when the lookup returns null, so a mistyped ID fails the test
// instead of dereferencing null.
juce::RangedAudioParameter& param (BrinefluxAudioProcessor& p, const char* id)
{
    auto* parameter = p.parameters.getParameter (id);
    if (parameter == nullptr)
        throw std::runtime_error (std::string ("missing parameter ") + id);
    return *parameter;
}

// Reads the raw, unnormalised percent value the state tree holds for the ID, not the 0–1 value a
// host sees.
float valueOf (BrinefluxAudioProcessor& p, const char* id) { return p.parameters.getRawParameterValue (id)->load(); }
} // namespace

// The index order of getParameters() is the order hosts list the parameters. On a fresh processor
// each parameter's current value must equal its default.
TEST (Parameters, AreFourPercentagesInHostOrderWithTheirDefaults)
{
    struct Expected
    {
        const char* id;
        const char* name;
        float value;
        float normalised;
        const char* text;
    };
    const Expected expected[] = {
        {"SPACE", "Space", 40.0f, 0.40f, "40.0"},
        {"GRIT", "Grit", 25.0f, 0.25f, "25.0"},
        {"DRIFT", "Drift", 20.0f, 0.20f, "20.0"},
        {"MELT", "Melt", 35.0f, 0.35f, "35.0"},
    };

    BrinefluxAudioProcessor processor;
    const auto& all = processor.getParameters();
    ASSERT_EQ (all.size(), 4);

    for (int index = 0; index < 4; ++index)
    {
        const auto& e = expected[index];
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (all[index]);
        ASSERT_NE (p, nullptr) << e.id;
        EXPECT_EQ (p->getParameterID(), e.id);
        EXPECT_EQ (p->getVersionHint(), 1) << e.id;
        EXPECT_EQ (p->getName (100), e.name);
        EXPECT_EQ (p->getLabel(), juce::String()) << e.id;
        EXPECT_FLOAT_EQ (p->get(), e.value) << e.id;
        const juce::AudioProcessorParameter& base = *p;
        // Because the range is linear from 0 to 100, the normalised value is the percent divided
        // by 100: 40 gives 0.40.
        EXPECT_FLOAT_EQ (base.getValue(), e.normalised) << e.id;
        EXPECT_FLOAT_EQ (base.getDefaultValue(), e.normalised) << e.id;
        EXPECT_EQ (p->getCurrentValueAsText(), e.text) << e.id;
        EXPECT_EQ (p->range.start, 0.0f);
        EXPECT_EQ (p->range.end, 100.0f);
        EXPECT_FLOAT_EQ (p->range.interval, 0.1f);
        EXPECT_EQ (p->range.skew, 1.0f);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        // The step count equals JUCE's default even though the range snaps to 0.1. Hosts therefore
        // treat each knob as continuous rather than as 1001 discrete steps.
        EXPECT_EQ (base.getNumSteps(), juce::AudioProcessor::getDefaultNumParameterSteps()) << "continuous for hosts";
        EXPECT_FLOAT_EQ (valueOf (processor, e.id), e.value) << "raw value";
    }
}

TEST (Parameters, MapNormalisedValuesLinearlyOntoTheTenthGrid)
{
    // Worked values: 0.123456 maps to 12.3456, which the 0.1 interval snaps to 12.3. Likewise
    // 0.33333 maps to 33.333 and snaps to 33.3.
    const std::pair<float, float> cases[] = {{0.5f, 50.0f}, {0.123456f, 12.3f}, {0.0f, 0.0f}, {1.0f, 100.0f}, {0.33333f, 33.3f}};

    BrinefluxAudioProcessor processor;
    auto& space = param (processor, "SPACE");
    for (const auto& [normalised, value] : cases)
    {
        space.setValueNotifyingHost (normalised);
        EXPECT_FLOAT_EQ (valueOf (processor, "SPACE"), value) << normalised;
    }
    space.setValueNotifyingHost (0.5f);
    EXPECT_EQ (space.getCurrentValueAsText(), "50.0");
}

TEST (Parameters, ConvertTextToClampedSnappedValues)
{
    // Out-of-range text must clamp to the ends (150 to 100, -5 to 0). Unparseable text must give
    // 0, 72.25 must land on 72.3, and a trailing " %" must not stop 12.34 from becoming 12.3.
    const std::pair<const char*, float> cases[] = {
        {"150", 100.0f}, {"-5", 0.0f}, {"33.333", 33.3f}, {"abc", 0.0f}, {"72.25", 72.3f}, {"12.34 %", 12.3f},
    };

    BrinefluxAudioProcessor processor;
    auto& grit = param (processor, "GRIT");
    for (const auto& [text, value] : cases)
    {
        grit.setValueNotifyingHost (grit.getValueForText (text));
        EXPECT_FLOAT_EQ (valueOf (processor, "GRIT"), value) << text;
    }
}

TEST (Parameters, WriteValuesWithOneDecimalAndCutToTheAskedLength)
{
    BrinefluxAudioProcessor processor;
    auto& melt = param (processor, "MELT");
    // A maximum length of 0 leaves the one-decimal text whole. A limit of 3 cuts "100.0" down to
    // "100".
    const std::pair<float, const char*> cases[] = {{0.0f, "0.0"}, {1.0f, "100.0"}, {0.333f, "33.3"}};
    for (const auto& [normalised, text] : cases)
        EXPECT_EQ (melt.getText (normalised, 0), text);
    EXPECT_EQ (melt.getText (1.0f, 3), "100");
}
