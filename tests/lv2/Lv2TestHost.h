// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

// A small LV2 host on lilv alone (no JUCE): it loads the built bundle the way an LV2 host does,
// hands the plug-in the features a host gives (URID map and unmap, options, bounded block
// length), with the block-length options in the form a host chooses, and runs blocks of stereo
// audio through it. Hosts differ in how they write those options, which is what the tests vary.

#include <lilv/lilv.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brineflux::test
{
// The URIDs a host hands out: one number per URI, kept for the host's lifetime.
class UridMap
{
public:
    UridMap();

    LV2_URID map (const char* uri);
    const char* unmap (LV2_URID urid) const;

    LV2_URID_Map mapFeature{};
    LV2_URID_Unmap unmapFeature{};

private:
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris; // index urid - 1
};

// How the host writes its buf-size options: the atom type's URI and the size of each value.
struct BlockLengthOptions
{
    const char* type;   // LV2_ATOM__Int, LV2_ATOM__Long, ...
    std::uint32_t size; // bytes of each value: 4 as Ardour passes an Int, 8 as Audacity 3.2 does
};

// The world, the bundle and the plug-in in it.
class Lv2Bundle
{
public:
    // Loads the bundle folder (without looking at LV2_PATH) and finds the plug-in with the URI.
    // Returns null and fills error on failure.
    static std::unique_ptr<Lv2Bundle> load (const std::string& bundlePath, const std::string& pluginUri, std::string& error);
    ~Lv2Bundle();

    LilvWorld* world() const { return lilvWorld; }
    const LilvPlugin* plugin() const { return lilvPlugin; }

    Lv2Bundle (const Lv2Bundle&) = delete;
    Lv2Bundle& operator= (const Lv2Bundle&) = delete;

private:
    Lv2Bundle() = default;

    LilvWorld* lilvWorld = nullptr;
    const LilvPlugin* lilvPlugin = nullptr;
};

// One instance, activated, with every port connected: stereo audio in and out, the atom ports
// (an empty sequence in), and the control ports at their defaults.
class Lv2Instance
{
public:
    // Instantiates with the buf-size options (minBlockLength 1, maxBlockLength and
    // nominalBlockLength maxBlock, sequenceSize) written as `options` says. Returns null when the
    // plug-in refuses to instantiate.
    static std::unique_ptr<Lv2Instance> create (const Lv2Bundle& bundle, double sampleRate, std::int64_t maxBlock,
                                                const BlockLengthOptions& options);
    ~Lv2Instance();

    // Runs one block in place: channels holds the input and receives the output.
    void process (std::vector<float> (&channels)[2]);

    LilvInstance* instance() const { return lilvInstance; }
    UridMap& urids() { return *uridMap; }

    // The current value of a control port (the plug-in's "latency" output, ...).
    std::optional<float> control (const char* symbol) const;

    Lv2Instance (const Lv2Instance&) = delete;
    Lv2Instance& operator= (const Lv2Instance&) = delete;

private:
    Lv2Instance() = default;

    struct Port
    {
        std::string symbol;
        bool isAudio = false, isAtom = false, isControl = false, isInput = false;
        float controlValue = 0.0f;
    };

    const Lv2Bundle* bundle = nullptr;
    std::unique_ptr<UridMap> uridMap = std::make_unique<UridMap>();
    std::vector<Port> ports;
    std::vector<std::uint64_t> atomIn, atomOut; // 8-byte aligned atom buffers
    std::int64_t maxBlockLength = 0;
    std::vector<unsigned char> optionValues;
    std::vector<LV2_Options_Option> optionList;
    std::vector<LV2_Feature> featureList;
    std::vector<const LV2_Feature*> features;
    LilvInstance* lilvInstance = nullptr;
    bool active = false;
};
} // namespace brineflux::test
