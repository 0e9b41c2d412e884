// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#include "Lv2TestHost.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace brineflux::test
{
// The handles carry this, so the UridMap must stay at one address while the plug-in holds the
// features; Lv2Instance keeps it behind a unique_ptr for that reason.
UridMap::UridMap()
{
    mapFeature.handle = this;
    mapFeature.map = [] (LV2_URID_Map_Handle handle, const char* uri) { return static_cast<UridMap*> (handle)->map (uri); };
    unmapFeature.handle = this;
    unmapFeature.unmap = [] (LV2_URID_Unmap_Handle handle, LV2_URID urid) { return static_cast<UridMap*> (handle)->unmap (urid); };
}

// Each new URI gets the next number, starting at 1 because LV2 reserves 0: mapping "a", then "b",
// then "a" gives 1, 2, 1.
LV2_URID UridMap::map (const char* uri)
{
    const auto found = ids.find (uri);
    if (found != ids.end())
        return found->second;

    uris.emplace_back (uri);
    const auto urid = (LV2_URID) uris.size();
    ids.emplace (uri, urid);
    return urid;
}

// Reverses map through the uris vector; 0 and any number not yet handed out give null.
const char* UridMap::unmap (LV2_URID urid) const { return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr; }

std::unique_ptr<Lv2Bundle> Lv2Bundle::load (const std::string& bundlePath, const std::string& pluginUri, std::string& error)
{
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<Lv2Bundle> bundle (new Lv2Bundle());
    bundle->lilvWorld = lilv_world_new();

    // lilv wants the bundle as a file URI that ends with a slash.
    const auto folder = bundlePath.back() == '/' ? bundlePath : bundlePath + "/";
    LilvNode* bundleUri = lilv_new_file_uri (bundle->lilvWorld, nullptr, folder.c_str());
    lilv_world_load_bundle (bundle->lilvWorld, bundleUri);
    lilv_node_free (bundleUri);

    LilvNode* uri = lilv_new_uri (bundle->lilvWorld, pluginUri.c_str());
    bundle->lilvPlugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (bundle->lilvWorld), uri);
    lilv_node_free (uri);

    // The returned unique_ptr's destructor frees the world on this early return.
    if (bundle->lilvPlugin == nullptr)
    {
        error = "no plug-in " + pluginUri + " in " + bundlePath;
        return nullptr;
    }

    return bundle;
}

Lv2Bundle::~Lv2Bundle()
{
    if (lilvWorld != nullptr)
        lilv_world_free (lilvWorld);
}

std::unique_ptr<Lv2Instance> Lv2Instance::create (const Lv2Bundle& bundle, double sampleRate, std::int64_t maxBlock,
                                                  const BlockLengthOptions& options)
{
    std::unique_ptr<Lv2Instance> host (new Lv2Instance());
    // Only a pointer is kept, so the bundle must outlive the instance.
    host->bundle = &bundle;
    host->maxBlockLength = maxBlock;
    auto& urids = *host->uridMap;

    // The buf-size options, each value written in `options.size` bytes (little-endian, so the
    // first bytes of the 64-bit value), the way the host under imitation writes them. Each value
    // has a slot wide enough for any size a test declares.
    constexpr std::size_t optionSlot = 16;
    const std::pair<const char*, std::int64_t> values[] = {{LV2_BUF_SIZE__minBlockLength, 1},
                                                           {LV2_BUF_SIZE__maxBlockLength, maxBlock},
                                                           {LV2_BUF_SIZE__nominalBlockLength, maxBlock},
                                                           {LV2_BUF_SIZE__sequenceSize, 8192}};
    // Four options of 16 zeroed bytes each; memcpy copies at most 8 bytes, so with options.size 4
    // and maxBlock 512 the slot holds the low 4 bytes of 512, and any declared size above 8 reads
    // zeros past the value.
    host->optionValues.assign (std::size (values) * optionSlot, 0);
    for (std::size_t i = 0; i < std::size (values); ++i)
    {
        auto* slot = host->optionValues.data() + i * optionSlot;
        std::memcpy (slot, &values[i].second, std::min<std::size_t> (options.size, sizeof (std::int64_t)));
        // The fields are context, subject 0, key, declared size, declared type and the slot.
        host->optionList.push_back ({LV2_OPTIONS_INSTANCE, 0, urids.map (values[i].first), options.size, urids.map (options.type), slot});
    }
    // An all-zero option ends the list for the plug-in.
    host->optionList.push_back ({LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr});

    // This list is built only after optionList is final, so optionList.data() no longer moves.
    host->featureList = {{LV2_URID__map, &urids.mapFeature},
                         {LV2_URID__unmap, &urids.unmapFeature},
                         {LV2_OPTIONS__options, host->optionList.data()},
                         {LV2_BUF_SIZE__boundedBlockLength, nullptr}};
    for (auto& feature : host->featureList)
        host->features.push_back (&feature);
    // The feature array handed to lilv must end in a null pointer; featureList is not resized
    // afterwards, so the pointers into it hold.
    host->features.push_back (nullptr);

    host->lilvInstance = lilv_plugin_instantiate (bundle.plugin(), sampleRate, host->features.data());
    // The instance's destructor sees a null lilvInstance and does nothing.
    if (host->lilvInstance == nullptr)
        return nullptr;

    // Every port, by kind, with control inputs at their defaults.
    auto* world = bundle.world();
    LilvNode* audioPort = lilv_new_uri (world, LV2_CORE__AudioPort);
    LilvNode* atomPort = lilv_new_uri (world, LV2_ATOM__AtomPort);
    LilvNode* controlPort = lilv_new_uri (world, LV2_CORE__ControlPort);
    LilvNode* inputPort = lilv_new_uri (world, LV2_CORE__InputPort);

    const auto numPorts = lilv_plugin_get_num_ports (bundle.plugin());
    // Sized once before any controlValue address is taken; the vector never grows afterwards, so
    // those connections stay valid.
    host->ports.resize (numPorts);
    for (std::uint32_t index = 0; index < numPorts; ++index)
    {
        const auto* lilvPort = lilv_plugin_get_port_by_index (bundle.plugin(), index);
        auto& port = host->ports[index];
        port.symbol = lilv_node_as_string (lilv_port_get_symbol (bundle.plugin(), lilvPort));
        port.isAudio = lilv_port_is_a (bundle.plugin(), lilvPort, audioPort);
        port.isAtom = lilv_port_is_a (bundle.plugin(), lilvPort, atomPort);
        port.isControl = lilv_port_is_a (bundle.plugin(), lilvPort, controlPort);
        port.isInput = lilv_port_is_a (bundle.plugin(), lilvPort, inputPort);

        if (port.isControl)
        {
            LilvNode* defaultValue = nullptr;
            lilv_port_get_range (bundle.plugin(), lilvPort, &defaultValue, nullptr, nullptr);
            // A control port without a default starts at 0.
            port.controlValue = defaultValue != nullptr ? lilv_node_as_float (defaultValue) : 0.0f;
            lilv_node_free (defaultValue);
            // Output control ports are connected the same way, which is how control() reads values
            // the plug-in writes.
            lilv_instance_connect_port (host->lilvInstance, index, &port.controlValue);
        }
    }

    lilv_node_free (audioPort);
    lilv_node_free (atomPort);
    lilv_node_free (controlPort);
    lilv_node_free (inputPort);

    // 1024 eight-byte words give 8192 bytes each, matching the sequenceSize option.
    host->atomIn.assign (1024, 0);
    host->atomOut.assign (1024, 0);

    // The plug-in is activated here, before the first process call.
    lilv_instance_activate (host->lilvInstance);
    host->active = true;
    return host;
}

