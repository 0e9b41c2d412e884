// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#include "Vst3TestHost.h"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>

using namespace Steinberg;

namespace brineflux::test
{
namespace
{
using ModuleEntryFunction = bool (*) (void*);
using ModuleExitFunction = bool (*)();
using GetFactoryFunction = IPluginFactory*(PLUGIN_API*) ();

// Maps a bundle folder to its Linux shared object. For example, "/p/Fx.vst3/" loses its trailing
// slash, gives the name "Fx", and yields "/p/Fx.vst3/Contents/x86_64-linux/Fx.so". When the path
// has no '/', find_last_of gives npos, and npos + 1 is 0, so the whole path is used as the name.
std::string libraryPathIn (const std::string& bundlePath)
{
    auto bundle = bundlePath;
    while (!bundle.empty() && bundle.back() == '/')
        bundle.pop_back();

    auto name = bundle.substr (bundle.find_last_of ('/') + 1);
    if (const auto dot = name.rfind (".vst3"); dot != std::string::npos)
        name.erase (dot);

    return bundle + "/Contents/x86_64-linux/" + name + ".so";
}

// Answers queryInterface for an object that implements exactly one interface besides FUnknown.
template <typename Interface> tresult answerFor (Interface* self, const TUID iid, void** object)
{
    // Any other interface ID gets kNoInterface with object cleared. On success the reference count
    // is raised, as queryInterface requires of each pointer it hands out.
    if (FUnknownPrivate::iidEqual (iid, Interface::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
    {
        self->addRef();
        *object = self;
        return kResultOk;
    }

    *object = nullptr;
    return kNoInterface;
}
} // namespace

//==============================================================================
std::unique_ptr<Vst3Module> Vst3Module::load (const std::string& bundlePath, std::string& error)
{
    const auto libraryPath = libraryPathIn (bundlePath);
    // The module is owned from the start, so every early return below runs the destructor. That
    // destructor releases the factory, calls ModuleExit only if ModuleEntry succeeded, and closes
    // the library.
    std::unique_ptr<Vst3Module> module (new Vst3Module());

    // RTLD_NOW resolves all symbols immediately, so an unresolved symbol fails here instead of
    // partway through a test.
    module->library = dlopen (libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module->library == nullptr)
    {
        error = "dlopen failed: " + std::string (dlerror());
        return nullptr;
    }

    const auto entry = reinterpret_cast<ModuleEntryFunction> (dlsym (module->library, "ModuleEntry"));
    const auto getFactory = reinterpret_cast<GetFactoryFunction> (dlsym (module->library, "GetPluginFactory"));
    // ModuleExit is only checked for presence here; the destructor looks it up again when it needs
    // to call it.
    if (entry == nullptr || getFactory == nullptr || dlsym (module->library, "ModuleExit") == nullptr)
    {
        error = libraryPath + " lacks ModuleEntry, ModuleExit or GetPluginFactory";
        return nullptr;
    }

    // The entry result is recorded so that the destructor pairs ModuleExit only with a successful
    // ModuleEntry.
    module->entered = entry (module->library);
    if (!module->entered)
    {
        error = "ModuleEntry returned false";
        return nullptr;
    }

    module->pluginFactory = getFactory();
    if (module->pluginFactory == nullptr)
    {
        error = "GetPluginFactory returned null";
        return nullptr;
    }

    return module;
}

// Teardown runs in reverse order of load: the factory is released and ModuleExit is called while
// the library is still mapped, because both run code inside it. Only then does dlclose run.
Vst3Module::~Vst3Module()
{
    if (pluginFactory != nullptr)
        pluginFactory->release();

    if (entered)
        if (const auto exit = reinterpret_cast<ModuleExitFunction> (dlsym (library, "ModuleExit")))
            exit();

    if (library != nullptr)
        dlclose (library);
}

// Returns the first class whose category matches exactly. classId is written only when a match is
// found, and classes whose info cannot be read are skipped.
bool Vst3Module::findClass (const char* category, TUID classId) const
{
    for (int32 i = 0; i < pluginFactory->countClasses(); ++i)
    {
        PClassInfo info{};
        if (pluginFactory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, category) == 0)
        {
            std::memcpy (classId, info.cid, sizeof (TUID));
            return true;
        }
    }

    return false;
}

//==============================================================================
tresult PLUGIN_API MemoryStream::read (void* buffer, int32 numBytes, int32* numBytesRead)
{
    // A seek may leave the position past the end, so the available count is clamped to 0 rather
    // than allowed to wrap. For example, with 10 bytes and position 8, a request for 5 bytes
    // copies 2.
    const auto available = data.size() - std::min (position, data.size());
    const auto count = std::min ((std::size_t) std::max (numBytes, 0), available);

    if (count > 0)
        std::memcpy (buffer, data.data() + position, count);

    position += count;

    if (numBytesRead != nullptr)
        *numBytesRead = (int32) count;

    // Reading at the end still returns kResultOk; the end is signalled only by a count of 0 in
    // numBytesRead.
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::write (void* buffer, int32 numBytes, int32* numBytesWritten)
{
    // A negative size is rejected. A null buffer is accepted only when nothing is to be copied.
    if (numBytes < 0 || (numBytes > 0 && buffer == nullptr))
        return kInvalidArgument;

    // Writing past the end grows the data. Any gap left by an earlier seek beyond the end is
    // filled with zero bytes by resize.
    if (data.size() < position + (std::size_t) numBytes)
        data.resize (position + (std::size_t) numBytes);

    std::memcpy (data.data() + position, buffer, (std::size_t) numBytes);
    position += (std::size_t) numBytes;

    if (numBytesWritten != nullptr)
        *numBytesWritten = numBytes;

    return kResultOk;
}

tresult PLUGIN_API MemoryStream::seek (int64 pos, int32 mode, int64* result)
{
    int64 base = 0;
    if (mode == kIBSeekCur)
        base = (int64) position;
    else if (mode == kIBSeekEnd)
        base = (int64) data.size();
    else if (mode != kIBSeekSet)
        return kInvalidArgument;

    // Only positions before the start are refused. Positions beyond the end are accepted and are
    // handled by read and write.
    if (base + pos < 0)
        return kResultFalse;

    position = (std::size_t) (base + pos);

    if (result != nullptr)
        *result = (int64) position;

    return kResultOk;
}

tresult PLUGIN_API MemoryStream::tell (int64* pos)
{
    if (pos == nullptr)
        return kInvalidArgument;

    *pos = (int64) position;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::getStreamSize (int64& size)
{
    size = (int64) data.size();
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::setStreamSize (int64 size)
{
    if (size < 0)
        return kInvalidArgument;

    // The read/write position is left where it is, even if the new size is smaller than the
    // position.
    data.resize ((std::size_t) size);
    return kResultOk;
}

// The stream exposes two interfaces besides FUnknown, so it answers for itself rather than through
// answerFor. Each answer is cast to the matching base.
tresult PLUGIN_API MemoryStream::queryInterface (const TUID iid, void** object)
{
    if (FUnknownPrivate::iidEqual (iid, IBStream::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
    {
        addRef();
        *object = static_cast<IBStream*> (this);
        return kResultOk;
    }

    if (FUnknownPrivate::iidEqual (iid, ISizeableStream::iid))
    {
        addRef();
        *object = static_cast<ISizeableStream*> (this);
        return kResultOk;
    }

    *object = nullptr;
    return kNoInterface;
}

//==============================================================================
ParameterChanges::ParameterChanges (std::initializer_list<std::pair<Vst::ParamID, double>> changes)
{
    // Each pair gets its own queue holding one point at sample offset 0. Repeating an ID therefore
    // produces two queues rather than two points in one queue.
    for (const auto& [id, value] : changes)
    {
        int32 index = 0;
        addParameterData (id, index)->addPoint (0, value, index);
    }
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData (int32 index)
{
    // An out-of-range index yields null, which is how an IParameterChanges reports that no such
    // queue exists.
    return index >= 0 && index < (int32) queues.size() ? &queues[(std::size_t) index] : nullptr;
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData (const Vst::ParamID& id, int32& index)
{
    // A new queue is always appended, even if one already exists for this ID. index is set to that
    // queue's position.
    index = (int32) queues.size();
    return &queues.emplace_back (id);
}

tresult PLUGIN_API ParameterChanges::queryInterface (const TUID iid, void** object)
{
    return answerFor<Vst::IParameterChanges> (this, iid, object);
}

tresult PLUGIN_API ParameterChanges::Queue::getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value)
{
    // Out-of-range indices return kResultFalse and leave sampleOffset and value untouched.
    if (index < 0 || index >= (int32) points.size())
        return kResultFalse;

    sampleOffset = points[(std::size_t) index].first;
    value = points[(std::size_t) index].second;
    return kResultTrue;
}

tresult PLUGIN_API ParameterChanges::Queue::addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index)
{
    index = (int32) points.size();
    points.emplace_back (sampleOffset, value);
    return kResultTrue;
}

tresult PLUGIN_API ParameterChanges::Queue::queryInterface (const TUID iid, void** object)
{
    return answerFor<Vst::IParamValueQueue> (this, iid, object);
}

//==============================================================================
tresult PLUGIN_API HostApplication::getName (Vst::String128 name)
{
    // The name is copied as UTF-16 and terminated. It is far shorter than the 128 characters that
    // String128 holds.
    const std::u16string ours = u"Brineflux host tests";
    std::copy (ours.begin(), ours.end(), name);
    name[ours.size()] = 0;
    return kResultOk;
}

// Every request to create a host object is refused, with object set to null.
tresult PLUGIN_API HostApplication::createInstance (TUID, TUID, void** object)
{
    *object = nullptr;
    return kResultFalse;
}

tresult PLUGIN_API HostApplication::queryInterface (const TUID iid, void** object)
{
    return answerFor<Vst::IHostApplication> (this, iid, object);
}

//==============================================================================
std::unique_ptr<HostedPlugin> HostedPlugin::create (const Vst3Module& module, std::string& error)
{
    // Each step below depends on the one before it. The component must be initialised with the
    // host before it can name its controller class. The flags are set only after initialize
    // succeeds, so the destructor terminates only what was initialised.
    std::unique_ptr<HostedPlugin> plugin (new HostedPlugin());

    TUID componentClass{};
    if (!module.findClass (kVstAudioEffectClass, componentClass))
    {
        error = "the factory has no audio module class";
        return nullptr;
    }

    plugin->componentPtr = module.create<Vst::IComponent> (componentClass);
    if (plugin->componentPtr == nullptr)
    {
        error = "the factory did not create the component";
        return nullptr;
    }

    if (plugin->componentPtr->initialize (&plugin->host) != kResultOk)
    {
        error = "the component's initialize failed";
        return nullptr;
    }
    plugin->componentInitialised = true;

    // The audio processor is queried from the component object itself; it is not created from the
    // factory.
    plugin->processorPtr = FUnknownPtr<Vst::IAudioProcessor> (plugin->componentPtr);
    if (plugin->processorPtr == nullptr)
    {
        error = "the component has no IAudioProcessor";
        return nullptr;
    }

    TUID controllerClass{};
    if (plugin->componentPtr->getControllerClassId (controllerClass) != kResultOk)
    {
        error = "the component names no controller class";
        return nullptr;
    }

    plugin->controllerPtr = module.create<Vst::IEditController> (controllerClass);
    if (plugin->controllerPtr == nullptr)
    {
        error = "the factory did not create the controller the component names";
        return nullptr;
    }

    if (plugin->controllerPtr->initialize (&plugin->host) != kResultOk)
    {
        error = "the controller's initialize failed";
        return nullptr;
    }
    plugin->controllerInitialised = true;

    plugin->componentConnection = FUnknownPtr<Vst::IConnectionPoint> (plugin->componentPtr);
    plugin->controllerConnection = FUnknownPtr<Vst::IConnectionPoint> (plugin->controllerPtr);
    if (plugin->componentConnection == nullptr || plugin->controllerConnection == nullptr)
    {
        error = "the component or the controller is no IConnectionPoint";
        return nullptr;
    }

    // The connection is made in both directions, so messages can pass each way between component
    // and controller.
    plugin->componentConnection->connect (plugin->controllerConnection);
    plugin->controllerConnection->connect (plugin->componentConnection);
    return plugin;
}

// The two objects are disconnected before either is terminated. The controller is terminated
// before the component, the reverse of the order in which they were set up.
HostedPlugin::~HostedPlugin()
{
    if (componentConnection != nullptr && controllerConnection != nullptr)
    {
        componentConnection->disconnect (controllerConnection);
        controllerConnection->disconnect (componentConnection);
    }

    if (controllerInitialised)
        controllerPtr->terminate();

    if (componentInitialised)
        componentPtr->terminate();
}

tresult HostedPlugin::activate (double sampleRate, int32 maxBlockSize)
{
    // setupProcessing must succeed before setActive. A failure returns its code and leaves the
    // component inactive.
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, maxBlockSize, sampleRate};

    if (const auto result = processorPtr->setupProcessing (setup); result != kResultOk)
        return result;

    return componentPtr->setActive (true);
}

tresult HostedPlugin::sendParameterChanges (std::initializer_list<std::pair<Vst::ParamID, double>> changes)
{
    // Each call activates at 44100 Hz with 512-sample blocks and deactivates again afterwards. The
    // plug-in is therefore left inactive between calls, which the state save and restore calls
    // rely on.
    if (const auto result = activate (44100.0, 512); result != kResultOk)
        return result;

    processorPtr->setProcessing (true);

    ParameterChanges inputChanges (changes);
    Vst::ProcessData data{};
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    // Zero samples with no buses makes the process call only deliver parameter changes, with no
    // audio.
    data.numSamples = 0;
    data.inputParameterChanges = &inputChanges;
    // Only the process result is returned; the result of setProcessing is not checked.
    const auto result = processorPtr->process (data);

    processorPtr->setProcessing (false);
    deactivate();
    return result;
}

tresult HostedPlugin::processStereo (std::vector<float> (&channels)[2], ParameterChanges* changes)
{
    // The sample count comes from the first channel, so both vectors are expected to be the same
    // length.
    const auto numSamples = (int32) channels[0].size();
    std::vector<float> output[2]{std::vector<float> (channels[0].size()), std::vector<float> (channels[1].size())};
    float* inputPointers[2]{channels[0].data(), channels[1].data()};
    float* outputPointers[2]{output[0].data(), output[1].data()};

    Vst::AudioBusBuffers inputBus{}, outputBus{};
    inputBus.numChannels = outputBus.numChannels = 2;
    inputBus.channelBuffers32 = inputPointers;
    outputBus.channelBuffers32 = outputPointers;

    Vst::ProcessData data{};
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = numSamples;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &inputBus;
    data.outputs = &outputBus;
    data.inputParameterChanges = changes;

    const auto result = processorPtr->process (data);
    // The outputs replace the caller's input vectors even when process fails, so the caller always
    // gets back the plug-in's output buffers.
    channels[0] = std::move (output[0]);
    channels[1] = std::move (output[1]);
    return result;
}

bool HostedPlugin::saveComponentState (MemoryStream& destination)
{
    const auto result = componentPtr->getState (&destination);
    // The stream is rewound after writing, so it can be passed straight to restoreComponentState
    // or read from the start.
    destination.rewind();
    return result == kResultOk;
}

tresult HostedPlugin::restoreComponentState (MemoryStream& source)
{
    // Both the component and the controller read from the start of the stream, so it is rewound
    // before each of them. The final rewind lets the same stream be restored again.
    source.rewind();
    const auto result = componentPtr->setState (&source);

    source.rewind();
    controllerPtr->setComponentState (&source);
    source.rewind();
    // Only the component's result is returned; the controller's setComponentState result is
    // ignored.
    return result;
}
} // namespace brineflux::test
