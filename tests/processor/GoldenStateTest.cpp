// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
// The saved states of this release, kept as files (tests/golden/states/): every later build must
// restore each to exactly its values, and write exactly the same bytes for them.
#include "../golden/GoldenCases.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
using brineflux::golden::StateCase;

struct RawValues
{
    float space, grit, drift, melt;
};

RawValues rawValuesOf (BrinefluxAudioProcessor& p)
{
    return {p.parameters.getRawParameterValue ("SPACE")->load(), p.parameters.getRawParameterValue ("GRIT")->load(),
            p.parameters.getRawParameterValue ("DRIFT")->load(), p.parameters.getRawParameterValue ("MELT")->load()};
}

void expectExactly (BrinefluxAudioProcessor& p, const StateCase& c, const char* which)
{
    const auto v = rawValuesOf (p);
    EXPECT_EQ (v.space, c.space) << which;
    EXPECT_EQ (v.grit, c.grit) << which;
    EXPECT_EQ (v.drift, c.drift) << which;
    EXPECT_EQ (v.melt, c.melt) << which;
}

juce::MemoryBlock savedBy (BrinefluxAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void setKnob (BrinefluxAudioProcessor& p, const char* id, float percent)
{
    auto* parameter = p.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (percent));
}
} // namespace

TEST (GoldenState, EachSavedStateRestoresItsExactValuesAndIsWrittenTheSame)
{
    const auto folder = juce::File (BRINEFLUX_GOLDEN_DIR).getChildFile ("states");

    for (const auto& c : brineflux::golden::stateCases)
    {
        SCOPED_TRACE (c.name);
        juce::MemoryBlock file;
        ASSERT_TRUE (folder.getChildFile (juce::String (c.name) + ".bin").loadFileAsData (file));

        // Into a fresh processor, and into one whose knobs are all elsewhere (which the defaults'
        // state must move back).
        BrinefluxAudioProcessor fresh;
        fresh.setStateInformation (file.getData(), (int) file.getSize());
        expectExactly (fresh, c, "restored into a fresh processor");

        BrinefluxAudioProcessor moved;
        for (const auto* id : {"SPACE", "GRIT", "DRIFT", "MELT"})
            setKnob (moved, id, 50.5f);
        moved.setStateInformation (file.getData(), (int) file.getSize());
        expectExactly (moved, c, "restored over other values");

        // Saved again, the restored state is the file, byte for byte; and a processor whose knobs
        // a host sets to the same values saves the same bytes.
        EXPECT_EQ (savedBy (fresh), file) << "saved after restoring:\n" << savedBy (fresh).toString();

        BrinefluxAudioProcessor set;
        setKnob (set, "SPACE", c.space);
        setKnob (set, "GRIT", c.grit);
        setKnob (set, "DRIFT", c.drift);
        setKnob (set, "MELT", c.melt);
        EXPECT_EQ (savedBy (set), file) << "saved with the knobs set:\n" << savedBy (set).toString();
    }
}
