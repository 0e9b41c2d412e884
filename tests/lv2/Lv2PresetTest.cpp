// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
// The factory presets' LV2 bundle as an LV2 host finds and applies it: lilv, given the plug-in's
// bundle and the presets' bundle, lists the presets for the plug-in under their names; each,
// restored into a fresh instance, leaves the plug-in holding exactly the preset's four values
// (read back from the state the plug-in then saves).

#include "Lv2TestHost.h"
#include "Presets.h"

#include <lv2/atom/atom.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

using brineflux::test::Lv2Bundle;
using brineflux::test::Lv2Instance;

namespace
{
// JUCE's own base64 form of a block ("<size>.<characters>", six bits a character, least
// significant bit first), which its LV2 client stores its state in; decoded here without JUCE.
std::string decodeJuceBase64 (const std::string& text)
{
    static const std::string alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    const auto dot = text.find ('.');
    if (dot == std::string::npos)
        return {};

    const auto size = (std::size_t) std::strtoul (text.substr (0, dot).c_str(), nullptr, 10);
    std::string bytes (size, '\0');
    std::size_t bit = 0;
    for (std::size_t i = dot + 1; i < text.size(); ++i)
    {
        const auto value = alphabet.find (text[i]);
        if (value == std::string::npos)
            continue;

        for (int b = 0; b < 6; ++b, ++bit)
            if (bit < size * 8 && ((value >> b) & 1) != 0)
                bytes[bit / 8] = (char) (bytes[bit / 8] | (1 << (bit % 8)));
    }
    return bytes;
}

// The string that the instance stores as its state under <URI:StateString>.
std::string savedStateString (Lv2Instance& instance)
{
    const auto* state =
        static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance.instance(), LV2_STATE__interface));
    if (state == nullptr)
        return {};

    struct Captured
    {
        Lv2Instance* instance;
        std::string value;
    } captured{&instance, {}};

    const auto store = [] (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t, uint32_t) -> LV2_State_Status
    {
        auto& into = *static_cast<Captured*> (handle);
        const char* uri = into.instance->urids().unmap (key);
        if (uri != nullptr && std::string (uri) == std::string (BRINEFLUX_LV2_URI) + ":StateString")
            into.value.assign (static_cast<const char*> (value), strnlen (static_cast<const char*> (value), size));
        return LV2_STATE_SUCCESS;
    };

    state->save (lilv_instance_get_handle (instance.instance()), store, &captured, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
    return captured.value;
}

std::string labelOf (LilvWorld* world, const LilvNode* preset)
{
    LilvNode* label = lilv_new_uri (world, "http://www.w3.org/2000/01/rdf-schema#label");
    LilvNode* value = lilv_world_get (world, preset, label, nullptr);
    std::string text = value != nullptr ? lilv_node_as_string (value) : "";
    lilv_node_free (value);
    lilv_node_free (label);
    return text;
}

class Lv2Presets : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        bundle = Lv2Bundle::load (BRINEFLUX_LV2_BUNDLE, BRINEFLUX_LV2_URI, error);
        ASSERT_NE (bundle, nullptr) << error;

        LilvNode* presetsBundle = lilv_new_file_uri (bundle->world(), nullptr, BRINEFLUX_LV2_PRESETS_BUNDLE "/");
        lilv_world_load_bundle (bundle->world(), presetsBundle);
        lilv_node_free (presetsBundle);
    }

    void TearDown() override
    {
        if (presets != nullptr)
            lilv_nodes_free (presets);
    }

    // The presets that lilv relates to the plug-in, each with its data loaded.
    const LilvNodes* relatedPresets()
    {
        LilvNode* presetClass = lilv_new_uri (bundle->world(), LV2_PRESETS__Preset);
        presets = lilv_plugin_get_related (bundle->plugin(), presetClass);
        lilv_node_free (presetClass);

        LILV_FOREACH (nodes, i, presets) { lilv_world_load_resource (bundle->world(), lilv_nodes_get (presets, i)); }
        return presets;
    }

    std::unique_ptr<Lv2Bundle> bundle;
    LilvNodes* presets = nullptr;
};
} // namespace

TEST_F (Lv2Presets, LilvListsEveryPresetForThePlugin)
{
    std::multiset<std::string> labels;
    const auto* related = relatedPresets();
    LILV_FOREACH (nodes, i, related) { labels.insert (labelOf (bundle->world(), lilv_nodes_get (related, i))); }

    // The factory presets, each once, and nothing else: no unnamed entry for the processor's
    // program, which a host would show as a blank line in its preset menu.
    std::multiset<std::string> expected;
    for (const auto& preset : brineflux::presets::all)
        expected.insert (preset.name);
    EXPECT_EQ (labels, expected);
}

TEST_F (Lv2Presets, EachPresetRestoredSetsExactlyItsValues)
{
    const auto* related = relatedPresets();
    int restored = 0;

    LILV_FOREACH (nodes, i, related)
    {
        const auto* node = lilv_nodes_get (related, i);
        const auto* preset = brineflux::presets::find (labelOf (bundle->world(), node));
        if (preset == nullptr)
            continue;

        SCOPED_TRACE (preset->name);
        auto instance = Lv2Instance::create (*bundle, 48000.0, 512, {LV2_ATOM__Int, 4});
        ASSERT_NE (instance, nullptr);

        LilvState* state = lilv_state_new_from_world (bundle->world(), &instance->urids().mapFeature, node);
        ASSERT_NE (state, nullptr);
        lilv_state_restore (state, instance->instance(), nullptr, nullptr, 0, nullptr);
        lilv_state_free (state);

        const auto block = decodeJuceBase64 (savedStateString (*instance));
        ASSERT_FALSE (block.empty()) << "the plug-in saved no state";
        for (const auto& parameter : brineflux::params::all)
        {
            char value[16];
            std::snprintf (value, sizeof (value), "%.1f", (double) preset->valueOf (parameter));
            const auto expected = std::string ("id=\"") + parameter.id + "\" value=\"" + value + "\"";
            EXPECT_NE (block.find (expected), std::string::npos) << expected << " in " << block.substr (8);
        }
        ++restored;
    }

    EXPECT_EQ (restored, (int) brineflux::presets::all.size());
}
