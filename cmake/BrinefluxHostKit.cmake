# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
# JUCE with VST3 hosting, compiled once into a static library that the render tool and the
# host-level tests share. They load the built Brineflux.vst3 the way a DAW does. LV2 hosting lets
# the render tool run the LV2 build too; juce_dsp is there for its spectrogram (the FFT).
#
# The JUCE modules that the plug-in uses too come compiled from brineflux_juce; the kit compiles
# juce_audio_processors itself, with hosting, at -O1 (brineflux_host_optimisation, linked after
# JUCE's -O3): the audio runs in the plug-in, compiled at -O3 in its own module, and the host's part
# of a render (calling the plug-in block by block) costs little at any level, while -O1 compiles
# juce_audio_processors in two thirds of the time.
add_library(brineflux_host_optimisation INTERFACE)
if(CMAKE_BUILD_TYPE STREQUAL "Release" AND BRINEFLUX_SANITIZER STREQUAL "")
    target_compile_options(brineflux_host_optimisation INTERFACE -O1)
endif()

add_library(brineflux_hostkit STATIC tools/hostkit/PluginHost.cpp)
target_include_directories(brineflux_hostkit PUBLIC tools/hostkit)
brineflux_add_juce_modules(brineflux_hostkit)
target_compile_definitions(brineflux_hostkit PUBLIC
    JUCE_PLUGINHOST_VST3=1
    JUCE_STANDALONE_APPLICATION=1)
# LV2 hosting on Linux; the Windows build has no LV2 plug-in to load.
if(NOT WIN32)
    target_compile_definitions(brineflux_hostkit PUBLIC JUCE_PLUGINHOST_LV2=1)
endif()
# The kit's part of a render (reading and writing the samples, handing them to the plug-in) is
# compiled without contraction into fused multiply-adds, as the plug-in is: arm64's compilers
# contract by default.
target_link_libraries(brineflux_hostkit PRIVATE brineflux_host_optimisation brineflux_shipped_debug_info brineflux_float_flags)
brineflux_apply_sanitizer(brineflux_hostkit)
