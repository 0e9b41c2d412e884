# The same plug-in as a standalone application and as an LV2 plug-in. It is a second JUCE plug-in
# target with the VST3 module's sources and identity, so the VST3 module keeps its own settings and
# never links the audio-device code that the standalone wrapper needs (juce_audio_utils and
# juce_audio_devices). The LV2 build runs JUCE's juce_lv2_helper after linking, which loads the
# plug-in and writes the bundle's manifest.ttl and dsp.ttl beside it.
#
# Products:
#   BrinefluxFormats_artefacts/<config>/Standalone/Brineflux
#   BrinefluxFormats_artefacts/<config>/LV2/Brineflux.lv2

set(BRINEFLUX_LV2_URI "urn:varno:brineflux")

juce_add_plugin(BrinefluxFormats
    PRODUCT_NAME "Brineflux"
    PLUGIN_NAME "BRINEFLUX"
    COMPANY_NAME "Varno"
    COMPANY_WEBSITE ""
    COMPANY_EMAIL ""
    PLUGIN_MANUFACTURER_CODE Vrno
    PLUGIN_CODE Brfx
    VERSION 1.0.0
    FORMATS Standalone LV2
    LV2URI "${BRINEFLUX_LV2_URI}"
    VST3_CATEGORIES Fx
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    USE_LEGACY_COMPATIBILITY_PLUGIN_CODE FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE)

# Whatever sources the VST3 module's target has (paths are relative to the top of the tree, where
# this file is included from).
get_target_property(brineflux_sources Brineflux SOURCES)
target_sources(BrinefluxFormats PRIVATE ${brineflux_sources})
target_include_directories(BrinefluxFormats PUBLIC source)

target_compile_definitions(BrinefluxFormats PUBLIC
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1)

# Debian's JUCE defines a fallback LV2 URI (the plug-in name, which is not a URI) before the
# generated JuceLV2Defines.h is read, so the URI is passed as a definition of its own.
target_compile_definitions(BrinefluxFormats PUBLIC JucePlugin_LV2URI="${BRINEFLUX_LV2_URI}")

target_link_libraries(BrinefluxFormats
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_audio_basics
        juce::juce_audio_devices
        juce::juce_audio_processors
        juce::juce_audio_plugin_client
        juce::juce_audio_utils
        juce::juce_dsp
        juce::juce_graphics
        juce::juce_gui_basics
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags
        brineflux_float_flags)

brineflux_apply_sanitizer(BrinefluxFormats)

set(BRINEFLUX_LV2_BUNDLE "${CMAKE_CURRENT_BINARY_DIR}/BrinefluxFormats_artefacts/${CMAKE_BUILD_TYPE}/LV2/Brineflux.lv2")
