# JUCE 8.0.6 with its bundled VST3 SDK 3.7.12, from Debian's juce source package (trixie,
# 8.0.6+ds-2), fetched and unpacked by scripts/fetch-juce.sh into a cache outside the clone.
# Point BRINEFLUX_JUCE_DIR at another JUCE 8 tree to use that one instead.
set(BRINEFLUX_JUCE_DIR "" CACHE PATH "A JUCE 8 source tree; empty fetches Debian's juce 8.0.6+ds-2")

if(NOT BRINEFLUX_JUCE_DIR)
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
endif()

if(NOT EXISTS "${BRINEFLUX_JUCE_DIR}/modules/juce_core/juce_core.h")
    message(FATAL_ERROR "BRINEFLUX_JUCE_DIR=${BRINEFLUX_JUCE_DIR} is not a JUCE source tree")
endif()

add_subdirectory("${BRINEFLUX_JUCE_DIR}" "${CMAKE_BINARY_DIR}/juce" EXCLUDE_FROM_ALL)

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

    target_link_libraries(${target}
        PRIVATE
            juce::juce_core
            juce::juce_events
            juce::juce_data_structures
            juce::juce_audio_basics
            juce::juce_audio_processors
            juce::juce_dsp
            juce::juce_graphics
            juce::juce_gui_basics
            ${ARGN}
        PUBLIC
            juce::juce_recommended_config_flags)
endfunction()
