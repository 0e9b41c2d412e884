// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
// Saving and restoring an instance the way a host stores it in a project: the component's
// getState and setState, with the controller brought up to date through setComponentState.

#include "Vst3TestHost.h"

#include <cstdint>
#include <string>
#include <vector>

using namespace Steinberg;
using brineflux::test::MemoryStream;

namespace
{
// VST3 parameter IDs that the test writes through sendParameterChanges and reads back through the
// controller. They must match the IDs the built module uses, or the values land nowhere.
constexpr Vst::ParamID spaceId = 79100134, gritId = 2196310, driftId = 65314697, meltId = 2362656, bypassId = 0x62797073;

// Host-side normalised values, one for each parameter including bypass. Tests pass the same struct
// both to send and to expectController, so what goes in is compared field by field with what comes
// out.
struct HostValues
{
    double space, grit, drift, melt, bypass;
};

// All five changes go out in a single process call, and its result is returned. The knobs and
// bypass therefore reach the processor together.
Steinberg::tresult send (brineflux::test::HostedPlugin& plugin, const HostValues& v)
{
    return plugin.sendParameterChanges ({{spaceId, v.space}, {gritId, v.grit}, {driftId, v.drift}, {meltId, v.melt}, {bypassId, v.bypass}});
}

// Knobs are compared within 1e-6 because they pass through the plug-in's state and the controller.
// Bypass is compared exactly, because these tests only ever use 0.0 or 1.0 for it.
void expectController (brineflux::test::HostedPlugin& plugin, const HostValues& expected)
{
    auto& controller = plugin.controller();
    EXPECT_NEAR (controller.getParamNormalized (spaceId), expected.space, 1e-6) << "Space";
    EXPECT_NEAR (controller.getParamNormalized (gritId), expected.grit, 1e-6) << "Grit";
    EXPECT_NEAR (controller.getParamNormalized (driftId), expected.drift, 1e-6) << "Drift";
    EXPECT_NEAR (controller.getParamNormalized (meltId), expected.melt, 1e-6) << "Melt";
    EXPECT_EQ (controller.getParamNormalized (bypassId), expected.bypass) << "Bypass";
}

// Raw bytes with no block header, for cases where the stream is not the plug-in's layout at all.
std::vector<std::uint8_t> bytesOf (const std::string& text) { return {text.begin(), text.end()}; }

// A saved state as a string, so that a mismatch prints its XML text readably.
std::string textOf (const MemoryStream& stream) { return {stream.bytes().begin(), stream.bytes().end()}; }

// The plug-in's block layout (magic, length, XML text, zero byte) around another document.
std::vector<std::uint8_t> binaryXmlBlock (const std::string& xml)
{
    // The same four leading bytes that RoundTripThroughTheComponentBringsTheValuesBack expects at
    // the start of a real saved state.
    std::vector<std::uint8_t> block = {0x56, 0x43, 0x32, 0x21};
    // The length is stored as 32 bits, low byte first. For example, a 300-byte document (0x12C)
    // gives 2C 01 00 00.
    const auto length = (std::uint32_t) xml.size();
    for (int shift = 0; shift < 32; shift += 8)
        block.push_back ((std::uint8_t) (length >> shift));
    block.insert (block.end(), xml.begin(), xml.end());
    // The trailing zero byte completes the layout, so a case built here differs from a real block
    // only in its XML.
    block.push_back (0);
    return block;
}
} // namespace

using Vst3State = brineflux::test::LoadedBundle;

