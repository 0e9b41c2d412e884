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

brineflux_add_plugin(BrinefluxFormats
    FORMATS Standalone LV2
    LV2URI "${BRINEFLUX_LV2_URI}")

# Debian's JUCE defines a fallback LV2 URI (the plug-in name, which is not a URI) before the
# generated JuceLV2Defines.h is read, so the URI is passed as a definition of its own.
target_compile_definitions(BrinefluxFormats PUBLIC JucePlugin_LV2URI="${BRINEFLUX_LV2_URI}")

# After JUCE's helper has written dsp.ttl: no empty author links (see the script).
add_custom_command(TARGET BrinefluxFormats_LV2 POST_BUILD
    COMMAND "${CMAKE_COMMAND}" "-DTTL=$<TARGET_FILE_DIR:BrinefluxFormats_LV2>/dsp.ttl"
            -P "${CMAKE_CURRENT_LIST_DIR}/BrinefluxLv2Metadata.cmake"
    VERBATIM)

# The standalone wrapper's audio device window.
target_link_libraries(BrinefluxFormats PRIVATE juce::juce_audio_devices juce::juce_audio_utils)

# The LV2 bundle's path, for the render tests: a generator expression, like BRINEFLUX_VST3_BUNDLE.
set(BRINEFLUX_LV2_BUNDLE "$<GENEX_EVAL:$<TARGET_PROPERTY:BrinefluxFormats_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>")