Lv2Instance::~Lv2Instance()
{
    if (lilvInstance == nullptr)
        return;

    // deactivate is only called when activate was.
    if (active)
        lilv_instance_deactivate (lilvInstance);

    lilv_instance_free (lilvInstance);
}

void Lv2Instance::process (std::vector<float> (&channels)[2])
{
    const auto numFrames = (std::uint32_t) channels[0].size();
    // Inputs are copied and outputs get fresh zeroed buffers, so the plug-in never reads and
    // writes the same memory.
    std::vector<float> inputs[2] = {channels[0], channels[1]};
    std::vector<float> outputs[2] = {std::vector<float> (numFrames), std::vector<float> (numFrames)};

    // An empty event sequence in; the plug-in may fill the whole buffer out.
    auto* sequenceIn = reinterpret_cast<LV2_Atom_Sequence*> (atomIn.data());
    // A size covering only the body is a sequence with no events.
    sequenceIn->atom.size = sizeof (LV2_Atom_Sequence_Body);
    sequenceIn->atom.type = uridMap->map (LV2_ATOM__Sequence);
    sequenceIn->body.unit = 0;
    sequenceIn->body.pad = 0;
    auto* sequenceOut = reinterpret_cast<LV2_Atom*> (atomOut.data());
    // The output atom announces its capacity as a Chunk: 8192 bytes less the 8-byte header, 8184.
    sequenceOut->size = (std::uint32_t) (atomOut.size() * sizeof (std::uint64_t) - sizeof (LV2_Atom));
    sequenceOut->type = uridMap->map (LV2_ATOM__Chunk);

    int audioIn = 0, audioOut = 0;
    for (std::uint32_t index = 0; index < ports.size(); ++index)
    {
        const auto& port = ports[index];
        if (port.isAudio)
        {
            // Audio ports are taken in index order; a third port or more of either direction
            // shares buffer 1, and an output with no port stays silent.
            auto& buffer = port.isInput ? inputs[std::min (audioIn++, 1)] : outputs[std::min (audioOut++, 1)];
            // Reconnected on every call because the buffers are local to this call.
            lilv_instance_connect_port (lilvInstance, index, buffer.data());
        }
        else if (port.isAtom)
            lilv_instance_connect_port (lilvInstance, index, port.isInput ? (void*) sequenceIn : (void*) sequenceOut);
    }

    lilv_instance_run (lilvInstance, numFrames);

    channels[0] = outputs[0];
    channels[1] = outputs[1];
}

// Finds the first control port, input or output, with that symbol; unknown symbols and non-control
// ports give nullopt.
std::optional<float> Lv2Instance::control (const char* symbol) const
{
    for (const auto& port : ports)
        if (port.isControl && port.symbol == symbol)
            return port.controlValue;

    return std::nullopt;
}
} // namespace brineflux::test
