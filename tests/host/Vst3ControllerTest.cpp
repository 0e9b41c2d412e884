// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
// The edit controller's parameter list as a host shows it in its automation lanes and generic
// editor: the four controls with the IDs that saved automation refers to, then the bypass switch.

#include "Vst3TestHost.h"

using namespace Steinberg;
using brineflux::test::fromVst;

using Vst3Controller = brineflux::test::LoadedBundle;

// Checks the controller's parameters in the order a host lists them: their IDs, flags and
// defaults, and the conversion between value and text at each default.
TEST_F (Vst3Controller, ListsTheFourControlsThenBypass)
{
    // One knob as the host should see it. defaultValue is normalised, and defaultText is what the
    // controller shows for that value.
    struct ExpectedControl
    {
        std::u16string title;
        Vst::ParamID id;
        double defaultValue;
        std::u16string defaultText;
    };

    // Each normalised default is the knob's percent default over 100, e.g. Space at 40 % is 0.4,
    // shown as "40.0".
    const ExpectedControl controls[] = {
        {u"Space", 79100134, 0.4, u"40.0"},
        {u"Grit", 2196310, 0.25, u"25.0"},
        {u"Drift", 65314697, 0.2, u"20.0"},
        {u"Melt", 2362656, 0.35, u"35.0"},
    };
    constexpr Vst::ParamID bypassId = 0x62797073; // "byps"

    const auto plugin = instantiate();
    ASSERT_NE (plugin, nullptr);
    auto& controller = plugin->controller();

    // There must be exactly five entries: indices 0 to 3 are the knobs in the order above, and
    // index 4 is Bypass.
    ASSERT_EQ (controller.getParameterCount(), 5);

    for (int32 index = 0; index < 4; ++index)
    {
        const auto& expected = controls[index];
        SCOPED_TRACE (testing::Message() << "parameter " << index);

        Vst::ParameterInfo info{};
        ASSERT_EQ (controller.getParameterInfo (index, info), kResultOk);
        EXPECT_EQ (fromVst (info.title), expected.title);
        EXPECT_EQ (info.id, expected.id);
        EXPECT_EQ (fromVst (info.units), u"");
        // A stepCount of 0 tells the host that the value is continuous and not a set of steps.
        EXPECT_EQ (info.stepCount, 0) << "continuous for the host";
        EXPECT_NEAR (info.defaultNormalizedValue, expected.defaultValue, 1e-6);
        EXPECT_NE (info.flags & Vst::ParameterInfo::kCanAutomate, 0);
        // Neither the bypass flag nor the read-only flag may be set on a knob.
        EXPECT_EQ (info.flags & (Vst::ParameterInfo::kIsBypass | Vst::ParameterInfo::kIsReadOnly), 0);

        EXPECT_NEAR (controller.getParamNormalized (expected.id), expected.defaultValue, 1e-6) << "a new instance starts at the default";

        Vst::String128 text{};
        ASSERT_EQ (controller.getParamStringByValue (expected.id, expected.defaultValue, text), kResultOk);
        EXPECT_EQ (fromVst (text), expected.defaultText);

        // The value starts at -1 so that a call which reports success without writing cannot pass
        // the check against the default.
        Vst::ParamValue parsed = -1.0;
        // Parsing the displayed text back must return the same default within 1e-6, so the text
        // round-trips.
        ASSERT_EQ (controller.getParamValueByString (expected.id, text, parsed), kResultOk);
        EXPECT_NEAR (parsed, expected.defaultValue, 1e-6);
    }

    Vst::ParameterInfo bypass{};
    ASSERT_EQ (controller.getParameterInfo (4, bypass), kResultOk);
    EXPECT_EQ (fromVst (bypass.title), u"Bypass");
    EXPECT_EQ (bypass.id, bypassId);
    EXPECT_NE (bypass.flags & Vst::ParameterInfo::kIsBypass, 0);
    // A stepCount of 1 gives two states, off and on, which is the form a host expects for a bypass
    // switch.
    EXPECT_EQ (bypass.stepCount, 1) << "an on/off switch";
    EXPECT_EQ (bypass.defaultNormalizedValue, 0.0);
    EXPECT_EQ (controller.getParamNormalized (bypassId), 0.0);
}
