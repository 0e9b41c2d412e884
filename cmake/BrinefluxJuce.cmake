# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
# JUCE 8.0.6 with its bundled VST3 SDK 3.7.12, from Debian's juce source package (trixie,
# 8.0.6+ds-2), fetched and unpacked by scripts/fetch-juce.sh into a cache outside the clone, with
# our patches (scripts/juce-patches/) applied after Debian's.
# Point BRINEFLUX_JUCE_DIR at another JUCE 8 tree to use that one instead.
set(BRINEFLUX_JUCE_DIR "" CACHE PATH "A JUCE 8 source tree; empty fetches Debian's juce 8.0.6+ds-2")

# A tree that the script fetched (it carries the script's .brineflux-ok mark) is asked for again at
# every configure, so that a build folder made before the patches in scripts/juce-patches/ changed
# moves to the tree with the current ones; the script answers at once when that tree exists. A tree
# of your own is used as it is (our patches are not applied to it).
if(NOT BRINEFLUX_JUCE_DIR OR EXISTS "${BRINEFLUX_JUCE_DIR}/.brineflux-ok")
    message(STATUS "Fetching JUCE with scripts/fetch-juce.sh")
    execute_process(
        COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/scripts/fetch-juce.sh"
        OUTPUT_VARIABLE fetched
        RESULT_VARIABLE fetch_result
        OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT fetch_result EQUAL 0)
        message(FATAL_ERROR "scripts/fetch-juce.sh failed (see above). "
                            "Fix what it names, or pass -DBRINEFLUX_JUCE_DIR=/path/to/JUCE.")
    endif()
    string(REGEX REPLACE ".*\n" "" fetched "${fetched}")
    set(BRINEFLUX_JUCE_DIR "${fetched}" CACHE PATH "A JUCE 8 source tree; empty fetches Debian's juce 8.0.6+ds-2" FORCE)
    # A changed patch configures the build again, which moves it to the tree with that patch.
    file(GLOB juce_patches CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/scripts/juce-patches/*.patch")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${juce_patches})
endif()

if(NOT EXISTS "${BRINEFLUX_JUCE_DIR}/modules/juce_core/juce_core.h")
    message(FATAL_ERROR "BRINEFLUX_JUCE_DIR=${BRINEFLUX_JUCE_DIR} is not a JUCE source tree")
endif()

# A build folder that moves to another JUCE tree (a new patch, or a tree of your own) starts JUCE's
# part of it afresh: JUCE configures its juceaide tool in a build folder of its own, which refuses
# a source tree other than the one it was made from.
set(juceaide_cache "${CMAKE_BINARY_DIR}/juce/tools/CMakeCache.txt")
if(EXISTS "${juceaide_cache}")
    file(STRINGS "${juceaide_cache}" juceaide_source REGEX "^CMAKE_HOME_DIRECTORY:INTERNAL=")
    string(REPLACE "CMAKE_HOME_DIRECTORY:INTERNAL=" "" juceaide_source "${juceaide_source}")
    if(NOT juceaide_source STREQUAL BRINEFLUX_JUCE_DIR)
        message(STATUS "JUCE moved from ${juceaide_source} to ${BRINEFLUX_JUCE_DIR}: configuring JUCE's part of the build afresh")
        file(REMOVE_RECURSE "${CMAKE_BINARY_DIR}/juce")
    endif()
endif()

add_subdirectory("${BRINEFLUX_JUCE_DIR}" "${CMAKE_BINARY_DIR}/juce" EXCLUDE_FROM_ALL)

# In sanitised builds, JUCE's graphics and user-interface modules and the plug-in format wrappers
# compile at -O0: they are most of JUCE's code to compile (HarfBuzz alone is a third of
# juce_graphics) and little of what the tests spend their time in, and -O0 compiles them in a third
# of the time -O1 takes. The modules the audio, the saved state and the fuzz targets run through
# (juce_core, juce_data_structures, juce_events, juce_audio_basics, juce_audio_processors,
# juce_dsp) stay at -O1. These source properties hold for every target of the top directory that
# compiles the files (the plug-in and the hosting kit).
if(NOT BRINEFLUX_SANITIZER STREQUAL "")
    set(modules "${BRINEFLUX_JUCE_DIR}/modules")
    set_source_files_properties(
        "${modules}/juce_graphics/juce_graphics.cpp"
        "${modules}/juce_graphics/juce_graphics_Harfbuzz.cpp"
        "${modules}/juce_graphics/juce_graphics_Sheenbidi.c"
        "${modules}/juce_gui_basics/juce_gui_basics.cpp"
        "${modules}/juce_gui_extra/juce_gui_extra.cpp"
        "${modules}/juce_audio_devices/juce_audio_devices.cpp"
        "${modules}/juce_audio_utils/juce_audio_utils.cpp"
        "${modules}/juce_audio_formats/juce_audio_formats.cpp"
        "${modules}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp"
        "${modules}/juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp"
        "${modules}/juce_audio_plugin_client/juce_audio_plugin_client_Standalone.cpp"
        PROPERTIES COMPILE_OPTIONS -O0)
else()
    # In the plain build, JUCE's graphics and user-interface modules, which draw the window and
    # never run on the audio thread, compile at -O1 in the plug-in rather than JUCE's -O3: they are
    # the bulk of JUCE's code, and -O1 takes a quarter (juce_gui_basics) to two fifths (HarfBuzz)
    # less time, which a new machine's first build feels. The hosting kit, which draws nothing but
    # the render tool's plots, compiles them at -O0, all but juce_graphics, which draws the plots.
    # Everything the audio runs through (the plug-in's code, the format wrappers, juce_core,
    # juce_audio_basics, juce_audio_processors, juce_dsp, ...) stays at -O3.
    set(modules "${BRINEFLUX_JUCE_DIR}/modules")
    set_source_files_properties(
        "${modules}/juce_graphics/juce_graphics_Harfbuzz.cpp"
        "${modules}/juce_graphics/juce_graphics_Sheenbidi.c"
        "${modules}/juce_gui_basics/juce_gui_basics.cpp"
        "${modules}/juce_gui_extra/juce_gui_extra.cpp"
        PROPERTIES COMPILE_OPTIONS "$<IF:$<STREQUAL:$<TARGET_PROPERTY:NAME>,brineflux_hostkit>,-O0,-O1>")
    set_source_files_properties("${modules}/juce_graphics/juce_graphics.cpp" PROPERTIES COMPILE_OPTIONS -O1)
endif()

# The JUCE configuration shared by every target that compiles JUCE's modules itself: the plug-in
# targets (the VST3 module's shared code, and the Standalone and LV2 target's) and the hosting kit
# that the tools and the host-level tests use. No web browser, network or splash screen, and only
# the audio file formats the tools read. The definitions are public, so that whatever links the
# target compiles against the same configuration; the modules are private, so that they are
# compiled once, inside the target. Extra arguments are further modules or libraries to link
# privately.
function(brineflux_add_juce_modules target)
    target_compile_definitions(${target} PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1)

    # The order of the modules is the order in which the build starts compiling them: the biggest
    # (juce_audio_processors, which brings juce_gui_extra, juce_gui_basics and juce_graphics) first,
    # so that no long compile is left alone at the end of a parallel build.
    target_link_libraries(${target}
        PRIVATE
            juce::juce_audio_processors
            juce::juce_gui_basics
            juce::juce_graphics
            juce::juce_core
            juce::juce_events
            juce::juce_data_structures
            juce::juce_audio_basics
            juce::juce_dsp
            ${ARGN}
        PUBLIC
            juce::juce_recommended_config_flags)
endfunction()
