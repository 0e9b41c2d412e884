# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
# Installs Brineflux where Linux hosts and users look for it, and packages the same tree as a .deb:
#
#   <prefix>/lib/vst3/Brineflux.vst3   the VST3 module (hosts scan /usr/lib/vst3, /usr/local/lib/vst3)
#   <prefix>/lib/lv2/Brineflux.lv2     the LV2 bundle (the same for lib/lv2)
#   <prefix>/bin/brineflux             the standalone application
#   <prefix>/bin/brineflux-render      the render tool, which finds ../lib/vst3/Brineflux.vst3
#
#   cmake --install build --prefix /usr/local     # or DESTDIR=... for a staging tree
#   cmake --build build --target package           # build/brineflux_<version>_<arch>.deb
#
# The bundles' folders are fixed by the formats, not by GNUInstallDirs: hosts look in lib/vst3 and
# lib/lv2, never in a multiarch library folder.
get_target_property(brineflux_vst3_artefact Brineflux_VST3 JUCE_PLUGIN_ARTEFACT_FILE)
get_target_property(brineflux_lv2_artefact Brineflux_LV2 JUCE_PLUGIN_ARTEFACT_FILE)

install(DIRECTORY "${brineflux_vst3_artefact}" DESTINATION lib/vst3 USE_SOURCE_PERMISSIONS)
install(DIRECTORY "${brineflux_lv2_artefact}" DESTINATION lib/lv2 USE_SOURCE_PERMISSIONS)
install(PROGRAMS "$<TARGET_FILE:Brineflux_Standalone>" DESTINATION bin RENAME brineflux)
if(TARGET brineflux-render)
    install(TARGETS brineflux-render RUNTIME DESTINATION bin)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brineflux)
set(CPACK_PACKAGE_VENDOR Varno)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Ducked, tempo-synced, reverberant wash effect (VST3, LV2, standalone)")
set(CPACK_PACKAGE_DESCRIPTION
    "Brineflux turns its input into a ducked, tempo-synced, reverberant and optionally degraded\n"
    "wash mixed back with the dry signal, driven by four knobs: Space, Grit, Drift and Melt.\n"
    "This package holds the VST3 module, the LV2 bundle, the standalone application and\n"
    "brineflux-render, which runs audio files through the plug-in without a DAW.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER Varno)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
# Dependencies come from the binaries themselves (dpkg-shlibdeps over every ELF file installed).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}")
include(CPack)
