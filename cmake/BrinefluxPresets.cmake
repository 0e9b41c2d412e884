# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
# The factory presets of source/Presets.h as files for hosts, written at build time by
# brineflux-make-presets (tools/presets/MakePresets.cpp) from the state that the built VST3 module
# and LV2 plug-in themselves save, and installed beside the plug-in:
#
#   <build>/presets/vst3/<name>.vstpreset           -> <prefix>/share/vst3/presets/Varno/Brineflux/
#   <build>/presets/Brineflux-presets.lv2/          -> <prefix>/lib/lv2/Brineflux-presets.lv2/
#
# The VST3 folder is the Linux system location of a vendor's presets (per user: ~/.vst3/presets/
# Varno/Brineflux/). The LV2 presets are a bundle of their own that names the plug-in's URI, so
# hosts list them with the plug-in. The generator needs the hosting kit, which the tools and the
# tests build; without either there are no preset files.
if(NOT TARGET brineflux_hostkit)
    return()
endif()

add_executable(brineflux_make_presets tools/presets/MakePresets.cpp)
set_target_properties(brineflux_make_presets PROPERTIES OUTPUT_NAME brineflux-make-presets)
brineflux_use_juce_library(brineflux_make_presets brineflux_hostkit)
target_link_libraries(brineflux_make_presets PRIVATE brineflux_parameters juce::juce_recommended_warning_flags ${CMAKE_DL_LIBS})
target_compile_definitions(brineflux_make_presets PRIVATE BRINEFLUX_LV2_URI="${BRINEFLUX_LV2_URI}")
brineflux_apply_sanitizer(brineflux_make_presets)

set(BRINEFLUX_PRESETS_DIR "${CMAKE_BINARY_DIR}/presets")
set(BRINEFLUX_LV2_PRESETS_BUNDLE "${BRINEFLUX_PRESETS_DIR}/Brineflux-presets.lv2")
add_custom_command(
    OUTPUT "${BRINEFLUX_PRESETS_DIR}/presets.stamp"
    COMMAND brineflux_make_presets "${BRINEFLUX_VST3_BUNDLE}" "${BRINEFLUX_LV2_BUNDLE}" "${BRINEFLUX_PRESETS_DIR}"
    COMMAND "${CMAKE_COMMAND}" -E touch "${BRINEFLUX_PRESETS_DIR}/presets.stamp"
    DEPENDS brineflux_make_presets Brineflux_VST3 Brineflux_LV2 "${PROJECT_SOURCE_DIR}/source/Presets.h"
    COMMENT "Writing the factory presets from the built plug-in"
    VERBATIM)
add_custom_target(brineflux_presets ALL DEPENDS "${BRINEFLUX_PRESETS_DIR}/presets.stamp")

install(DIRECTORY "${BRINEFLUX_PRESETS_DIR}/vst3/" DESTINATION share/vst3/presets/Varno/Brineflux)
install(DIRECTORY "${BRINEFLUX_LV2_PRESETS_BUNDLE}" DESTINATION lib/lv2)
