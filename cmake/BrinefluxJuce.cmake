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
