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
    # The Windows build takes the tree with the Windows patches too (scripts/juce-patches/windows/).
    set(fetch_options "")
    if(WIN32)
        set(fetch_options --windows)
    endif()
    execute_process(
        COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/scripts/fetch-juce.sh" ${fetch_options}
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
    file(GLOB juce_patches CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/scripts/juce-patches/*.patch"
                                             "${CMAKE_CURRENT_SOURCE_DIR}/scripts/juce-patches/windows/*.patch")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${juce_patches})
endif()

if(NOT EXISTS "${BRINEFLUX_JUCE_DIR}/modules/juce_core/juce_core.h")
    message(FATAL_ERROR "BRINEFLUX_JUCE_DIR=${BRINEFLUX_JUCE_DIR} is not a JUCE source tree")
endif()

# JUCE's CMake builds its juceaide helper while configuring, in a nested build of its own that
# compiles five of JUCE's modules at -O0 (a minute and a half of a cold build), because its
# functions run juceaide to write JuceHeader.h, binary data sources and the Apple and Windows
# resource files. This build uses none of those on Linux. With JUCE_BUILD_HELPER_TOOLS (the mode
# that JUCE's nested build itself runs in) juceaide is an ordinary target of this build instead,
# outside "all": it is compiled only if a step of the build ever runs it (below).
set(JUCE_BUILD_HELPER_TOOLS ON)
add_subdirectory("${BRINEFLUX_JUCE_DIR}" "${CMAKE_BINARY_DIR}/juce" EXCLUDE_FROM_ALL)

# In sanitised builds, JUCE's graphics and user-interface modules and the plug-in format wrappers
# compile at -O0: they are most of JUCE's code to compile (HarfBuzz alone is a third of
# juce_graphics) and little of what the tests spend their time in, and -O0 compiles them in a third
# of the time -O1 takes. The modules the audio, the saved state and the fuzz targets run through
# (juce_core, juce_data_structures, juce_events, juce_audio_basics, juce_audio_processors,
# juce_dsp) stay at -O1. These source properties hold for every target of the top directory that
# compiles the files (brineflux_juce below, and the plug-in's own wrappers and device modules).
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
    # never run on the audio thread, compile at -O1 rather than JUCE's -O3: they are the bulk of
    # JUCE's code, and -O1 takes a quarter (juce_gui_basics) to two fifths (HarfBuzz) less time,
    # which a new machine's first build feels. Everything the audio runs through (the plug-in's
    # code, the format wrappers, juce_core, juce_audio_basics, juce_audio_processors, juce_dsp, ...)
    # stays at -O3.
    set(modules "${BRINEFLUX_JUCE_DIR}/modules")
    set_source_files_properties(
        "${modules}/juce_graphics/juce_graphics.cpp"
        "${modules}/juce_graphics/juce_graphics_Harfbuzz.cpp"
        "${modules}/juce_graphics/juce_graphics_Sheenbidi.c"
        "${modules}/juce_gui_basics/juce_gui_basics.cpp"
        "${modules}/juce_gui_extra/juce_gui_extra.cpp"
        PROPERTIES COMPILE_OPTIONS -O1)
endif()

# JUCE's CMake API compiles a module's sources inside every target that links the module. The
# plug-in and the hosting kit use the same modules but for juce_audio_processors (which the kit
# compiles with plug-in hosting) and the plug-in's own device, utility and wrapper modules, and
# compiling those twice was a third of a cold build. So the modules both use are compiled once,
# here, into brineflux_juce, and JUCE's interface targets for them keep only their usage
# requirements (include directories, definitions, system libraries): whatever links them, directly
# or through another module, compiles nothing of theirs again.
#
# brineflux_juce is compiled the way the plug-in is: position-independent and with hidden symbols
# for the plug-in modules, at JUCE's -O3 (the window's modules at -O1, above), with the shipped
# debug information and without contraction into fused multiply-adds. Its definitions are public:
# every target that compiles JUCE code against it (the plug-in, the kit, the tools and tests that
# use them) sees the same configuration of these modules. No web browser, network or splash screen,
# and only the audio file formats the tools read.
#
# Modal loops are permitted, for MessageManager::runDispatchLoopUntil, which juce_events compiles
# only then and the tests run JUCE's message loop through. Neither the plug-in nor JUCE's Standalone
# wrapper runs a modal loop (their menus and dialogs are asynchronous): this adds functions that
# they never call and changes nothing that they do.
#
# The order of the modules is the order in which the build starts compiling them: the biggest
# first, so that no long compile is left alone at the end of a parallel build.
set(BRINEFLUX_SHARED_JUCE_MODULES
    juce_gui_basics juce_graphics juce_core juce_audio_basics juce_dsp juce_gui_extra
    juce_audio_formats juce_events juce_data_structures)
add_library(brineflux_juce STATIC)
foreach(module IN LISTS BRINEFLUX_SHARED_JUCE_MODULES)
    get_target_property(sources ${module} INTERFACE_SOURCES)
    target_sources(brineflux_juce PRIVATE ${sources})
    set_property(TARGET ${module} PROPERTY INTERFACE_SOURCES "")
    target_link_libraries(brineflux_juce PUBLIC juce::${module})
endforeach()
target_compile_definitions(brineflux_juce PUBLIC
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_MODAL_LOOPS_PERMITTED=1)
set_target_properties(brineflux_juce PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
target_link_libraries(brineflux_juce
    PUBLIC juce::juce_recommended_config_flags
    PRIVATE brineflux_float_flags brineflux_shipped_debug_info)
if(WIN32)
    # Windows: libpng (built from Debian's source by scripts/build-mingw-libraries.sh) for JUCE's PNG
    # writer, and MinGW's zlib; JUCE's JPEG code is left out (scripts/juce-patches/windows/), and so
    # is the Windows Media codec, which MinGW cannot build and nothing here reads.
    find_package(PNG REQUIRED)
    target_link_libraries(brineflux_juce PUBLIC PNG::PNG)
    # The Windows libraries that JUCE's modules name in #pragma comment (lib, ...), which only MSVC
    # reads (JUCE's CMake adds them for MSVC alone); MinGW-w64 links the same import libraries.
    target_link_libraries(brineflux_juce PUBLIC
        advapi32 comctl32 dbghelp d2d1 d3d11 dcomp dwmapi dwrite dxgi dxguid imm32 ksguid ole32
        oleaut32 shlwapi uuid version wininet winmm ws2_32)
    target_compile_definitions(brineflux_juce PUBLIC JUCE_USE_WINDOWS_MEDIA_FORMAT=0)
    # JUCE's drawing code uses the Direct2D 1.3 interfaces (ID2D1DeviceContext3 and 4, the sprite
    # batch), which the headers declare only from Windows 10 version 1809 (NTDDI_VERSION) on: MSVC's
    # SDK sets its newest version, MinGW-w64 follows _WIN32_WINNT (plain Windows 10). JUCE checks at
    # run time what the machine has. Only the two modules that include Direct2D's headers get it.
    set_property(SOURCE "${modules}/juce_graphics/juce_graphics.cpp" "${modules}/juce_gui_basics/juce_gui_basics.cpp"
                 APPEND PROPERTY COMPILE_DEFINITIONS NTDDI_VERSION=0x0A000006)
else()
    target_link_libraries(brineflux_juce PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
endif()
brineflux_apply_sanitizer(brineflux_juce)
brineflux_apply_fuzzing_coverage(brineflux_juce)

# juceaide under the name JUCE's functions run it by, linking the modules compiled above.
target_link_libraries(juceaide PRIVATE brineflux_juce)
add_executable(juce::juceaide ALIAS juceaide)

# What a target that compiles JUCE code of its own links: brineflux_juce, and privately the further
# modules that only it compiles (juce_audio_processors and ARGN's), so that they are compiled once,
# inside the target, and not again in whatever links it.
function(brineflux_add_juce_modules target)
    target_link_libraries(${target}
        PUBLIC brineflux_juce
        PRIVATE juce::juce_audio_processors ${ARGN})
endfunction()
