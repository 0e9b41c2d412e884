# JUCE with VST3 hosting, compiled once into a static library that the render tool and the
# host-level tests share. They load the built Brineflux.vst3 the way a DAW does. LV2 hosting lets
# the render tool run the LV2 build too; juce_dsp is there for its spectrogram (the FFT).
add_library(brineflux_hostkit STATIC tools/hostkit/PluginHost.cpp)
target_include_directories(brineflux_hostkit PUBLIC tools/hostkit)
target_compile_definitions(brineflux_hostkit PUBLIC
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=1
    JUCE_STANDALONE_APPLICATION=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1)
target_link_libraries(brineflux_hostkit
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_audio_basics
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_dsp
        juce::juce_graphics
        juce::juce_gui_basics
    PUBLIC
        juce::juce_recommended_config_flags
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
brineflux_apply_sanitizer(brineflux_hostkit)
