// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#pragma once

// A small VST3 host written against the plain VST3 interfaces: it loads the bundle's module the
// way a DAW does (dlopen, ModuleEntry, GetPluginFactory), creates the component and its edit
// controller, connects them, and drives them through the calls a host makes. Nothing of JUCE's
// hosting is involved, so what the tests see is exactly what the module exports.
//
// The interface IDs (IComponent::iid and friends) are defined once, by the VST3 hosting code that
// brineflux_hostkit compiles; this file only declares them through the SDK's headers.

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace brineflux::test
{
// The loaded module. Unloading (factory release, ModuleExit, dlclose) happens in the destructor.
class Vst3Module
{
public:
    // Loads Contents/x86_64-linux/<name>.so of the bundle. Returns null and fills error on failure.
    static std::unique_ptr<Vst3Module> load (const std::string& bundlePath, std::string& error);
    ~Vst3Module();

    Steinberg::IPluginFactory& factory() const { return *pluginFactory; }

    // Class ID of the first class in the given category ("Audio Module Class", ...), or false.
    bool findClass (const char* category, Steinberg::TUID classId) const;

    // factory().createInstance for one interface; null when the factory refuses.
    template <typename Interface> Steinberg::IPtr<Interface> create (const Steinberg::TUID classId) const
    {
        void* object = nullptr;
        if (pluginFactory->createInstance (reinterpret_cast<Steinberg::FIDString> (classId),
                                           reinterpret_cast<Steinberg::FIDString> (Interface::iid.toTUID()),
                                           &object) != Steinberg::kResultOk)
            return {};
        return Steinberg::owned (static_cast<Interface*> (object));
    }

    Vst3Module (const Vst3Module&) = delete;
    Vst3Module& operator= (const Vst3Module&) = delete;

private:
    Vst3Module() = default;

    void* library = nullptr;
    bool entered = false;
    Steinberg::IPluginFactory* pluginFactory = nullptr;
};

// A growable in-memory stream, as hosts hand to getState and setState. It also answers
// ISizeableStream, so the plug-in can learn the size of what it is asked to read.
class MemoryStream final : public Steinberg::IBStream, public Steinberg::ISizeableStream
{
public:
    MemoryStream() = default;
    explicit MemoryStream (std::vector<std::uint8_t> contents) : data (std::move (contents)) {}

    const std::vector<std::uint8_t>& bytes() const { return data; }
    void rewind() { position = 0; }

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override;
    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override;
    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override;
    Steinberg::tresult PLUGIN_API getStreamSize (Steinberg::int64& size) override;
    Steinberg::tresult PLUGIN_API setStreamSize (Steinberg::int64 size) override;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return ++references; }
    Steinberg::uint32 PLUGIN_API release() override { return --references; }

private:
    std::vector<std::uint8_t> data;
    std::size_t position = 0;
    std::atomic<Steinberg::uint32> references{1};
};

// One block's parameter changes: a single point per parameter, at the start of the block.
class ParameterChanges final : public Steinberg::Vst::IParameterChanges
{
public:
    ParameterChanges (std::initializer_list<std::pair<Steinberg::Vst::ParamID, double>> changes);

    Steinberg::int32 PLUGIN_API getParameterCount() override { return (Steinberg::int32) queues.size(); }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id, Steinberg::int32& index) override;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    class Queue final : public Steinberg::Vst::IParamValueQueue
    {
    public:
        explicit Queue (Steinberg::Vst::ParamID idIn) : id (idIn) {}

        Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
        Steinberg::int32 PLUGIN_API getPointCount() override { return (Steinberg::int32) points.size(); }
        Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                                Steinberg::Vst::ParamValue& value) override;
        Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                                Steinberg::int32& index) override;

        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override;
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }

    private:
        Steinberg::Vst::ParamID id;
        std::vector<std::pair<Steinberg::int32, Steinberg::Vst::ParamValue>> points;
    };

    std::deque<Queue> queues;
};

// The host's own object, handed to initialize(). It creates nothing for the plug-in.
class HostApplication final : public Steinberg::Vst::IHostApplication
{
public:
    Steinberg::tresult PLUGIN_API getName (Steinberg::Vst::String128 name) override;
    Steinberg::tresult PLUGIN_API createInstance (Steinberg::TUID, Steinberg::TUID, void** object) override;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

// One instance of the effect as a host holds it: the component (with its audio processor
// interface) and the edit controller that the component names, initialised and connected to
// each other. The destructor disconnects and terminates both.
class HostedPlugin
{
public:
    static std::unique_ptr<HostedPlugin> create (const Vst3Module& module, std::string& error);
    ~HostedPlugin();

    Steinberg::Vst::IComponent& component() const { return *componentPtr; }
    Steinberg::Vst::IAudioProcessor& processor() const { return *processorPtr; }
    Steinberg::Vst::IEditController& controller() const { return *controllerPtr; }

    // setupProcessing (32-bit, real time) followed by setActive (true).
    Steinberg::tresult activate (double sampleRate, Steinberg::int32 maxBlockSize);
    Steinberg::tresult deactivate() { return componentPtr->setActive (false); }

    // Sends the changes to the processor the way a host sends automation: activate, start
    // processing, one process call without audio that carries only the changes, stop, deactivate.
    Steinberg::tresult sendParameterChanges (std::initializer_list<std::pair<Steinberg::Vst::ParamID, double>> changes);

    // One process call over stereo audio, in place: channels holds the input and receives the
    // output. The changes, if any, arrive at the block's first sample. Processing must be on
    // (activate, then processor().setProcessing (true)).
    Steinberg::tresult processStereo (std::vector<float> (&channels)[2], ParameterChanges* changes);

    // getState of the component into a fresh stream.
    bool saveComponentState (MemoryStream& destination);

    // setState of the component, then setComponentState of the controller, as hosts restore a
    // project. Returns the component's answer.
    Steinberg::tresult restoreComponentState (MemoryStream& source);

    HostedPlugin (const HostedPlugin&) = delete;
    HostedPlugin& operator= (const HostedPlugin&) = delete;

private:
    HostedPlugin() = default;

    HostApplication host;
    Steinberg::IPtr<Steinberg::Vst::IComponent> componentPtr;
    Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> processorPtr;
    Steinberg::IPtr<Steinberg::Vst::IEditController> controllerPtr;
    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> componentConnection, controllerConnection;
    bool componentInitialised = false, controllerInitialised = false;
};

// UTF-16 text of the VST3 interfaces, for comparisons against u"..." literals.
inline std::u16string fromVst (const Steinberg::Vst::TChar* text) { return std::u16string (text); }

// Loads the built bundle's module afresh for every test, as a host does when it scans plug-ins or
// opens a project, and unloads it afterwards.
class LoadedBundle : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        module = Vst3Module::load (BRINEFLUX_VST3_BUNDLE, error);
        ASSERT_NE (module, nullptr) << error;
    }

    // A new instance of the effect; the test fails (and gets null) if the module cannot make one.
    std::unique_ptr<HostedPlugin> instantiate() const
    {
        std::string error;
        auto plugin = HostedPlugin::create (*module, error);
        EXPECT_NE (plugin, nullptr) << error;
        return plugin;
    }

    std::unique_ptr<Vst3Module> module;
};
} // namespace brineflux::test
