// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#include "PluginHost.h"

#include <cstdio>

#if JUCE_PLUGINHOST_LV2
#include <fcntl.h>
#include <unistd.h>
#endif

namespace brineflux::host
{
#if JUCE_PLUGINHOST_LV2
namespace
{
// Sends this process's standard error to /dev/null while it exists.
class ScopedStandardErrorSilencer
{
public:
    ScopedStandardErrorSilencer()
    {
        std::fflush (stderr);
        const auto devNull = ::open ("/dev/null", O_WRONLY);
        if (devNull >= 0)
        {
            saved = ::dup (STDERR_FILENO);
            ::dup2 (devNull, STDERR_FILENO);
            ::close (devNull);
        }
    }

    ~ScopedStandardErrorSilencer()
    {
        if (saved >= 0)
        {
            std::fflush (stderr);
            ::dup2 (saved, STDERR_FILENO);
            ::close (saved);
        }
    }

    ScopedStandardErrorSilencer (const ScopedStandardErrorSilencer&) = delete;
    ScopedStandardErrorSilencer& operator= (const ScopedStandardErrorSilencer&) = delete;

private:
    int saved = -1;
};

// The bundle is loaded into the format's own LV2 world: an instance must be created by the same format.
void findLv2Types (juce::LV2PluginFormat& format, juce::OwnedArray<juce::PluginDescription>& descriptions, const juce::File& bundle)
{
    // Given a bundle's path, JUCE's LV2 hosting also tries it as a plug-in URI, and the lilv
    // inside it prints an error about the invalid URI before it finds the plug-in by its
    // path. That message is silenced; a bundle that holds no plug-in is reported by the caller.
    const ScopedStandardErrorSilencer silence;
    format.findAllTypesForFile (descriptions, bundle.getFullPathName());
}
} // namespace
#endif

std::unique_ptr<juce::AudioPluginInstance> loadVst3 (const juce::File& bundle, double sampleRate, int blockSize, juce::String& errorMessage)
{
    if (!bundle.exists())
    {
        errorMessage = "no VST3 bundle at " + bundle.getFullPathName();
        return nullptr;
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, bundle.getFullPathName());

    if (descriptions.isEmpty())
    {
        errorMessage = "no VST3 plug-in found in " + bundle.getFullPathName();
        return nullptr;
    }

    return format.createInstanceFromDescription (*descriptions[0], sampleRate, blockSize, errorMessage);
}

std::unique_ptr<juce::AudioPluginInstance> loadLv2 (const juce::File& bundle, double sampleRate, int blockSize, juce::String& errorMessage)
{
#if !JUCE_PLUGINHOST_LV2
    // The Windows build hosts VST3 alone (cmake/BrinefluxHostKit.cmake).
    juce::ignoreUnused (sampleRate, blockSize);
    errorMessage = "this build loads no LV2 plug-ins: " + bundle.getFullPathName();
    return nullptr;
#else
    if (!bundle.isDirectory())
    {
        errorMessage = "no LV2 bundle at " + bundle.getFullPathName();
        return nullptr;
    }

    juce::LV2PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    findLv2Types (format, descriptions, bundle);

    if (descriptions.isEmpty())
    {
        errorMessage = "no LV2 plug-in found in " + bundle.getFullPathName();
        return nullptr;
    }

    return format.createInstanceFromDescription (*descriptions[0], sampleRate, blockSize, errorMessage);
#endif
}

int countPluginClasses (const juce::File& bundle)
{
    juce::OwnedArray<juce::PluginDescription> descriptions;
    if (!bundle.hasFileExtension ("lv2"))
        juce::VST3PluginFormat().findAllTypesForFile (descriptions, bundle.getFullPathName());
#if JUCE_PLUGINHOST_LV2
    else if (juce::LV2PluginFormat format; bundle.isDirectory())
        findLv2Types (format, descriptions, bundle);
#endif
    return descriptions.size();
}
} // namespace brineflux::host