TEST_F (Vst3State, RoundTripThroughTheComponentBringsTheValuesBack)
{
    // Every field, bypass included, differs between saved and changed, so a restore that misses
    // any one parameter shows up in expectController.
    const HostValues saved{0.7, 0.9, 0.123, 0.05, 1.0};
    const HostValues changed{0.1, 0.2, 0.3, 0.4, 0.0};

    const auto plugin = instantiate();
    ASSERT_NE (plugin, nullptr);

    ASSERT_EQ (send (*plugin, saved), kResultOk);
    MemoryStream savedState;
    ASSERT_TRUE (plugin->saveComponentState (savedState));

    // The saved state is checked as text: the plug-in's block must come first and the trailer must
    // come last.
    const auto text = textOf (savedState);
    EXPECT_EQ (text.substr (0, 4), "\x56\x43\x32\x21") << "the plug-in's binary XML block comes first";
    const std::string trailer = "JUCEPrivateData";
    ASSERT_GT (text.size(), trailer.size());
    EXPECT_EQ (text.substr (text.size() - trailer.size()), trailer) << "the wrapper's bypass record comes last";

    // A second, different save proves that the values reached the processor. Without it, the
    // equality checked after the restore could pass trivially.
    ASSERT_EQ (send (*plugin, changed), kResultOk);
    MemoryStream changedState;
    ASSERT_TRUE (plugin->saveComponentState (changedState));
    ASSERT_NE (textOf (changedState), textOf (savedState)) << "the second set of values did not reach the processor";

    // restoreComponentState rewinds savedState itself, so the stream can be restored here even
    // though it was already read by textOf.
    EXPECT_EQ (plugin->restoreComponentState (savedState), kResultOk);
    expectController (*plugin, saved);

    MemoryStream resavedState;
    ASSERT_TRUE (plugin->saveComponentState (resavedState));
    // The re-saved bytes must be identical to the saved ones, so a restore changes nothing that a
    // save would write.
    EXPECT_EQ (textOf (resavedState), textOf (savedState)) << "saving right after a restore gives back the restored state";
}

TEST_F (Vst3State, RestoredStateCarriesOverToANewInstance)
{
    // Grit at 0.0 and Drift at 1.0 cover both ends of the normalised range.
    const HostValues saved{0.333, 0.0, 1.0, 0.5, 0.0};

    // The stream outlives the original instance. The inner block destroys that instance before the
    // copy is made, so the copy can only get its values from the bytes.
    MemoryStream state;
    {
        const auto original = instantiate();
        ASSERT_NE (original, nullptr);
        ASSERT_EQ (send (*original, saved), kResultOk);
        ASSERT_TRUE (original->saveComponentState (state));
    }

    const auto copy = instantiate();
    ASSERT_NE (copy, nullptr);
    EXPECT_EQ (copy->restoreComponentState (state), kResultOk);
    expectController (*copy, saved);
}

TEST_F (Vst3State, IgnoresAStateItCannotUse)
{
    const HostValues current{0.6, 0.7, 0.8, 0.9, 0.0};

    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> state;
    };

    // The last case declares 0x40 (64) bytes of text in its header, but no bytes follow the
    // header.
    const Case cases[] = {
        {"another plug-in's document",
         binaryXmlBlock (R"(<?xml version="1.0" encoding="UTF-8"?> <OTHER><PARAM id="SPACE" value="5.0"/></OTHER>)")},
        {"damaged XML", binaryXmlBlock (R"(<?xml version="1.0" encoding="UTF-8"?> <PARAMS><PARAM id="SPACE" value="5.0")")},
        {"bytes that are no state at all", bytesOf ("not a saved state of any plug-in")},
        {"a block cut after its header", {0x56, 0x43, 0x32, 0x21, 0x40, 0x00, 0x00, 0x00}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // A fresh instance is used for each case, so one bad restore cannot affect the next case.
        const auto plugin = instantiate();
        ASSERT_NE (plugin, nullptr);
        ASSERT_EQ (send (*plugin, current), kResultOk);

        MemoryStream before;
        ASSERT_TRUE (plugin->saveComponentState (before));

        MemoryStream foreign (c.state);
        // The result of the restore is deliberately not checked. The test only requires that
        // neither the controller nor the saved state change.
        plugin->restoreComponentState (foreign);
        expectController (*plugin, current);

        MemoryStream after;
        ASSERT_TRUE (plugin->saveComponentState (after));
        // Comparing whole saves catches any change to the processor, including changes to parts
        // the controller does not show.
        EXPECT_EQ (textOf (after), textOf (before));
    }
}
