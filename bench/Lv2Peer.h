// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

// An installed LV2 plug-in (a peer from Debian's archive, such as calf-plugins or
// dragonfly-reverb-lv2), hosted through lilv for the benchmarks: found by URI among the bundles
// lilv finds on the system, instantiated with the features a host gives (URID map and unmap,
// options with the block lengths, a worker that takes no work), its control inputs at their
// defaults, and run in blocks of stereo audio on buffers connected once.

#include "Lv2TestHost.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/worker/worker.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace brineflux::bench
{
class Lv2Peer
{
public:
    // Null, with the reason in error, when lilv finds no such plug-in or it will not instantiate.
    static std::unique_ptr<Lv2Peer> create (const char* uri, double sampleRate, int maxBlock, std::string& error)
    {
        std::unique_ptr<Lv2Peer> peer (new Lv2Peer());
        peer->world = lilv_world_new();
        lilv_world_load_all (peer->world);
        LilvNode* pluginUri = lilv_new_uri (peer->world, uri);
        peer->plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (peer->world), pluginUri);
        lilv_node_free (pluginUri);
        if (peer->plugin == nullptr)
        {
            error = std::string ("no LV2 plug-in ") + uri + " is installed";
            return nullptr;
        }

        auto& urids = peer->urids;
        const std::int32_t lengths[] = {1, maxBlock, maxBlock, 8192};
        const char* keys[] = {LV2_BUF_SIZE__minBlockLength, LV2_BUF_SIZE__maxBlockLength, LV2_BUF_SIZE__nominalBlockLength,
                              LV2_BUF_SIZE__sequenceSize};
        std::copy (std::begin (lengths), std::end (lengths), peer->optionValues);
        for (int i = 0; i < 4; ++i)
            peer->options.push_back (
                {LV2_OPTIONS_INSTANCE, 0, urids.map (keys[i]), sizeof (std::int32_t), urids.map (LV2_ATOM__Int), &peer->optionValues[i]});
        peer->options.push_back ({LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr});

        peer->schedule.handle = nullptr;
        peer->schedule.schedule_work = [] (LV2_Worker_Schedule_Handle, std::uint32_t, const void*) { return LV2_WORKER_ERR_NO_SPACE; };
        peer->featureList = {{LV2_URID__map, &urids.mapFeature},
                             {LV2_URID__unmap, &urids.unmapFeature},
                             {LV2_OPTIONS__options, peer->options.data()},
                             {LV2_BUF_SIZE__boundedBlockLength, nullptr},
                             {LV2_WORKER__schedule, &peer->schedule}};
        for (auto& feature : peer->featureList)
            peer->features.push_back (&feature);
        peer->features.push_back (nullptr);

        peer->instance = lilv_plugin_instantiate (peer->plugin, sampleRate, peer->features.data());
        if (peer->instance == nullptr)
        {
            error = std::string ("the LV2 plug-in ") + uri + " did not instantiate";
            return nullptr;
        }

        for (auto& channel : peer->in)
            channel.assign ((size_t) maxBlock, 0.0f);
        for (auto& channel : peer->out)
            channel.assign ((size_t) maxBlock, 0.0f);
        peer->sequenceType = urids.map (LV2_ATOM__Sequence);
        peer->chunkType = urids.map (LV2_ATOM__Chunk);
        peer->atomIn.assign (1024, 0);
        peer->atomOut.assign (1024, 0);
        peer->connectPorts();
        lilv_instance_activate (peer->instance);
        return peer;
    }

    ~Lv2Peer()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
        lilv_world_free (world);
    }

    // The plug-in's stereo input, filled before each run.
    float* input (int channel) { return in[channel].data(); }
    const float* output (int channel) const { return out[channel].data(); }

    void run (int numSamples)
    {
        // An empty event sequence in; room for the plug-in's events out.
        auto* sequenceIn = reinterpret_cast<LV2_Atom_Sequence*> (atomIn.data());
        sequenceIn->atom.size = sizeof (LV2_Atom_Sequence_Body);
        sequenceIn->atom.type = sequenceType;
        sequenceIn->body.unit = 0;
        sequenceIn->body.pad = 0;
        auto* sequenceOut = reinterpret_cast<LV2_Atom*> (atomOut.data());
        sequenceOut->size = (std::uint32_t) (atomOut.size() * sizeof (std::uint64_t) - sizeof (LV2_Atom));
        sequenceOut->type = chunkType;
        lilv_instance_run (instance, (std::uint32_t) numSamples);
    }

    Lv2Peer (const Lv2Peer&) = delete;
    Lv2Peer& operator= (const Lv2Peer&) = delete;

private:
    Lv2Peer() = default;

    // Audio inputs and outputs in the order the plug-in lists them (the first two of each), the
    // atom ports, and the control ports at their defaults.
    void connectPorts()
    {
        LilvNode* audioPort = lilv_new_uri (world, LV2_CORE__AudioPort);
        LilvNode* atomPort = lilv_new_uri (world, LV2_ATOM__AtomPort);
        LilvNode* controlPort = lilv_new_uri (world, LV2_CORE__ControlPort);
        LilvNode* inputPort = lilv_new_uri (world, LV2_CORE__InputPort);

        const auto numPorts = lilv_plugin_get_num_ports (plugin);
        controls.assign (numPorts, 0.0f);
        int audioIns = 0, audioOuts = 0;
        for (std::uint32_t index = 0; index < numPorts; ++index)
        {
            const auto* port = lilv_plugin_get_port_by_index (plugin, index);
            const bool isInput = lilv_port_is_a (plugin, port, inputPort);
            if (lilv_port_is_a (plugin, port, audioPort))
            {
                auto& channels = isInput ? in : out;
                auto& count = isInput ? audioIns : audioOuts;
                lilv_instance_connect_port (instance, index, channels[std::min (count++, 1)].data());
            }
            else if (lilv_port_is_a (plugin, port, atomPort))
            {
                lilv_instance_connect_port (instance, index, isInput ? (void*) atomIn.data() : (void*) atomOut.data());
            }
            else if (lilv_port_is_a (plugin, port, controlPort))
            {
                LilvNode* defaultValue = nullptr;
                lilv_port_get_range (plugin, port, &defaultValue, nullptr, nullptr);
                controls[index] = defaultValue != nullptr ? lilv_node_as_float (defaultValue) : 0.0f;
                lilv_node_free (defaultValue);
                lilv_instance_connect_port (instance, index, &controls[index]);
            }
        }

        lilv_node_free (audioPort);
        lilv_node_free (atomPort);
        lilv_node_free (controlPort);
        lilv_node_free (inputPort);
    }

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    test::UridMap urids;
    LV2_URID sequenceType = 0, chunkType = 0;
    std::int32_t optionValues[4]{};
    std::vector<LV2_Options_Option> options;
    LV2_Worker_Schedule schedule{};
    std::vector<LV2_Feature> featureList;
    std::vector<const LV2_Feature*> features;
    std::vector<float> in[2], out[2], controls;
    std::vector<std::uint64_t> atomIn, atomOut;
};
} // namespace brineflux::bench
