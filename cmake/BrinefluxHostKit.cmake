# JUCE with VST3 hosting, compiled once into a static library that the render tool and the
# host-level tests share. They load the built Brineflux.vst3 the way a DAW does. LV2 hosting lets
# the render tool run the LV2 build too; juce_dsp is there for its spectrogram (the FFT).
add_library(brineflux_hostkit STATIC tools/hostkit/PluginHost.cpp)
target_include_directories(brineflux_hostkit PUBLIC tools/hostkit)
brineflux_add_juce_modules(brineflux_hostkit juce::juce_audio_formats)
target_compile_definitions(brineflux_hostkit PUBLIC
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=1
    JUCE_STANDALONE_APPLICATION=1)
target_link_libraries(brineflux_hostkit PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
brineflux_apply_sanitizer(brineflux_hostkit)
