# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
# What the formats of the one plug-in target need beyond the shared code:
#
#   Brineflux_artefacts/<config>/VST3/Brineflux.vst3
#   Brineflux_artefacts/<config>/LV2/Brineflux.lv2        (JUCE's juce_lv2_helper loads the built
#                                                          plug-in to write manifest.ttl and dsp.ttl)
#   Brineflux_artefacts/<config>/Standalone/Brineflux
#
# The Standalone wrapper needs JUCE's audio device code (juce_audio_devices and juce_audio_utils),
# which therefore sits in the shared code. A plug-in module links only the objects of the shared
# code that it uses, and --as-needed keeps the libraries that only that code would use (ALSA) out of
# its dependencies: the VST3 module and the LV2 plug-in do not load ALSA.

# Debian's JUCE defines a fallback LV2 URI (the plug-in name, which is not a URI) before the
# generated JuceLV2Defines.h is read, so the URI is passed as a definition of its own.
if(NOT WIN32)
    target_compile_definitions(Brineflux PUBLIC JucePlugin_LV2URI="${BRINEFLUX_LV2_URI}")
endif()

target_link_libraries(Brineflux PRIVATE juce::juce_audio_devices juce::juce_audio_utils)

# The Standalone also plays through JACK (and PipeWire's JACK interface). JUCE's JACK code needs
# only JACK's headers to build (Debian's libjack-jackd2-dev) and loads libjack when the application
# lists its audio systems, so nothing links it: where there is no JACK library, JACK is simply not
# offered. JUCE_JACK is read by juce_audio_devices.cpp alone, so it is set for that file only: every
# other object of the shared code, and the test programs that compile with its definitions, stay
# the same as without it.
if(NOT WIN32)
    set_property(SOURCE "${BRINEFLUX_JUCE_DIR}/modules/juce_audio_devices/juce_audio_devices.cpp" TARGET_DIRECTORY Brineflux
                 APPEND PROPERTY COMPILE_DEFINITIONS JUCE_JACK=1)

    foreach(module Brineflux_VST3 Brineflux_LV2)
        target_link_options(${module} PRIVATE -Wl,--as-needed)
    endforeach()
endif()

# The Standalone application's own entry point (source/StandaloneMain.cpp) answers --help and
# --version on the terminal, for its manual page, and otherwise starts JUCE's Standalone
# application unchanged.
target_sources(Brineflux_Standalone PRIVATE source/StandaloneMain.cpp)
target_compile_definitions(Brineflux_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_ENTRYPOINT=1)

# What ships carries debug information, which the package target splits off (BrinefluxCompilerFlags).
foreach(shipped Brineflux Brineflux_VST3 Brineflux_LV2 Brineflux_Standalone)
    if(TARGET ${shipped})
        target_link_libraries(${shipped} PRIVATE brineflux_shipped_debug_info)
    endif()
endforeach()

if(TARGET Brineflux_LV2)
    # After JUCE's helper has written dsp.ttl: no empty author links (see the script).
    add_custom_command(TARGET Brineflux_LV2 POST_BUILD
        COMMAND "${CMAKE_COMMAND}" "-DTTL=$<TARGET_FILE_DIR:Brineflux_LV2>/dsp.ttl"
                -P "${CMAKE_CURRENT_LIST_DIR}/BrinefluxLv2Metadata.cmake"
        VERBATIM)

    # The LV2 bundle's path, for the render tests: a generator expression, like BRINEFLUX_VST3_BUNDLE.
    set(BRINEFLUX_LV2_BUNDLE "$<GENEX_EVAL:$<TARGET_PROPERTY:Brineflux_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>")
endif()

# In a sanitised build the plug-in modules leave the sanitiser's functions to the program that
# loads them (clang links its sanitiser runtime into executables only), so JUCE's --no-undefined
# for the modules is lifted there, and JUCE's helpers that load the built modules to write their
# manifests are sanitised like every other program.
if(NOT BRINEFLUX_SANITIZER STREQUAL "")
    foreach(module Brineflux_VST3 Brineflux_LV2)
        target_link_options(${module} PRIVATE -Wl,-z,undefs)
    endforeach()
    foreach(helper juce_lv2_helper juce_vst3_helper)
        if(TARGET ${helper})
            brineflux_apply_sanitizer(${helper})
        endif()
    endforeach()
endif()

# JUCE's VST3 helper (the VST3 SDK's moduleinfotool) has its Windows entry point as wmain, which
# MinGW-w64 links only with -municode.
if(WIN32 AND TARGET juce_vst3_helper)
    target_link_options(juce_vst3_helper PRIVATE -municode)
endif()
